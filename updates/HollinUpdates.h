#pragma once

#include "updates/StandardUpdaterController.h"
#include "updates/UpdaterDelegate.h"
#include "updates/UpdaterSetup.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QMenu;
class QTimer;

// The update controller: one per process. It owns the updater and, as its
// delegate, refuses installs and holds relaunches back while blockedReason()
// names an operation under way.
class HollinUpdates : public QObject, public updates::UpdaterDelegate {
    Q_OBJECT
public:
    static HollinUpdates &shared();
    // The updater's setup for the first use of shared(); without it, this system's.
    static void prepare(updates::UpdaterSetup setup);

    // Why an update must wait now (an operation is under way); nothing when it need not.
    void setBlockedReason(std::function<std::optional<QString>()> reason) { m_blockedReason = std::move(reason); }
    std::optional<QString> blockedReason() const { return m_blockedReason(); }

    updates::StandardUpdaterController &controller() { return *m_controller; }
    // Whether a ready update waits for the operation under way before it installs and restarts.
    bool holdsRelaunch() const { return bool(m_pendingInstall); }

    void toggleAutomaticChecks();

    // The install gate and the relaunch gate.
    std::optional<platform::Failure> mayPerformUpdate(
        updates::Updater &updater, const updates::Release &item, updates::CheckKind kind) override;
    bool shouldPostponeRelaunch(updates::Updater &updater, const updates::Release &item, std::function<void()> resume) override;

    // Appends "Check for Updates…" and "Check for Updates Automatically" to the menu.
    void addMenuItems(QMenu *menu);

private:
    explicit HollinUpdates(updates::UpdaterSetup setup);
    void tick();

    std::function<std::optional<QString>()> m_blockedReason = [] { return std::optional<QString>(); };
    updates::StandardUpdaterController *m_controller = nullptr;
    std::function<void()> m_pendingInstall; // empty when no relaunch is held
    QTimer *m_timer = nullptr;
};
