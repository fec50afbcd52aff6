#pragma once

#include "updates/Updater.h"

#include <QObject>

namespace updates {

// Owns the updater and offers the check-for-updates action a menu item can
// run; canCheckForUpdates tells whether that item should be enabled.
class StandardUpdaterController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    // The updater shows the standard alerts; there is no delegate for its user interface.
    StandardUpdaterController(
        bool startingUpdater, UpdaterDelegate *updaterDelegate, UpdaterSetup setup, QObject *parent = nullptr);

    Updater &updater() { return *m_updater; }
    void startUpdater() { m_updater->start(); }

    bool canCheckForUpdates() const { return m_updater->canCheckForUpdates(); }
    void checkForUpdates() { m_updater->checkForUpdates(); }

signals:
    void canCheckForUpdatesChanged();

private:
    Updater *m_updater;
};

} // namespace updates
