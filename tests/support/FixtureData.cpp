#include "FixtureData.h"

#include <QFile>

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

platform::JsonObject parsedObject(const QByteArray &json)
{
    const auto parsed = platform::parseJson(json);
    const auto *value = std::get_if<platform::JsonValue>(&parsed);
    if (!value || !value->isObject())
        qFatal("not a JSON object: %s", json.constData());
    return value->toObject();
}

QString complete(const QString &name, const QString &address, const QString &serial, bool enabled)
{
    return QStringLiteral(R"({"ipAddress": "%1", "name": "%2", "model": "FLEX-6600", "serialNumber": "%3",
      "callsign": "G4TWK", "version": "3.7.4", "enabled": %4})")
        .arg(address, name, serial, enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

QByteArray configText(const QStringList &radios)
{
    return QStringLiteral("{ \"radios\": [%1],\n  \"owner\": \"club\", \"broadcastIntervalMs\": 1500 }\n")
        .arg(radios.join(u", "))
        .toUtf8();
}
