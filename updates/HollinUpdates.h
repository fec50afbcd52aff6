#pragma once

#include "updates/StandardUpdaterController.h"
#include "updates/UpdaterDelegate.h"
#include "updates/UpdaterSetup.h"

#include <QList>
#include <QMetaObject>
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

    std::function<std::optional<QString>()> blockedReason = [] { return std::optional<QString>(); };
    updates::StandardUpdaterController *controller = nullptr;
    QList<QMetaObject::Connection> observations;
    std::function<void()> pendingInstall; // empty when no relaunch is held
    QTimer *timer = nullptr;

    void toggleAutomaticChecks();

    // The install gate and the relaunch gate.
    std::optional<platform::Error> mayPerformUpdate(
        updates::Updater &updater, const updates::Release &item, updates::CheckKind kind) override;
    bool shouldPostponeRelaunch(updates::Updater &updater, const updates::Release &item, std::function<void()> resume) override;

    // Appends "Check for Updates…" and "Check for Updates Automatically" to the menu.
    void addMenuItems(QMenu *menu);

private:
    explicit HollinUpdates(updates::UpdaterSetup setup);
    void tick();
};
