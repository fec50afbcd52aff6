#include "config/Document.h"

#include <QJsonArray>

namespace document {

std::optional<QList<QJsonObject>> usableRadios(const QJsonValue &document)
{
    const QJsonValue radios = document.toObject().value(QStringLiteral("radios"));
    if (!document.isObject() || !radios.isArray())
        return std::nullopt;
    QList<QJsonObject> entries;
    const QJsonArray array = radios.toArray();
    entries.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        entries.append(element.toObject());
    }
    return entries;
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
