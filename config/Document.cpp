#include "config/Document.h"

#include "platform/Json.h"
#include "platform/Text.h"

#include <QJsonArray>

namespace document {

std::optional<QList<QJsonObject>> usableRadios(const QJsonValue &document)
{
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue radios = document.toObject().value(QStringLiteral("radios"));
    if (!radios.isArray())
        return std::nullopt;
    const QJsonArray array = radios.toArray();
    QList<QJsonObject> entries;
    entries.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt; // one stray element makes the whole list unusable
        entries.append(element.toObject());
    }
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
    const QJsonValue value = entry.value(QStringLiteral("enabled"));
    return value.isBool() && value.toBool();
}

QJsonObject emptyDocument()
{
    return QJsonObject{{QStringLiteral("broadcastIntervalMs"), 3000}, {QStringLiteral("radios"), QJsonArray()}};
}

QJsonArray toArray(const QList<QJsonObject> &entries)
{
    QJsonArray array;
    for (const QJsonObject &entry : entries)
        array.append(entry);
    return array;
}

} // namespace document
