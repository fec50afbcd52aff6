#include "BroadcastTargets.h"

#include <QNetworkInterface>

namespace relay {

QList<QHostAddress> broadcastTargets(const QList<InterfaceView> &interfaces)
{
    const QHostAddress limited(QHostAddress::Broadcast);
    QList<QHostAddress> targets;
    for (const InterfaceView &interface : interfaces) {
        if (!interface.up || !interface.running || !interface.canBroadcast || interface.pointToPoint || interface.loopback)
            continue;
        for (const InterfaceView::Address &address : interface.addresses) {
            if (address.ip.protocol() != QAbstractSocket::IPv4Protocol || address.broadcast.isNull()
                || address.broadcast.protocol() != QAbstractSocket::IPv4Protocol || address.broadcast == limited
                || address.broadcast == address.ip || targets.contains(address.broadcast))
                continue;
            targets.append(address.broadcast);
        }
    }
    return targets;
}

QList<InterfaceView> currentInterfaces()
{
    QList<InterfaceView> views;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        InterfaceView view;
        view.name = interface.name();
        view.up = flags.testFlag(QNetworkInterface::IsUp);
        view.running = flags.testFlag(QNetworkInterface::IsRunning);
        view.canBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        view.pointToPoint = flags.testFlag(QNetworkInterface::IsPointToPoint);
        view.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            view.addresses.append({ entry.ip(), entry.broadcast() });
        views.append(view);
    }
    return views;
}

} // namespace relay
