#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

struct Ipv4Prefix {
    quint32 network = 0; // host byte order
    int length = 0;
};

// One network interface as the system describes it, with the IPv4 routes through it.
struct NetworkInterface {
    QString name;
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
    bool broadcast = false;
    QList<Ipv4Prefix> addresses; // its own addresses, with their prefix lengths
    QList<Ipv4Prefix> routes; // empty where the system's routes were not read
};

struct Route {
    QString interface;
    Ipv4Prefix prefix;
};

// The routes in use of Linux's /proc/net/route, in its order; lines it cannot read are left out.
QList<Route> parseRouteTable(const QByteArray &text);

} // namespace platform
