#include "platform/NetworkInterfaces.h"

#include "platform/Files.h"

#include <QtEndian>

#include <bit>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {

namespace {

constexpr qint64 maxRouteTableBytes = 4 * 1024 * 1024; // a router's full table is far smaller

NetworkInterface &named(QList<NetworkInterface> &interfaces, const QString &name)
{
    for (NetworkInterface &interface : interfaces)
        if (interface.name == name)
            return interface;
    interfaces.append(NetworkInterface { name, false, false, false, false, {}, {} });
    return interfaces.last();
}

quint32 ipv4(const sockaddr *address)
{
    return qFromBigEndian(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
}

} // namespace

// getifaddrs rather than QNetworkInterface: the window loads no network library before an update
// check needs one, and the two read the same.
QList<NetworkInterface> networkInterfaces(const QString &routeTable)
{
    QList<NetworkInterface> result;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        NetworkInterface &interface = named(result, QString::fromLocal8Bit(entry->ifa_name));
        const unsigned flags = entry->ifa_flags;
        interface.up = (flags & IFF_UP) && (flags & IFF_RUNNING);
        interface.loopback = flags & IFF_LOOPBACK;
        interface.pointToPoint = flags & IFF_POINTOPOINT;
        interface.broadcast = flags & IFF_BROADCAST;
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            const int length = entry->ifa_netmask ? std::popcount(ipv4(entry->ifa_netmask)) : 32;
            interface.addresses.append(Ipv4Prefix { ipv4(entry->ifa_addr), length });
        }
    }
    ::freeifaddrs(list);

    if (routeTable.isEmpty())
        return result;
    const auto read = readRegularFile(routeTable, maxRouteTableBytes);
    if (const auto *bytes = std::get_if<QByteArray>(&read))
        for (const Route &route : parseRouteTable(*bytes))
            for (NetworkInterface &interface : result)
                if (interface.name == route.interface)
                    interface.routes.append(route.prefix);
    return result;
}

} // namespace platform
