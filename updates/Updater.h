#pragma once

#include "updates/UpdateFramework.h"
#include "updates/UpdaterDelegate.h"
#include "updates/UpdaterSetup.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QTimer;

namespace updates {

// Checks the feed, downloads, verifies and installs a newer release, asking
// its delegate before it goes ahead and before it restarts. One check runs at
// a time; automatic checks run just after start when switched on, then daily. The
// checks themselves run in the update framework, loaded by the first one.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE setAutomaticallyChecksForUpdates NOTIFY
            automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    static constexpr int checkInterval = 24 * 60 * 60 * 1000;
    // The check at start, and the removal of what an earlier run left, wait this long, so neither
    // loading the update framework nor reading the bundle's folder delays the window.
    static constexpr int launchCheckDelay = 5000;

    Updater(UpdaterSetup setup, UpdaterDelegate *delegate, QObject *parent = nullptr);
    ~Updater() override;

    // Runs the first automatic check shortly when they are on, and schedules the next.
    void start();

    bool automaticallyChecksForUpdates() const { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool on);

    bool canCheckForUpdates() const;
    void checkForUpdates(); // on the user's behalf: every outcome is shown
    void checkForUpdatesInBackground(); // automatic: only a found update is shown

    const UpdaterSetup &setup() const { return m_setup; }
    QTimer *scheduleTimer() const { return m_schedule; }
    QTimer *launchCheckTimer() const { return m_launchCheck; }

signals:
    void automaticallyChecksForUpdatesChanged();
    void canCheckForUpdatesChanged();
    // A check has ended, whatever its outcome; tests wait on it.
    void checkEnded();

private:
    void begin(CheckKind kind);
    void sessionEnded();
    std::optional<QString> loadFramework();
    void reportFailure(const QString &detail);
    void schedule();
    void launchCheck();
    void removeEarlierUnpackings();

    UpdaterSetup m_setup;
    UpdaterDelegate *m_delegate;
    QTimer *m_schedule;
    QTimer *m_launchCheck;
    BeginUpdateCheck m_beginCheck = nullptr;
    QPointer<QObject> m_session;
    bool m_automatic = true;
    bool m_started = false;
    bool m_reporting = false; // a check that could not start is showing why
    bool m_leftoversRemoved = false;
};

} // namespace updates
