#include "gui/DiscoveryController.h"

#include "gui/ConfigurationController.h"
#include "gui/ServiceController.h"

#include <QDir>
#include <QFileInfo>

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
    connect(&service, &ServiceController::serviceChecked, this, &DiscoveryController::refresh);
    connect(&configuration, &ConfigurationController::radiosChanged, this, &DiscoveryController::refresh);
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
    m_status = discovery::readStatusFile(m_statusPath);
    const std::optional<platform::FileStamp> configuration = stampOf(m_configuration.configPath());
    const QDateTime now = QDateTime::currentDateTime();
    QList<discovery::Discovery> shown;
    shown.reserve(m_configuration.radioCount());
    // Until the first status check is back, whether the service runs is not known: nothing is said.
    for (const platform::JsonObject &entry : m_configuration.radios())
        shown.append(m_service.isStateKnown() ? discovery::discoveryOf(m_status, entry, configuration, m_service.isRunning(), now)
                                              : discovery::Discovery {});
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit changed();
}

discovery::Discovery DiscoveryController::discoveryOf(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_shown.at(row) : discovery::Discovery {};
}
