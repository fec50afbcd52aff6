#include "gui/Uninstaller.h"

#include "core/AppRemoval.h"
#include "core/DataPaths.h"
#include "gui/OperationGate.h"
#include "gui/ServiceController.h"
#include "gui/StatusReport.h"
#include "gui/dialog/Dialogs.h"
#include "platform/Background.h"
#include "platform/Removal.h"
#include "platform/Settings.h"
#include "platform/Trash.h"

#include <QApplication>

Uninstaller::Uninstaller(platform::Places places, OperationGate &gate, StatusReport &status, const Dialogs &dialogs,
    ServiceController &service, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_gate(gate)
    , m_status(status)
    , m_dialogs(dialogs)
    , m_service(service)
{
    connect(&service, &ServiceController::removed, this, &Uninstaller::removeApp);
}

void Uninstaller::uninstall()
{
    if (m_gate.isClosed())
        return;
    const QString detail = m_places.desktop == platform::Desktop::MacOS
        ? QStringLiteral("macOS may request an administrator password")
        : QStringLiteral("Linux may request an administrator password");
    if (m_dialogs.ask(QStringLiteral("Remove TarnwickPro"), detail, QStringLiteral("Are you sure?"), true))
        m_service.manageService(QStringLiteral("remove"));
}

void Uninstaller::removeApp()
{
    const QString location = m_places.bundle;
    // What an earlier failed action said no longer applies once the service is removed.
    m_status.setToolTip({});
    if (!uninstall::isInstalledApp(location)) {
        m_status.setText(QStringLiteral("Service removed. Cannot identify the installed app."));
        return;
    }
    if (uninstall::installedByPackage(m_places, location)) {
        m_status.setText(QStringLiteral("Service removed. Remove the TarnwickPro package with your package manager to finish."));
        return;
    }
    if (!m_gate.tryClose())
        return;
    m_service.stopMonitoring();
    m_status.setText(QStringLiteral("Removing TarnwickPro\u2026"));
    platform::runInBackground(
        this,
        [location, trash = m_places.trashFolder, installed = uninstall::installedAlongside(m_places, location)] {
            if (!platform::moveToTrash(location, trash))
                return false;
            uninstall::removeInstalledAlongside(installed); // so the menu keeps no entry that leads nowhere
            return true;
        },
        [this, location](bool moved) {
            if (moved)
                removeData();
            else
                moveWithAdministratorRights(location); // why the move failed is not the user's concern
        });
}

void Uninstaller::moveWithAdministratorRights(const QString &location)
{
    if (const auto missing = uninstall::missingPromptText(m_places)) {
        stop(*missing, {});
        return;
    }
    // The window waits for the prompt as it would on the main thread: nothing else acts while it
    // is open, and the window keeps painting and answers Quit.
    m_gate.setExclusive(true);
    platform::runInBackground(
        this, [places = m_places, location] { return uninstall::moveWithAdministratorRights(places, location); },
        [this](const uninstall::AdministratorMove &move) {
            switch (move.result) {
            case uninstall::AdministratorMove::Result::Moved:
                removeData();
                return;
            case uninstall::AdministratorMove::Result::NoTrashFolder:
                stop(QStringLiteral("Service removed. Could not move the app to Trash."), move.reason);
                return;
            case uninstall::AdministratorMove::Result::NotMoved:
                break;
            }
            stop(QStringLiteral("Service removed. App removal was cancelled or denied; click Uninstall to retry."), move.reason);
        });
}

void Uninstaller::removeData()
{
    for (const QString &domain : uninstall::settingsDomains())
        platform::removeSettingsDomain(m_places, domain);
    const QStringList failures = uninstall::removeData(uninstall::dataPaths(m_places));
    if (!failures.isEmpty()) {
        m_gate.open();
        m_status.setText(QStringLiteral("App and service removed; some data could not be deleted. See details."));
        m_dialogs.ask(QStringLiteral("Some application data could not be removed"), failures.join(QLatin1Char('\n')));
    }
    QApplication::quit();
}

void Uninstaller::stop(const QString &text, const QString &toolTip)
{
    m_gate.open();
    m_status.setText(text);
    m_status.setToolTip(toolTip);
    emit stopped();
}
