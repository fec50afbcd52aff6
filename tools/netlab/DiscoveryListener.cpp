#include "DiscoveryListener.h"

#include <QSocketNotifier>
#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/net_tstamp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The kernel's own receive time, so the listener's scheduling does not count as the sender's jitter.
const int kTimestamping = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
} // namespace

std::optional<DecodedPacket> decodePacket(const QByteArray &datagram)
{
    if (datagram.size() < 28 || datagram.size() % 4 != 0)
        return std::nullopt;
    DecodedPacket packet;
    for (int i = 0; i < 7; ++i)
        packet.words[i] = qFromBigEndian<quint32>(datagram.constData() + 4 * i);
    QByteArray payload = datagram.mid(28);
    const qsizetype end = payload.indexOf('\0');
    packet.payload = end < 0 ? payload : payload.left(end);
    packet.padding = end < 0 ? QByteArray() : payload.mid(end);
    for (const QByteArray &pair : packet.payload.split(' ')) {
        const qsizetype equals = pair.indexOf('=');
        const QString key = QString::fromLatin1(equals < 0 ? pair : pair.left(equals));
        packet.keys << key;
        packet.values.insert(key, equals < 0 ? QString() : QString::fromLatin1(pair.mid(equals + 1)));
    }
    return packet;
}

DiscoveryListener::DiscoveryListener(QObject *parent)
    : QObject(parent)
{
}

DiscoveryListener::~DiscoveryListener()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DiscoveryListener::listen(quint16 port, QString *error)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (m_fd < 0 || ::setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0
        || ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPING, &kTimestamping, sizeof kTimestamping) != 0
        || ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &DiscoveryListener::readAll);
    return true;
}

bool DiscoveryListener::setReceiveBuffer(int bytes, QString *error)
{
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void DiscoveryListener::readAll()
{
    bool any = false;
    for (;;) {
        char buffer[2048];
        char control[256];
        sockaddr_in from = {};
        iovec io { buffer, sizeof buffer };
        msghdr message = {};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = ::recvmsg(m_fd, &message, 0);
        if (size < 0)
            break;
        timespec now = {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        timespec realNow = {};
        ::clock_gettime(CLOCK_REALTIME, &realNow);
        Received received;
        received.bytes = QByteArray(buffer, size);
        received.source = QHostAddress(ntohl(from.sin_addr.s_addr));
        received.sourcePort = ntohs(from.sin_port);
        received.atNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                received.destination = QHostAddress(ntohl(info.ipi_addr.s_addr));
            } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPING) {
                // Software stamps are wall-clock time; moved onto the monotonic clock by the age they show now.
                timespec stamps[3];
                std::memcpy(stamps, CMSG_DATA(c), sizeof stamps);
                const qint64 ageNs
                    = (qint64(realNow.tv_sec) - stamps[0].tv_sec) * 1000000000 + (realNow.tv_nsec - stamps[0].tv_nsec);
                if (stamps[0].tv_sec != 0 && ageNs >= 0)
                    received.atNs -= ageNs;
            }
        m_received.append(received);
        any = true;
    }
    if (any)
        emit arrived();
}

QList<Received> DiscoveryListener::forSerial(const QString &serial) const
{
    QList<Received> matching;
    for (const Received &received : m_received) {
        const auto packet = decodePacket(received.bytes);
        if (packet && packet->values.value(QStringLiteral("serial")) == serial)
            matching.append(received);
    }
    return matching;
}
