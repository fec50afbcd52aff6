#include "core/Rewrite.h"

#include "core/Document.h"
#include "platform/Json.h"

namespace rewrite {

std::optional<platform::JsonObject> withRadios(const QString &draft, const QList<platform::JsonObject> &entries)
{
    const auto parsed = platform::parseJson(draft.toUtf8());
    const auto *value = std::get_if<platform::JsonValue>(&parsed);
    if (!value || !value->isObject())
        return std::nullopt;
    platform::JsonObject document = value->toObject();
    document.insert(document::key::radios, document::toArray(entries));
    return document;
}

std::variant<platform::JsonObject, platform::Error> importable(const QByteArray &bytes)
{
    const auto parsed = platform::parseJson(bytes);
    if (const auto *error = std::get_if<platform::Error>(&parsed))
        return *error;
    const platform::JsonValue value = std::get<platform::JsonValue>(parsed);
    if (!document::usableRadios(value))
        return platform::Error::message(QStringLiteral("Invalid configuration"));
    return value.toObject();
}

} // namespace rewrite
