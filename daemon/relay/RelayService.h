#pragma once

#include "Announcer.h"
#include "ConfigWatcher.h"
#include "KeepAliveClock.h"
#include "RadioTracker.h"
#include "RelayConfig.h"
#include "StatePublisher.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace relay {

// The relay: one tracker per enabled radio, one announcer for those that answer,
// the configuration watcher, and the published view of it all.
class RelayService : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString configPath;
        QString statusPath;
        Announcer::Targets targets = [] { return broadcastTargets(currentInterfaces()); };
        quint16 discoveryPort = kDiscoveryPort;
    };

    explicit RelayService(Options options, QObject *parent = nullptr);
    ~RelayService() override;

    void start();

private:
    struct Radio {
        RelayRadio config;
        std::unique_ptr<RadioTracker> tracker;
        QString state;
        QDateTime since;
        QString lastError;
        bool settled = false; // its first state has been logged
        QString liveName; // as the radio last told them, kept while it is away
        QString liveSerial;
    };

    void takeUp(const RelayConfig &config);
    void refuse(const QString &reason);
    std::unique_ptr<Radio> makeRadio(const RelayRadio &config);
    void follow(Radio &radio);
    void showSending(Radio &radio);
    void setState(Radio &radio, const QString &state);
    QString describe(const Radio &radio) const;
    void schedulePublish();
    void publish();

    Options m_options;
    Announcer m_announcer;
    ConfigWatcher m_watcher;
    StatePublisher m_publisher;
    QTimer m_publishSoon;
    KeepAliveClock m_keepAlive;
    std::vector<std::unique_ptr<Radio>> m_radios;
    bool m_haveConfig = false;
};

} // namespace relay
