#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

std::variant<QJsonValue, Error> parseJson(const QByteArray &utf8)
{
    QJsonParseError status;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &status);
    if (status.error != QJsonParseError::NoError)
        return Error{QStringLiteral("QJsonParseError"), int(status.error),
                     QStringLiteral("JSON text is not valid: %1 at character %2.").arg(status.errorString()).arg(status.offset)};
    if (document.isObject())
        return QJsonValue(document.object());
    return QJsonValue(document.array());
}

std::optional<QByteArray> writeJson(const QJsonValue &value)
{
    // QJsonObject keeps its keys in sorted order, so the output is sorted at every level.
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    return std::nullopt;
}

} // namespace platform
