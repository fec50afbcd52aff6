#include "config/Document.h"

#include "platform/Json.h"
#include "platform/Text.h"

namespace document {

std::optional<Problem> problem(const QJsonValue &document)
{
    if (!document.isObject())
        return Problem{Problem::Kind::NotAnObject};
    const QJsonObject object = document.toObject();
    if (!object.contains(key::radios))
        return Problem{Problem::Kind::NoRadios};
    const QJsonValue radios = object.value(key::radios);
    if (!radios.isArray())
        return Problem{Problem::Kind::RadiosNotAnArray};
    const QJsonArray array = radios.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            return Problem{Problem::Kind::RadioNotAnObject, i}; // one stray element makes the whole list unusable
    }
    return std::nullopt;
}

std::optional<QList<QJsonObject>> usableRadios(const QJsonValue &document)
{
    if (problem(document))
        return std::nullopt;
    const QJsonArray array = document.toObject().value(key::radios).toArray();
    QList<QJsonObject> entries;
    entries.reserve(array.size());
    for (const QJsonValue &element : array)
        entries.append(element.toObject());
    return entries;
}

QList<QJsonObject> listedRadios(const QString &draft)
{
    const auto parsed = platform::parseJson(draft.toUtf8());
    const auto *value = std::get_if<QJsonValue>(&parsed);
    if (!value)
        return {};
    return usableRadios(*value).value_or(QList<QJsonObject>());
}

std::optional<QString> draftText(const QJsonValue &document)
{
    const std::optional<QByteArray> bytes = platform::writeJson(document);
    if (!bytes)
        return std::nullopt;
    return platform::decodeUtf8Strict(*bytes);
}

std::optional<QString> textMember(const QJsonObject &entry, const QString &key)
{
    const QJsonValue value = entry.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool isEnabled(const QJsonObject &entry)
{
    const QJsonValue value = entry.value(key::enabled);
    return value.isBool() && value.toBool();
}

QJsonObject emptyDocument()
{
    return QJsonObject{{key::broadcastIntervalMs, defaultBroadcastIntervalMs}, {key::radios, QJsonArray()}};
}

QJsonArray toArray(const QList<QJsonObject> &entries)
{
    QJsonArray array;
    for (const QJsonObject &entry : entries)
        array.append(entry);
    return array;
}

} // namespace document
