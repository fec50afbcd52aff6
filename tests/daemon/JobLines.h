#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace joblines {

// Every line of a job's output that is a JSON object.
inline QList<QJsonObject> objects(const QByteArray &output)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : output.split('\n'))
        if (const QJsonDocument json = QJsonDocument::fromJson(line); json.isObject())
            lines << json.object();
    return lines;
}

inline QList<QJsonObject> events(const QList<QJsonObject> &lines, const QString &event)
{
    QList<QJsonObject> found;
    for (const QJsonObject &line : lines)
        if (line.value(QStringLiteral("event")).toString() == event)
            found << line;
    return found;
}

} // namespace joblines
