#pragma once

#include "Announcer.h"
#include "ConfigWatcher.h"
#include "DescriptorBudget.h"
#include "InterfaceMonitor.h"
#include "KeepAliveClock.h"
#include "RadioTracker.h"
#include "RelayConfig.h"
#include "StatePublisher.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <QPointer>

#include <optional>

#include <deque>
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
        BroadcastTargetCache::Listing interfaces = currentInterfaces;
        quint16 discoveryPort = agent::radioPort;
        DescriptorBudget connections { 1 << 20 }; // open files the radios' connections may take
    };

    explicit RelayService(Options options, QObject *parent = nullptr);
    ~RelayService() override;

    void start();
    // As on SIGHUP: reads the configuration again, whatever the file events said.
    void readConfigurationAgain();
    // Makes `config` the one in force: unchanged entries keep their connections. New
    // radios connect, and dropped ones close, a batch per event-loop turn after it.
    void takeUp(const RelayConfig &config);
    // Whether radios of the last take-up are still waiting to connect or to close.
    bool settling() const { return !m_toStart.empty() || !m_retired.empty(); }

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
        const Radio *sameAs = nullptr; // an earlier entry for the same address and port, which speaks for it
        bool waitingToStart = false;
    };

    int apply(const RelayConfig &config);
    void refuse(const QString &reason);
    void lose(const QString &reason);
    std::unique_ptr<Radio> makeRadio(const RelayRadio &config);
    void follow(Radio &radio);
    void showSending(Radio &radio);
    void setState(Radio &radio, const QString &state, const QString &error);
    QString describe(const Radio &radio) const;
    void schedulePublish(bool stateChanged);
    void publish();
    void settleBatch();

    Options m_options;
    DescriptorBudget m_budget;
    BroadcastTargetCache m_targets;
    InterfaceMonitor m_interfaces;
    Announcer m_announcer;
    ConfigWatcher m_watcher;
    StatePublisher m_publisher;
    QTimer m_publishSoon;
    QTimer m_countersDue; // the packet counts in the file, while radios are announced
    const QDateTime m_startedAt = QDateTime::currentDateTimeUtc();
    int m_intervalMs = 0;
    std::optional<ConfigurationReport> m_configuration;
    QElapsedTimer m_sinceWrite; // of the status file
    KeepAliveClock m_keepAlive;
    TimerQueue m_timers; // before the radios, whose timers it holds
    std::vector<std::unique_ptr<Radio>> m_radios;
    // Radios whose trackers are yet to start; a later take-up may drop one before that, which clears the pointer.
    std::deque<std::pair<QPointer<RadioTracker>, Radio *>> m_toStart;
    std::vector<std::unique_ptr<Radio>> m_retired; // dropped, their connections still to be closed
    QTimer m_settle;
    bool m_haveConfig = false;
    bool m_started = false;
};

} // namespace relay
