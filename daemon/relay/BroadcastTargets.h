#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace relay {

// What the announcer needs to know of one network interface.
struct InterfaceView {
    QString name;
    bool up = false;
    bool running = false;
    bool canBroadcast = false;
    bool pointToPoint = false;
    bool loopback = false;
    struct Address {
        QHostAddress ip;
        QHostAddress broadcast;
    };
    QList<Address> addresses;
};

// The directed broadcast address of every IPv4 address on an interface that is
// up, running and broadcast-capable. Point-to-point links (the VPN itself) and
// loopback never count, and neither does the limited broadcast 255.255.255.255.
QList<QHostAddress> broadcastTargets(const QList<InterfaceView> &interfaces);

// The same targets, each with the interface it lies on.
struct BroadcastTarget {
    QString interface;
    QHostAddress address;
};
QList<BroadcastTarget> namedBroadcastTargets(const QList<InterfaceView> &interfaces);

// The machine's interfaces as they are now; nothing when the system cannot list
// them (out of file descriptors, say), which is not the same as having none.
std::optional<QList<InterfaceView>> currentInterfaces();

} // namespace relay
