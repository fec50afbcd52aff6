#include "gui/DiscoveryController.h"

#include "gui/ConfigurationController.h"
#include "gui/ServiceController.h"
#include "platform/Background.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace {

std::optional<platform::FileStamp> stampOf(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return std::nullopt;
    return platform::FileStamp { file.lastModified().toUTC(), file.size() };
}

} // namespace

DiscoveryController::DiscoveryController(
    const ConfigurationController &configuration, const ServiceController &service, QObject *parent)
    : QObject(parent)
    , m_configuration(configuration)
    , m_service(service)
    , m_statusPath(QFileInfo(configuration.configPath()).absoluteDir().filePath(QStringLiteral("service-status.json")))
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DiscoveryController::refresh);
    connect(&service, &ServiceController::serviceChecked, this, [this] {
        // The service's state is shown at once, but for the first time only with a file read.
        if (m_readOnce)
            reshow();
        refresh();
    });
    // An edit changes the rows, not the service's file: that is read again when the service rewrites it.
    connect(&configuration, &ConfigurationController::radiosChanged, this, &DiscoveryController::reshow);
}

void DiscoveryController::watchFolder()
{
    // The folder may be made only by the first save or the service's start.
    const QString folder = QFileInfo(m_statusPath).absolutePath();
    if (m_watcher.directories().isEmpty() && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
}

void DiscoveryController::refresh()
{
    watchFolder();
    if (m_reading) {
        m_readAgain = true; // one read at a time, and one more for what came meanwhile
        return;
    }
    m_reading = true;
    platform::runInBackground(
        this, [path = m_statusPath] { return discovery::readStatusFile(path); },
        [this](std::optional<discovery::StatusFile> status) { takeUp(std::move(status)); });
}

void DiscoveryController::takeUp(std::optional<discovery::StatusFile> status)
{
    m_reading = false;
    m_readOnce = true;
    platform::releaseInBackground(std::exchange(m_status, std::move(status)));
    reshow();
    if (std::exchange(m_readAgain, false))
        refresh();
}

void DiscoveryController::reshow()
{
    m_configurationFile = stampOf(m_configuration.configPath());
    m_now = QDateTime::currentDateTime();
    emit changed();
}

discovery::Discovery DiscoveryController::discoveryOf(int row) const
{
    const QList<platform::JsonObject> &radios = m_configuration.radios();
    // Until the first status check is back, whether the service runs is not known: nothing is said.
    if (row < 0 || row >= radios.size() || !m_service.isStateKnown())
        return {};
    return discovery::discoveryOf(m_status, radios.at(row), m_configurationFile, m_service.isRunning(), m_now);
}
