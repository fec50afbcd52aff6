#include "Announcer.h"

#include "Log.h"
#include "core/Document.h"

#include <QStringList>

namespace relay {

Announcer::Announcer(Targets targets, quint16 destinationPort, QObject *parent)
    : QObject(parent)
    , m_targets(std::move(targets))
    , m_port(destinationPort)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(document::defaultBroadcastIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &Announcer::round);
    // Port 0: the system picks a free port. Qt turns SO_BROADCAST on for every UDP socket.
    m_socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
}

void Announcer::setInterval(int ms)
{
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    if (m_timer.isActive())
        m_timer.start();
}

void Announcer::announce(quintptr radio, const QByteArray &payload)
{
    auto [it, isNew] = m_radios.try_emplace(radio);
    if (!isNew && it->second.payload == payload)
        return; // the packet already made stays
    it->second.payload = payload;
    it->second.packet = encodeDiscoveryPacket(payload, 0);
    if (!isNew)
        return;
    send(it->second, m_targets());
    if (!m_timer.isActive())
        m_timer.start();
}

void Announcer::withdraw(quintptr radio)
{
    m_radios.erase(radio);
    if (m_radios.empty())
        m_timer.stop(); // nothing to wake up for
}

QString Announcer::failure(quintptr radio) const
{
    const auto found = m_radios.find(radio);
    return found == m_radios.end() ? QString() : found->second.failure;
}

Announcer::Sending Announcer::sending(quintptr radio) const
{
    const auto found = m_radios.find(radio);
    return found == m_radios.end() ? Sending {} : found->second.sent;
}

void Announcer::round()
{
    const QList<QHostAddress> targets = m_targets();
    QList<quintptr> changed;
    for (auto &[id, radio] : m_radios)
        if (send(radio, targets))
            changed.append(id);
    // After the loop: a receiver may withdraw radios.
    for (const quintptr id : changed)
        if (m_radios.count(id))
            emit failureChanged(id);
}

bool Announcer::send(Radio &radio, const QList<QHostAddress> &targets)
{
    setPacketCount(radio.packet, radio.packetCount++);
    QString failure = targets.isEmpty() ? QStringLiteral("no network to broadcast on") : QString();
    QStringList newFailures;
    bool sentOnce = false;
    radio.sent.to.clear();
    for (const QHostAddress &target : targets) {
        if (m_socket.writeDatagram(radio.packet, target, m_port) == radio.packet.size()) {
            sentOnce = true;
            ++radio.sent.packets;
            radio.sent.to.append(target);
            if (!m_targetErrors.isEmpty())
                m_targetErrors.remove(target);
            continue;
        }
        // Tried again next round, and told once for each target and cause.
        failure = QStringLiteral("sending to %1 failed: %2").arg(target.toString(), m_socket.errorString());
        const auto known = m_targetErrors.constFind(target);
        if (known == m_targetErrors.cend() || *known != m_socket.errorString()) {
            m_targetErrors.insert(target, m_socket.errorString());
            newFailures << failure;
        }
    }
    if (sentOnce) {
        radio.sent.last = QDateTime::currentDateTimeUtc();
        // Still announced elsewhere, so the radio's own state does not tell it.
        for (const QString &line : std::as_const(newFailures))
            logLine(line);
        failure.clear();
    }
    if (failure == radio.failure)
        return false;
    radio.failure = failure;
    return true;
}

} // namespace relay
