#pragma once

#include "BroadcastTargets.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace relay {

// The broadcast targets, listed again only once something said the interfaces
// changed (or, where nothing can say so, once the list is `maxAge` old). A
// listing that fails keeps the last good targets and is tried again next time.
class BroadcastTargetCache {
public:
    using Listing = std::function<std::optional<QList<InterfaceView>>()>;

    explicit BroadcastTargetCache(Listing listing);

    const QList<QHostAddress> &targets();
    // The interface a target of the last listing lies on.
    QString interfaceOf(const QHostAddress &target) const { return m_interfaces.value(target); }
    void invalidate() { m_stale = true; }
    void setMaxAge(std::optional<std::chrono::milliseconds> maxAge) { m_maxAge = maxAge; }

private:
    Listing m_listing;
    QList<QHostAddress> m_targets;
    QHash<QHostAddress, QString> m_interfaces;
    bool m_stale = true;
    bool m_failing = false;
    std::optional<std::chrono::milliseconds> m_maxAge;
    QElapsedTimer m_listed;
};

// Says when the system's interfaces or their addresses change: a netlink socket on
// Linux, the routing socket on macOS and the other BSDs.
class InterfaceMonitor : public QObject {
    Q_OBJECT
public:
    explicit InterfaceMonitor(QObject *parent = nullptr);
    ~InterfaceMonitor() override;

    // Whether changes will be told; when not, the caller must look again by itself.
    bool isWatching() const { return m_fd >= 0; }

signals:
    void changed();

private:
    void drain();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace relay
