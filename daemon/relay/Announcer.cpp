#include "Announcer.h"

#include <QDateTime>

namespace relay {

Announcer::Announcer(Targets targets, quint16 destinationPort, QObject *parent)
    : QObject(parent)
    , m_targets(std::move(targets))
    , m_port(destinationPort)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(3000);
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
    it->second.payload = payload;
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

void Announcer::round()
{
    const QList<QHostAddress> targets = m_targets();
    for (auto &[id, radio] : m_radios)
        send(radio, targets);
}

void Announcer::send(Radio &radio, const QList<QHostAddress> &targets)
{
    const auto now = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    const QByteArray packet = encodeDiscoveryPacket(radio.payload, radio.packetCount++, now);
    // A target that cannot be reached right now is simply tried again next round.
    for (const QHostAddress &target : targets)
        m_socket.writeDatagram(packet, target, m_port);
}

} // namespace relay
