#include "RadioLive.h"

#include <QStringList>

namespace relay {

namespace {

// Status values arrive as blank-separated key=value words; radios write a blank
// inside a value as 0x7F.
QHash<QString, QString> statusPairs(QStringView words)
{
    QHash<QString, QString> pairs;
    const QList<QStringView> parts = words.split(u' ', Qt::SkipEmptyParts);
    for (const QStringView part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals <= 0)
            continue;
        QString value = part.sliced(equals + 1).toString();
        value.replace(QChar(0x7F), QChar(u' '));
        pairs.insert(part.first(equals).toString(), value);
    }
    return pairs;
}

bool takeRadioStatus(RadioLive &radio, const QHash<QString, QString> &pairs)
{
    const RadioLive before = radio;
    if (pairs.contains(QStringLiteral("slices")))
        radio.availableSlices = pairs.value(QStringLiteral("slices"));
    if (pairs.contains(QStringLiteral("panadapters")))
        radio.availablePanadapters = pairs.value(QStringLiteral("panadapters"));
    if (pairs.contains(QStringLiteral("nickname")))
        radio.info.insert(QStringLiteral("name"), pairs.value(QStringLiteral("nickname")));
    if (pairs.contains(QStringLiteral("callsign")))
        radio.info.insert(QStringLiteral("callsign"), pairs.value(QStringLiteral("callsign")));
    return !(before == radio);
}

bool takeClientStatus(RadioLive &radio, const QString &handle, QStringView event, const QHash<QString, QString> &pairs)
{
    const auto found = std::find_if(radio.guiClients.begin(), radio.guiClients.end(),
        [&](const RadioLive::GuiClient &client) { return client.handle == handle; });
    if (event == u"disconnected") {
        if (found == radio.guiClients.end())
            return false;
        radio.guiClients.erase(found);
        return true;
    }
    if (event != u"connected")
        return false;
    // Only GUI clients carry a program or client id; the relay's own connection does not.
    if (!pairs.contains(QStringLiteral("client_id")) && !pairs.contains(QStringLiteral("program")))
        return false;
    RadioLive::GuiClient client;
    client.handle = handle;
    client.program = pairs.value(QStringLiteral("program"));
    client.station = pairs.value(QStringLiteral("station"));
    client.host = pairs.value(QStringLiteral("host"));
    client.ip = pairs.value(QStringLiteral("ip"));
    if (found == radio.guiClients.end()) {
        radio.guiClients.append(client);
        return true;
    }
    const bool changed = found->program != client.program || found->station != client.station || found->host != client.host
        || found->ip != client.ip;
    *found = client;
    return changed;
}

QString joined(const QList<RadioLive::GuiClient> &clients, QString RadioLive::GuiClient::*member)
{
    QStringList values;
    for (const RadioLive::GuiClient &client : clients)
        values << client.*member;
    return values.join(u',');
}

} // namespace

void RadioLive::takeVersionAnswer(QStringView message)
{
    const QList<QStringView> parts = message.split(u'#', Qt::SkipEmptyParts);
    for (const QStringView part : parts)
        if (part.startsWith(u"SmartSDR-MB="))
            firmware = part.sliced(12).trimmed().toString();
}

bool RadioLive::takeStatus(QStringView status)
{
    const qsizetype blank = status.indexOf(u' ');
    if (blank < 0)
        return false;
    const QStringView object = status.first(blank);
    const QStringView rest = status.sliced(blank + 1);
    if (object == u"radio")
        return takeRadioStatus(*this, statusPairs(rest));
    if (object == u"client") {
        const QList<QStringView> words = rest.split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2)
            return false;
        return takeClientStatus(*this, words[0].toString(), words[1], statusPairs(rest));
    }
    return false;
}

QList<PayloadField> announcementFields(const RadioLive &radio, const QString &ip, quint16 port)
{
    const auto info = [&](const char *key) { return radio.info.value(QString::fromLatin1(key)); };
    const QString version = radio.firmware.isEmpty() ? info("software_ver") : radio.firmware;
    const bool inUse = !radio.guiClients.isEmpty();

    QList<PayloadField> fields {
        { "discovery_protocol_version", QStringLiteral("3.0.0.2") },
        { "model", info("model") },
        { "serial", radio.serialNumber() },
        { "version", version },
        { "nickname", radio.name() },
        { "callsign", info("callsign") },
        { "ip", ip },
        { "port", QString::number(port) },
        { "status", inUse ? QStringLiteral("In_Use") : QStringLiteral("Available") },
        { "inuse_ip", inUse ? radio.guiClients.first().ip : QString() },
        { "inuse_host", inUse ? radio.guiClients.first().host : QString() },
    };
    // Carried over only when the radio itself reported them; nothing is made up.
    for (const char *key : { "max_licensed_version", "radio_license_id", "requires_additional_license", "fpc_mac",
             "wan_connected", "licensed_clients", "available_clients", "max_panadapters", "max_slices" })
        if (radio.info.contains(QString::fromLatin1(key)))
            fields.append({ key, info(key) });
    if (!radio.availablePanadapters.isEmpty())
        fields.append({ "available_panadapters", radio.availablePanadapters });
    if (!radio.availableSlices.isEmpty())
        fields.append({ "available_slices", radio.availableSlices });
    fields.append({ "gui_client_ips", joined(radio.guiClients, &RadioLive::GuiClient::ip) });
    fields.append({ "gui_client_hosts", joined(radio.guiClients, &RadioLive::GuiClient::host) });
    fields.append({ "gui_client_programs", joined(radio.guiClients, &RadioLive::GuiClient::program) });
    fields.append({ "gui_client_stations", joined(radio.guiClients, &RadioLive::GuiClient::station) });
    fields.append({ "gui_client_handles", joined(radio.guiClients, &RadioLive::GuiClient::handle) });
    return fields;
}

} // namespace relay
