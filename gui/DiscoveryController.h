#pragma once

#include "core/DiscoveryState.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <optional>

class ConfigurationController;
class ServiceController;

// Each radio's live discovery as the service publishes it: service-status.json is read again, on
// a thread of its own, whenever its folder changes (the service replaces the file by a rename) and
// on every status check of the service. A row's sentence and dot are made from the file last read
// when the row asks for them, so that a long list costs only the rows shown.
class DiscoveryController : public QObject {
    Q_OBJECT
public:
    DiscoveryController(
        const ConfigurationController &configuration, const ServiceController &service, QObject *parent = nullptr);

    QString statusPath() const { return m_statusPath; }
    // The discovery of the radio in that row of the list; grey and empty for a row that is not there.
    discovery::Discovery discoveryOf(int row) const;

public slots:
    // Reads the status file again in the background; changed() follows once it is read.
    void refresh();

signals:
    // What the rows show may have moved: the file was read, or the radios or the service changed.
    void changed();

private:
    void watchFolder();
    void takeUp(std::optional<discovery::StatusFile> status);
    void reshow();

    const ConfigurationController &m_configuration;
    const ServiceController &m_service;
    const QString m_statusPath;
    QFileSystemWatcher m_watcher;
    bool m_reading = false;
    bool m_readOnce = false;
    bool m_readAgain = false; // the folder changed while a read was under way
    std::optional<discovery::StatusFile> m_status;
    // As they were when the rows last changed, so that every row is told against the same.
    std::optional<platform::FileStamp> m_configurationFile;
    QDateTime m_now;
};
