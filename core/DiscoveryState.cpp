#include "core/DiscoveryState.h"

#include "core/Document.h"

#include <QTimeZone>

#include <cmath>

namespace discovery {

namespace {

QDateTime timeOf(const platform::JsonValue &value, Qt::DateFormat format = Qt::ISODate)
{
    return value.isString() ? QDateTime::fromString(value.toString(), format) : QDateTime();
}

RadioStatus radioOf(const platform::JsonObject &object)
{
    RadioStatus radio;
    radio.ipAddress = object.value(document::key::ipAddress).toString();
    radio.serialNumber = object.value(document::key::serialNumber).toString();
    radio.state = object.value(QStringLiteral("state")).toString();
    radio.since = timeOf(object.value(QStringLiteral("since")));
    radio.lastError = object.value(QStringLiteral("lastError")).toString();
    radio.nextTry = timeOf(object.value(QStringLiteral("nextTry")), Qt::ISODateWithMs);
    for (const platform::JsonValue &target : object.value(QStringLiteral("broadcastTo")).toArray()) {
        const QString interface = target.toObject().value(QStringLiteral("interface")).toString();
        if (!interface.isEmpty() && !radio.interfaces.contains(interface))
            radio.interfaces.append(interface);
    }
    for (const platform::JsonValue &client : object.value(QStringLiteral("guiClients")).toArray())
        radio.guiClients.append({ client.toObject().value(QStringLiteral("program")).toString(),
            client.toObject().value(QStringLiteral("station")).toString() });
    return radio;
}

// The service's entry for the configured radio: by its address, and of several for one
// address, the one with its serial number.
const RadioStatus *statusFor(const StatusFile &status, const platform::JsonObject &entry)
{
    const QString address = document::textMember(entry, document::key::ipAddress).value_or(QString());
    const QString serial = document::textMember(entry, document::key::serialNumber).value_or(QString());
    const auto rows = status.byAddress.constFind(address);
    if (rows == status.byAddress.constEnd())
        return nullptr;
    for (const qsizetype row : *rows)
        if (status.radios.at(row).serialNumber == serial)
            return &status.radios.at(row);
    return &status.radios.at(rows->first());
}

QString seconds(qint64 ms)
{
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000.0, 'g', 3);
}

QString clockTime(const QDateTime &time, const QDateTime &now)
{
    const QDateTime local = time.toTimeZone(now.timeZone());
    if (local.date() == now.date())
        return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString inUseText(const QList<GuiClient> &clients)
{
    QStringList users;
    for (const GuiClient &client : clients) {
        const QString program = client.program.isEmpty() ? QStringLiteral("a client program") : client.program;
        users.append(client.station.isEmpty() ? program : program + QStringLiteral(" on ") + client.station);
    }
    return QStringLiteral("In use by ") + users.join(QStringLiteral(", "));
}

QString announcedText(const RadioStatus &radio, int intervalMs, const QDateTime &now)
{
    QString text = QStringLiteral("Announced");
    if (!radio.interfaces.isEmpty())
        text += QStringLiteral(" on ") + radio.interfaces.join(QStringLiteral(", "));
    if (intervalMs > 0)
        text += QStringLiteral(" every %1 s").arg(seconds(intervalMs));
    if (radio.since.isValid())
        text += QStringLiteral(" since ") + clockTime(radio.since, now);
    return text;
}

// A reason as a sentence's end: the service's reasons carry no full stop of their own.
QString sentence(const QString &text)
{
    return text.endsWith(u'.') || text.endsWith(u'?') || text.endsWith(u'!') ? text : text + u'.';
}

QString notAnnouncedText(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("Not announced") : QStringLiteral("Not announced: ") + sentence(reason);
}

QString notAnsweringText(const RadioStatus &radio, const QDateTime &now)
{
    QString text = QStringLiteral("Not announced: the radio does not answer");
    if (!radio.lastError.isEmpty())
        text += QStringLiteral(" (%1)").arg(radio.lastError);
    const qint64 leftMs = now.msecsTo(radio.nextTry);
    if (leftMs > 0)
        return text + QStringLiteral(". Next try in %1 s.").arg(qint64(std::ceil(double(leftMs) / 1000.0)));
    return text + QStringLiteral(". Trying again now.");
}

} // namespace

std::optional<StatusFile> parseStatusFile(const QByteArray &bytes)
{
    const auto parsed = platform::parseJson(bytes);
    const auto *value = std::get_if<platform::JsonValue>(&parsed);
    if (!value || !value->isObject())
        return std::nullopt;
    const platform::JsonObject top = value->toObject();
    if (top.value(QStringLiteral("version")).toInteger() != statusVersion || !top.value(document::key::radios).isArray())
        return std::nullopt;
    StatusFile status;
    status.broadcastIntervalMs = int(top.value(QStringLiteral("broadcastIntervalMs")).toInteger().value_or(0));
    const platform::JsonObject configuration = top.value(QStringLiteral("configuration")).toObject();
    const QDateTime modified = timeOf(configuration.value(QStringLiteral("modified")), Qt::ISODateWithMs);
    if (modified.isValid())
        status.configuration
            = platform::FileStamp { modified.toUTC(), configuration.value(QStringLiteral("size")).toInteger().value_or(-1) };
    for (const platform::JsonValue &radio : top.value(document::key::radios).toArray())
        if (radio.isObject()) {
            status.radios.append(radioOf(radio.toObject()));
            status.byAddress[status.radios.last().ipAddress].append(status.radios.size() - 1);
        }
    return status;
}

std::optional<StatusFile> readStatusFile(const QString &path)
{
    const auto read = platform::readRegularFile(path, maxStatusBytes);
    if (const auto *bytes = std::get_if<QByteArray>(&read))
        return parseStatusFile(*bytes);
    return std::nullopt;
}

Discovery discoveryOf(const std::optional<StatusFile> &status, const platform::JsonObject &entry,
    const std::optional<platform::FileStamp> &configuration, bool serviceRunning, const QDateTime &now)
{
    if (!document::isEnabled(entry))
        return { QStringLiteral("Not included in discovery"), Dot::Grey };
    if (!serviceRunning)
        return { QStringLiteral("The service is not running"), Dot::Grey };
    const Discovery waiting { QStringLiteral("Waiting for the service to take up the latest configuration"), Dot::Grey };
    if (!status)
        return waiting;
    // A file the service has not taken up, and has had the time to.
    if (configuration && !(status->configuration && *status->configuration == *configuration)
        && configuration->modified.msecsTo(now) > takeUpGraceMs)
        return waiting;
    const RadioStatus *radio = statusFor(*status, entry);
    if (!radio)
        return waiting;
    if (radio->state == QLatin1String("announced")) {
        if (!radio->guiClients.isEmpty())
            return { inUseText(radio->guiClients), Dot::Green };
        return { announcedText(*radio, status->broadcastIntervalMs, now), Dot::Green };
    }
    if (radio->state == QLatin1String("unreachable")) {
        if (radio->nextTry.isValid())
            return { notAnsweringText(*radio, now), Dot::Red };
        return { notAnnouncedText(radio->lastError), Dot::Red };
    }
    if (radio->state == QLatin1String("not announced"))
        return { notAnnouncedText(radio->lastError), Dot::Red };
    // "disabled" while the entry is on: the change is on its way to the service.
    return waiting;
}

} // namespace discovery
