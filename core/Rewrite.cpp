#include "core/Rewrite.h"

#include "core/Document.h"
#include "platform/Json.h"

namespace rewrite {

ReadDraft read(const QString &draft)
{
    const auto parsed = platform::parseJson(draft.toUtf8());
    const auto *value = std::get_if<platform::JsonValue>(&parsed);
    if (!value || !value->isObject())
        return ReadDraft { draft, std::nullopt };
    return ReadDraft { draft, value->toObject() };
}

std::optional<platform::JsonObject> withRadios(const ReadDraft &draft, const QList<platform::JsonObject> &entries)
{
    if (!draft.document)
        return std::nullopt;
    platform::JsonObject document = *draft.document;
    document.insert(document::key::radios, document::toArray(entries));
    return document;
}

std::variant<platform::JsonObject, platform::Failure> importable(const QByteArray &bytes)
{
    const auto parsed = platform::parseJson(bytes);
    if (const auto *error = std::get_if<platform::Failure>(&parsed))
        return *error;
    const platform::JsonValue value = std::get<platform::JsonValue>(parsed);
    if (!document::usableRadios(value))
        return platform::Failure::message(QStringLiteral("Invalid configuration"));
    return value.toObject();
}

} // namespace rewrite
