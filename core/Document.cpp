#include "core/Document.h"

#include "platform/Json.h"
#include "platform/Text.h"

namespace document {

std::optional<Problem> problem(const platform::JsonValue &document)
{
    if (!document.isObject())
        return Problem { Problem::Kind::NotAnObject };
    const platform::JsonObject object = document.toObject();
    if (!object.contains(key::radios))
        return Problem { Problem::Kind::NoRadios };
    const platform::JsonValue radios = object.value(key::radios);
    if (!radios.isArray())
        return Problem { Problem::Kind::RadiosNotAnArray };
    const platform::JsonArray array = radios.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            return Problem { Problem::Kind::RadioNotAnObject, i }; // one stray element makes the whole list unusable
    }
    return std::nullopt;
}

std::optional<QList<platform::JsonObject>> usableRadios(const platform::JsonValue &document)
{
    if (problem(document))
        return std::nullopt;
    const platform::JsonArray array = document.toObject().value(key::radios).toArray();
    QList<platform::JsonObject> entries;
    entries.reserve(array.size());
    for (const platform::JsonValue &element : array)
        entries.append(element.toObject());
    return entries;
}

QList<platform::JsonObject> listedRadios(const QString &draft)
{
    const auto parsed = platform::parseJson(draft.toUtf8());
    const auto *value = std::get_if<platform::JsonValue>(&parsed);
    if (!value)
        return {};
    return usableRadios(*value).value_or(QList<platform::JsonObject>());
}

std::optional<QString> draftText(const platform::JsonValue &document)
{
    const std::optional<QByteArray> bytes = platform::writeJson(document);
    if (!bytes)
        return std::nullopt;
    return platform::decodeUtf8Strict(*bytes);
}

std::optional<QString> textMember(const platform::JsonObject &entry, const QString &key)
{
    const platform::JsonValue value = entry.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool isEnabled(const platform::JsonObject &entry)
{
    const platform::JsonValue value = entry.value(key::enabled);
    return value.isBool() && value.toBool();
}

platform::JsonObject emptyDocument()
{
    return platform::JsonObject { { key::broadcastIntervalMs, defaultBroadcastIntervalMs },
        { key::radios, platform::JsonArray() } };
}

platform::JsonArray toArray(const QList<platform::JsonObject> &entries)
{
    platform::JsonArray array;
    for (const platform::JsonObject &entry : entries)
        array.append(entry);
    return array;
}

} // namespace document
