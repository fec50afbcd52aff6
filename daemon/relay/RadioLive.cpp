#include "RadioLive.h"

namespace relay {

namespace {

QString bounded(QStringView value)
{
    return value.left(RadioLive::kMaxValueChars).toString();
}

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
        QString value = bounded(part.sliced(equals + 1));
        value.replace(QChar(0x7F), QChar(u' '));
        pairs.insert(bounded(part.first(equals)), value);
    }
    return pairs;
}

// Sets `target` from `pairs` when the key is there; returns whether that changed it.
bool take(QString &target, const QHash<QString, QString> &pairs, const QString &key)
{
    const auto found = pairs.constFind(key);
    if (found == pairs.cend() || *found == target)
        return false;
    target = *found;
    return true;
}

// The client lists are comma-separated: a comma inside a value would split it in
// two, so it becomes a blank, as in a name a radio shows.
QString joined(const QList<RadioLive::GuiClient> &clients, QString RadioLive::GuiClient::*member)
{
    QStringList values;
    for (const RadioLive::GuiClient &client : clients)
        values << QString(client.*member).replace(u',', u' ');
    return values.join(u',');
}

bool isFourPartVersion(QStringView version)
{
    const QList<QStringView> parts = version.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QStringView part : parts) {
        if (part.isEmpty())
            return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
    }
    return true;
}

const QString kCountKeys[] = {
    QStringLiteral("licensed_clients"),
    QStringLiteral("available_clients"),
    QStringLiteral("max_panadapters"),
    QStringLiteral("max_slices"),
};

} // namespace

QList<RadioLive::GuiClient> RadioLive::guiClients() const
{
    QList<GuiClient> clients;
    clients.reserve(m_clientOrder.size());
    for (const QString &handle : m_clientOrder)
        clients.append(m_clients.value(handle));
    return clients;
}

bool RadioLive::takeRadioStatus(const QHash<QString, QString> &pairs)
{
    bool changed = take(availableSlices, pairs, QStringLiteral("slices"));
    changed |= take(availablePanadapters, pairs, QStringLiteral("panadapters"));
    changed |= take(info[QStringLiteral("name")], pairs, QStringLiteral("nickname"));
    changed |= take(info[QStringLiteral("callsign")], pairs, QStringLiteral("callsign"));
    for (const QString &key : kCountKeys)
        if (pairs.contains(key))
            changed |= take(counts[key], pairs, key);
    return changed;
}

bool RadioLive::takeClientStatus(const QString &handle, QStringView event, const QHash<QString, QString> &pairs)
{
    const auto found = m_clients.find(handle);
    if (event == u"disconnected") {
        if (found == m_clients.end())
            return false;
        m_clients.erase(found);
        m_clientOrder.removeOne(handle); // at most kMaxGuiClients to look through
        return true;
    }
    if (event != u"connected")
        return false;
    // Only GUI clients carry a program or client id; the relay's own connection does not.
    if (!pairs.contains(QStringLiteral("client_id")) && !pairs.contains(QStringLiteral("program")))
        return false;
    GuiClient client {
        handle,
        pairs.value(QStringLiteral("program")),
        pairs.value(QStringLiteral("station")),
        pairs.value(QStringLiteral("host")),
        pairs.value(QStringLiteral("ip")),
    };
    if (found == m_clients.end()) {
        if (m_clientOrder.size() >= kMaxGuiClients)
            return false;
        m_clients.insert(handle, client);
        m_clientOrder.append(handle);
        return true;
    }
    if (*found == client)
        return false;
    *found = client;
    return true;
}

QString RadioLive::announcedVersion() const
{
    for (const QString &version : { firmware, info.value(QStringLiteral("software_ver")) })
        if (isFourPartVersion(version))
            return version;
    return {};
}

bool RadioLive::inUse() const
{
    bool known = false;
    const int available = counts.value(QStringLiteral("available_clients")).toInt(&known);
    if (known)
        return available <= 0;
    const int licensed = counts.value(QStringLiteral("licensed_clients")).toInt(&known);
    if (known)
        return guiClientCount() >= licensed;
    const int major = announcedVersion().section(u'.', 0, 0).toInt(&known);
    return known && major < 3 && guiClientCount() > 0;
}

void RadioLive::takeVersionAnswer(QStringView message)
{
    const QList<QStringView> parts = message.split(u'#', Qt::SkipEmptyParts);
    for (const QStringView part : parts)
        if (part.startsWith(u"SmartSDR-MB="))
            firmware = bounded(part.sliced(12).trimmed());
}

bool RadioLive::takeStatus(QStringView status)
{
    const qsizetype blank = status.indexOf(u' ');
    if (blank < 0)
        return false;
    const QStringView object = status.first(blank);
    const QStringView rest = status.sliced(blank + 1);
    if (object == u"radio")
        return takeRadioStatus(statusPairs(rest));
    if (object == u"client") {
        const qsizetype end = rest.indexOf(u' ');
        if (end <= 0)
            return false;
        const QStringView afterHandle = rest.sliced(end + 1);
        const qsizetype eventEnd = afterHandle.indexOf(u' ');
        const QStringView event = eventEnd < 0 ? afterHandle : afterHandle.first(eventEnd);
        return takeClientStatus(bounded(rest.first(end)), event, statusPairs(afterHandle));
    }
    return false;
}

QList<PayloadField> announcementFields(const RadioLive &radio, const QString &ip, quint16 port)
{
    const auto info = [&](const char *key) { return bounded(radio.info.value(QString::fromLatin1(key))); };
    const QList<RadioLive::GuiClient> clients = radio.guiClients();
    const bool inUse = radio.inUse();
    // Who holds the radio, while it holds no one else.
    const QString inUseIp = inUse && !clients.isEmpty() ? clients.first().ip : QString();
    const QString inUseHost = inUse && !clients.isEmpty() ? clients.first().host : QString();

    QList<PayloadField> fields {
        { "discovery_protocol_version", QStringLiteral("3.0.0.2") },
        { "model", info("model") },
        { "serial", radio.serialNumber().left(RadioLive::kMaxValueChars) },
        { "version", radio.announcedVersion() },
        { "nickname", radio.name().left(RadioLive::kMaxValueChars) },
        { "callsign", info("callsign") },
        { "ip", ip },
        { "port", QString::number(port) },
        { "status", inUse ? QStringLiteral("In_Use") : QStringLiteral("Available") },
        { "inuse_ip", inUseIp, 2 },
        { "inuse_host", inUseHost, 2 },
    };
    // Sent only when the radio itself reported them; nothing is made up.
    for (const QString &key : kCountKeys)
        if (const auto count = radio.counts.constFind(key); count != radio.counts.cend())
            fields.append({ key.toLatin1(), *count, 3 });
    if (!radio.availablePanadapters.isEmpty())
        fields.append({ "available_panadapters", radio.availablePanadapters, 3 });
    if (!radio.availableSlices.isEmpty())
        fields.append({ "available_slices", radio.availableSlices, 3 });
    // Addresses and hosts go first when space runs short; programs, stations and
    // handles line up, so they go together. Stations keep the API's 0x7F for a blank.
    fields.append({ "gui_client_ips", joined(clients, &RadioLive::GuiClient::ip), 5 });
    fields.append({ "gui_client_hosts", joined(clients, &RadioLive::GuiClient::host), 5 });
    fields.append({ "gui_client_programs", joined(clients, &RadioLive::GuiClient::program), 4 });
    fields.append({ "gui_client_stations", joined(clients, &RadioLive::GuiClient::station), 4, true });
    fields.append({ "gui_client_handles", joined(clients, &RadioLive::GuiClient::handle), 4 });
    return fields;
}

} // namespace relay
