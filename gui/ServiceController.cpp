#include "gui/ServiceController.h"

#include "core/UpdateCheck.h"
#include "gui/ConfigurationController.h"
#include "gui/OperationGate.h"
#include "gui/StatusReport.h"
#include "gui/dialog/Dialogs.h"
#include "gui/dialog/IconFile.h"
#include "platform/Background.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int statusCheckIntervalMs = 3000;

} // namespace

ServiceController::ServiceController(platform::Places places, OperationGate &gate, StatusReport &status, const Dialogs &dialogs,
    const ConfigurationController &configuration, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_gate(gate)
    , m_report(status)
    , m_dialogs(dialogs)
    , m_configuration(configuration)
{
    connect(&gate, &OperationGate::closedChanged, this, &ServiceController::updateCanToggle);
    connect(&configuration, &ConfigurationController::radiosChanged, this, &ServiceController::updateCanToggle);
    connect(this, &ServiceController::stateChanged, this, &ServiceController::updateCanToggle);
}

void ServiceController::updateCanToggle()
{
    const bool can = m_stateKnown && !m_gate.isClosed() && (m_status.running || m_configuration.radioCount() > 0);
    if (can == m_canToggle)
        return;
    m_canToggle = can;
    emit canToggleChanged(can);
}

void ServiceController::refreshService()
{
    if (m_checking)
        return; // dropped, not queued: one check at a time
    m_checking = true;
    emit checkingChanged();
    platform::runInBackground(
        this, [places = m_places] { return service::checkService(places); },
        [this](const service::ServiceStatus &result) {
            m_stateKnown = true;
            m_status = result;
            m_checking = false;
            emit checkingChanged();
            emit stateChanged();
            emit serviceChecked();
        });
}

void ServiceController::startMonitoring()
{
    if (m_monitor)
        return;
    m_monitor = new QTimer(this);
    m_monitor->setObjectName(QStringLiteral("serviceMonitor"));
    m_monitor->setInterval(statusCheckIntervalMs);
    connect(m_monitor, &QTimer::timeout, this, [this] {
        // A modal dialog or panel holds the rest of the application's work; the ticks after it resume the checks.
        if (!QApplication::activeModalWidget())
            refreshService();
    });
    m_monitor->start();
}

void ServiceController::stopMonitoring()
{
    if (!m_monitor)
        return;
    delete m_monitor;
    m_monitor = nullptr;
}

void ServiceController::manageService(const QString &action)
{
    if (!m_gate.tryClose())
        return; // dropped, not queued: one action at a time
    m_report.setText(QStringLiteral("Updating background service\u2026"));
    platform::runInBackground(
        this, [places = m_places, action] { return service::runServiceAction(places, action); },
        [this](const service::ActionOutcome &outcome) {
            m_gate.open();
            refreshService();
            if (outcome.success && outcome.action == QLatin1String("remove"))
                emit removed();
            else
                showOutcome(outcome);
            emit serviceActionFinished();
        });
}

void ServiceController::showOutcome(const service::ActionOutcome &outcome)
{
    if (const auto text = service::actionStatusText(outcome))
        m_report.setText(*text);
    if (outcome.success) {
        m_report.setToolTip(QString());
    } else {
        m_report.setToolTip(outcome.message);
        service::recordFailure(m_places.serviceActionLog(), outcome.message);
    }
}

void ServiceController::enableService()
{
    if (!m_status.running && m_configuration.radioCount() == 0)
        return;
    manageService(m_status.running ? QStringLiteral("disable") : QStringLiteral("enable"));
}

void ServiceController::offerServiceRefresh()
{
    if (!service::serviceUpdateDue(m_places))
        return;

    QMessageBox alert(m_dialogs.owner());
    alert.setWindowTitle(QStringLiteral("TarnwickPro"));
    alert.setTextFormat(Qt::PlainText);
    alert.setText(QStringLiteral("Update the background service?"));
    alert.setInformativeText(QStringLiteral(
        "The app contains a newer service. Updating restarts discovery briefly and keeps your radio configuration."));
    // From the icon file's PNG entries, as the dialog reads it: no image plugin is needed.
    const QSize frame(64, 64);
    const QImage icon = readIconFile(m_dialogs.iconPath(), frame);
    if (!icon.isNull())
        alert.setIconPixmap(QPixmap::fromImage(icon.scaled(frame, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    QPushButton *update = alert.addButton(QStringLiteral("Update Service"), QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    alert.setDefaultButton(update);
    alert.exec();
    if (alert.clickedButton() == update)
        manageService(QStringLiteral("update")); // keeps the service running or stopped, as it is
}
