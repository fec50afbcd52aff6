#pragma once

#include "platform/Places.h"

#include <QObject>
#include <QString>

class Dialogs;
class OperationGate;
class ServiceController;
class StatusReport;

// Uninstall: removes the service, moves the application to the Trash (with administrator rights
// when the user's own are not enough), deletes the application's data and quits.
class Uninstaller : public QObject {
    Q_OBJECT
public:
    Uninstaller(platform::Places places, OperationGate &gate, StatusReport &status, const Dialogs &dialogs,
        ServiceController &service, QObject *parent = nullptr);

public slots:
    // Asks first; the rest follows the removal of the service.
    void uninstall();

signals:
    // The uninstall stopped short of quitting and says why on the status line.
    void stopped();

private:
    void removeApp();
    void moveWithAdministratorRights(const QString &location);
    void removeData();
    void stop(const QString &text, const QString &toolTip);

    const platform::Places m_places;
    OperationGate &m_gate;
    StatusReport &m_status;
    const Dialogs &m_dialogs;
    ServiceController &m_service;
};
