#pragma once

#include "core/DiscoveryState.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <optional>

class ConfigurationController;
class ServiceController;

// Each radio's live discovery as the service publishes it: service-status.json is read again
// whenever its folder changes (the service replaces the file by a rename) and on every status
// check of the service, and each listed radio gets its sentence and dot from it.
class DiscoveryController : public QObject {
    Q_OBJECT
public:
    DiscoveryController(
        const ConfigurationController &configuration, const ServiceController &service, QObject *parent = nullptr);

    QString statusPath() const { return m_statusPath; }
    // The discovery of the radio in that row of the list; grey and empty for a row that is not there.
    discovery::Discovery discoveryOf(int row) const;

public slots:
    // Reads the status file now; what a radio shows is announced through changed() when it moved.
    void refresh();

signals:
    void changed();

private:
    void watchFolder();

    const ConfigurationController &m_configuration;
    const ServiceController &m_service;
    const QString m_statusPath;
    QFileSystemWatcher m_watcher;
    std::optional<discovery::StatusFile> m_status;
    QList<discovery::Discovery> m_shown; // per row, as last announced
};
