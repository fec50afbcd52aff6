#include "StatePublisher.h"

#include "Log.h"
#include "core/Document.h"
#include "platform/Files.h"
#include "platform/Json.h"

namespace relay {

namespace {

// Seconds are enough for a person; a file's time keeps its milliseconds, so that a reader
// can tell whether the file it sees is the one reported.
platform::JsonValue timeValue(const QDateTime &time, Qt::DateFormat format = Qt::ISODate)
{
    return time.isValid() ? platform::JsonValue(time.toUTC().toString(format)) : platform::JsonValue(nullptr);
}

platform::JsonObject radioObject(const RadioReport &radio)
{
    platform::JsonArray targets;
    for (const BroadcastReport &target : radio.broadcastTo)
        targets.append(platform::JsonObject {
            { QStringLiteral("interface"), target.interface }, { QStringLiteral("address"), target.address } });
    platform::JsonArray clients;
    for (const GuiClientReport &client : radio.guiClients)
        clients.append(platform::JsonObject {
            { QStringLiteral("program"), client.program }, { QStringLiteral("station"), client.station } });
    return {
        { document::key::ipAddress, radio.ipAddress },
        { document::key::serialNumber, radio.serialNumber },
        { document::key::name, radio.name },
        { QStringLiteral("state"), radio.state },
        { QStringLiteral("since"), radio.since.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("lastError"), radio.lastError },
        { QStringLiteral("nextTry"), timeValue(radio.nextTry, Qt::ISODateWithMs) },
        { QStringLiteral("broadcastTo"), targets },
        { QStringLiteral("packetsSent"), radio.packetsSent },
        { QStringLiteral("lastPacket"), timeValue(radio.lastPacket) },
        { QStringLiteral("guiClients"), clients },
    };
}

} // namespace

QByteArray statusDocument(const ServiceReport &service, const QList<RadioReport> &radios)
{
    platform::JsonArray list;
    list.reserve(radios.size());
    for (const RadioReport &radio : radios)
        list.append(radioObject(radio));
    platform::JsonValue configuration(nullptr);
    if (service.configuration)
        configuration = platform::JsonObject {
            { QStringLiteral("takenUp"), timeValue(service.configuration->takenUp) },
            { QStringLiteral("modified"), timeValue(service.configuration->file.modified, Qt::ISODateWithMs) },
            { QStringLiteral("size"), service.configuration->file.size },
        };
    return platform::writeJson(
        platform::JsonObject {
            { QStringLiteral("version"), kStatusVersion },
            { QStringLiteral("started"), timeValue(service.started) },
            { QStringLiteral("broadcastIntervalMs"), service.broadcastIntervalMs },
            { QStringLiteral("configuration"), configuration },
            { document::key::radios, list },
        },
        platform::JsonLayout::Compact)
        .value_or(QByteArray());
}

bool StatePublisher::publish(const ServiceReport &service, const QList<RadioReport> &radios)
{
    const QByteArray document = statusDocument(service, radios);
    if (document == m_written)
        return false;
    if (const auto error = platform::writeFileAtomically(m_path, document)) {
        logLine(QStringLiteral("cannot write %1: %2").arg(m_path, error->description));
        m_written.clear(); // written again in full once it can be, even with the same content
        return false;
    }
    m_written = document;
    return true;
}

} // namespace relay
