#include "core/DiscoveryCheck.h"

#include "core/Document.h"

#include <algorithm>

namespace discovery {

int listenSeconds(int broadcastIntervalMs)
{
    const int interval = broadcastIntervalMs > 0 ? broadcastIntervalMs : document::defaultBroadcastIntervalMs;
    return std::clamp((2 * interval + 999) / 1000, 1, 10);
}

int checkDeadlineMs(int broadcastIntervalMs, qsizetype radios)
{
    const qsizetype rounds = (std::max<qsizetype>(radios, 1) + 63) / 64;
    return listenSeconds(broadcastIntervalMs) * 1000 + int(std::min<qsizetype>(rounds, 100)) * 3000 + 5000;
}

QStringList checkLines(const QByteArray &output)
{
    QStringList lines;
    for (const QByteArray &line : output.split('\n')) {
        const auto parsed = platform::parseJson(line);
        const auto *value = std::get_if<platform::JsonValue>(&parsed);
        if (!value || !value->isObject())
            continue;
        const platform::JsonObject radio = value->toObject();
        if (radio.value(QStringLiteral("event")).toString() != QLatin1String("radio"))
            continue;
        QString name = radio.value(document::key::name).toString();
        if (name.isEmpty())
            name = radio.value(document::key::ipAddress).toString();
        if (name.isEmpty())
            name = QStringLiteral("Radio");
        // A radio left out is not announced by design: the job's guess at why not would mislead.
        const QString text = radio.value(document::key::enabled).toBool() ? radio.value(QStringLiteral("text")).toString()
                                                                          : QStringLiteral("not included in discovery");
        lines.append(name + QStringLiteral(": ") + text);
    }
    return lines;
}

} // namespace discovery
