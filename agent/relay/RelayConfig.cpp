#include "RelayConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace tarnwick::relay {

namespace {

QString textMember(const QJsonObject &entry, const char *key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

int broadcastInterval(const QJsonObject &document)
{
    const QJsonValue value = document.value(QLatin1String("broadcastIntervalMs"));
    if (!value.isDouble())
        return kDefaultBroadcastIntervalMs;
    const double ms = value.toDouble();
    if (!(ms >= 1) || ms != std::floor(ms) || ms > std::numeric_limits<int>::max())
        return kDefaultBroadcastIntervalMs;
    return static_cast<int>(ms);
}

std::variant<RelayConfig, QString> readRelayConfig(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("not valid JSON: %1 at character %2").arg(error.errorString()).arg(error.offset);
    if (!json.isObject())
        return QStringLiteral("the top level is not an object");
    const QJsonObject document = json.object();
    const QJsonValue radios = document.value(QLatin1String("radios"));
    if (!radios.isArray())
        return QStringLiteral("\"radios\" is missing or not a list");

    RelayConfig config;
    config.broadcastIntervalMs = broadcastInterval(document);
    const QJsonArray list = radios.toArray();
    for (const QJsonValue &value : list) {
        if (!value.isObject())
            return QStringLiteral("an element of \"radios\" is not an object");
        RelayRadio radio;
        radio.entry = value.toObject();
        radio.address = textMember(radio.entry, "ipAddress");
        radio.endpoint = agent::parseRadioEndpoint(radio.address);
        radio.enabled = radio.entry.value(QLatin1String("enabled")) == QJsonValue(true);
        radio.serialNumber = textMember(radio.entry, "serialNumber");
        radio.name = textMember(radio.entry, "name");
        config.radios.append(radio);
    }
    return config;
}

} // namespace tarnwick::relay
