#pragma once

#include "platform/Places.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

class ConfigurationController;
class Dialogs;
class StatusReport;

// "Check Discovery…": runs the service executable's listen job on this computer, off the main
// thread and bounded in time, and shows one line per radio when it ends. Quit ends the job.
class DiscoveryCheckController : public QObject {
    Q_OBJECT
public:
    DiscoveryCheckController(platform::Places places, const ConfigurationController &configuration, StatusReport &status,
        const Dialogs &dialogs, QObject *parent = nullptr);
    ~DiscoveryCheckController() override;

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // What the last check found, as shown.
    const QString &result() const { return m_result; }

public slots:
    void checkDiscovery();
    void stop();

signals:
    // The check ended and its result has been shown; tests wait on it.
    void checkFinished();

private:
    void readOutput();
    void finish();

    const platform::Places m_places;
    const ConfigurationController &m_configuration;
    StatusReport &m_status;
    const Dialogs &m_dialogs;
    QProcess m_process;
    QTimer m_deadline;
    QByteArray m_output;
    bool m_timedOut = false;
    bool m_overflowed = false;
    QString m_result;
};
