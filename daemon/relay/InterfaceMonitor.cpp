#include "InterfaceMonitor.h"

#include "Log.h"

#include <QSocketNotifier>

#include <cstring>
#include <fcntl.h>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#else
#include <net/route.h>
#endif

namespace relay {

BroadcastTargetCache::BroadcastTargetCache(Listing listing)
    : m_listing(std::move(listing))
{
}

const QList<QHostAddress> &BroadcastTargetCache::targets()
{
    if (m_maxAge && m_listed.isValid() && m_listed.elapsed() >= m_maxAge->count())
        m_stale = true;
    if (!m_stale)
        return m_targets;
    if (const std::optional<QList<InterfaceView>> interfaces = m_listing()) {
        m_targets.clear();
        m_interfaces.clear();
        for (const BroadcastTarget &target : namedBroadcastTargets(*interfaces)) {
            m_targets.append(target.address);
            m_interfaces.insert(target.address, target.interface);
        }
        m_stale = false;
        m_failing = false;
        m_listed.start();
    } else if (!m_failing) {
        m_failing = true;
        logLine(QStringLiteral("cannot list the network interfaces (%1); broadcasting to the last known ones")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    return m_targets;
}

InterfaceMonitor::InterfaceMonitor(QObject *parent)
    : QObject(parent)
{
#if defined(__linux__)
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_fd >= 0) {
        sockaddr_nl address {};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
#else
    // The routing socket tells of every change to links, addresses and routes (RTM_IFINFO, RTM_NEWADDR, ...).
    m_fd = ::socket(PF_ROUTE, SOCK_RAW, AF_UNSPEC);
    if (m_fd >= 0) {
        ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
#endif
    if (m_fd < 0) {
        logLine(QStringLiteral("cannot follow the network interfaces (%1); looking at them again now and then")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterfaceMonitor::drain);
}

InterfaceMonitor::~InterfaceMonitor()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void InterfaceMonitor::drain()
{
    // What changed does not matter: the list is read again as a whole. A full
    // receive queue (ENOBUFS) lost some news, which is news enough.
    char buffer[8192];
    bool any = false;
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got > 0 || (got < 0 && errno == ENOBUFS)) {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    if (any)
        emit changed();
}

} // namespace relay
