#include "BroadcastTargets.h"

#include <algorithm>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace relay {

QList<QHostAddress> broadcastTargets(const QList<InterfaceView> &interfaces)
{
    QList<QHostAddress> targets;
    for (const BroadcastTarget &target : namedBroadcastTargets(interfaces))
        targets.append(target.address);
    return targets;
}

QList<BroadcastTarget> namedBroadcastTargets(const QList<InterfaceView> &interfaces)
{
    const QHostAddress limited(QHostAddress::Broadcast);
    QList<BroadcastTarget> targets;
    const auto known = [&targets](const QHostAddress &address) {
        return std::any_of(targets.cbegin(), targets.cend(), [&](const BroadcastTarget &t) { return t.address == address; });
    };
    for (const InterfaceView &interface : interfaces) {
        if (!interface.up || !interface.running || !interface.canBroadcast || interface.pointToPoint || interface.loopback)
            continue;
        for (const InterfaceView::Address &address : interface.addresses) {
            if (address.ip.protocol() != QAbstractSocket::IPv4Protocol || address.broadcast.isNull()
                || address.broadcast.protocol() != QAbstractSocket::IPv4Protocol || address.broadcast == limited
                || address.broadcast == address.ip || known(address.broadcast))
                continue;
            targets.append({ interface.name, address.broadcast });
        }
    }
    return targets;
}

std::optional<QList<InterfaceView>> currentInterfaces()
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    QList<InterfaceView> views;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        auto view = std::find_if(views.begin(), views.end(), [&](const InterfaceView &known) { return known.name == name; });
        if (view == views.end()) {
            InterfaceView fresh;
            fresh.name = name;
            views.append(fresh);
            view = views.end() - 1;
        }
        const unsigned flags = entry->ifa_flags;
        view->up = flags & IFF_UP;
        view->running = flags & IFF_RUNNING;
        view->canBroadcast = flags & IFF_BROADCAST;
        view->pointToPoint = flags & IFF_POINTOPOINT;
        view->loopback = flags & IFF_LOOPBACK;
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        InterfaceView::Address address { QHostAddress(entry->ifa_addr), QHostAddress() };
        // The same field holds an address's peer (a VPN's far end, even on a link that can broadcast):
        // only the subnet's own broadcast address is one.
        if ((flags & IFF_BROADCAST) && entry->ifa_broadaddr && entry->ifa_broadaddr->sa_family == AF_INET && entry->ifa_netmask
            && entry->ifa_netmask->sa_family == AF_INET) {
            const quint32 ip = address.ip.toIPv4Address();
            const quint32 mask = QHostAddress(entry->ifa_netmask).toIPv4Address();
            const QHostAddress broadcast(entry->ifa_broadaddr);
            if (broadcast.toIPv4Address() == (ip | ~mask))
                address.broadcast = broadcast;
        }
        view->addresses.append(address);
    }
    ::freeifaddrs(list);
    return views;
}

} // namespace relay
