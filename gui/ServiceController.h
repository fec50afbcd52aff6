#pragma once

#include "core/ServiceAction.h"
#include "core/StatusCheck.h"
#include "platform/Places.h"

#include <QObject>
#include <QString>

class ConfigurationController;
class Dialogs;
class OperationGate;
class QTimer;
class StatusReport;

// The background service as the window shows it: the status check every three seconds, the
// actions that enable, disable or remove it, and the offer to update an installed copy.
class ServiceController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY stateChanged)
    Q_PROPERTY(bool stateKnown READ isStateKnown NOTIFY stateChanged)
    Q_PROPERTY(bool checking READ isChecking NOTIFY checkingChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateChanged)
    Q_PROPERTY(QString startupText READ startupText NOTIFY stateChanged)
    Q_PROPERTY(bool canToggle READ canToggle NOTIFY canToggleChanged)
public:
    ServiceController(platform::Places places, OperationGate &gate, StatusReport &status, const Dialogs &dialogs,
        const ConfigurationController &configuration, QObject *parent = nullptr);

    bool isRunning() const { return m_status.running; }
    // Set by the first completed check: until then the button's action would guess the state.
    bool isStateKnown() const { return m_stateKnown; }
    bool isChecking() const { return m_checking; }
    QString stateText() const { return m_status.stateText; }
    QString startupText() const { return m_status.startupText; }
    // Where to read more about the state, when there is something to read.
    QString stateToolTip() const { return m_status.stateToolTip; }
    service::ServiceStatus::Colour stateColour() const { return m_status.colour; }
    // Whether the service button acts: derived from the gate, the service's state and the radios.
    bool canToggle() const { return m_canToggle; }

public slots:
    void refreshService();
    void manageService(const QString &action);
    // The service button: disables a running service, enables a stopped one when there are radios.
    void enableService();
    void offerServiceRefresh();
    // The checks every three seconds, from now on; stopped for good by the uninstaller.
    void startMonitoring();
    void stopMonitoring();

signals:
    void stateChanged();
    void checkingChanged();
    void canToggleChanged(bool canToggle);
    // The service has been removed: emitted before serviceActionFinished.
    void removed();
    // An operation's background work has come back and been shown; tests wait on these.
    void serviceChecked();
    void serviceActionFinished();

private:
    void updateCanToggle();
    void showOutcome(const service::ActionOutcome &outcome);

    const platform::Places m_places;
    OperationGate &m_gate;
    StatusReport &m_report;
    const Dialogs &m_dialogs;
    const ConfigurationController &m_configuration;
    QTimer *m_monitor = nullptr;
    service::ServiceStatus m_status;
    bool m_stateKnown = false;
    bool m_checking = false;
    bool m_canToggle = false;
};
