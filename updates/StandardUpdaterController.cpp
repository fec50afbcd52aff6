#include "updates/StandardUpdaterController.h"

namespace updates {

StandardUpdaterController::StandardUpdaterController(
    bool startingUpdater, UpdaterDelegate *updaterDelegate, UpdaterSetup setup, QObject *parent)
    : QObject(parent)
    , m_updater(new Updater(std::move(setup), updaterDelegate, this))
{
    connect(m_updater, &Updater::canCheckForUpdatesChanged, this, &StandardUpdaterController::canCheckForUpdatesChanged);
    if (startingUpdater)
        startUpdater();
}

} // namespace updates
