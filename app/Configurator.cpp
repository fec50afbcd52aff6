#include "app/Configurator.h"

#include "gui/MainWindow.h"
#include "gui/Menus.h"
#include "gui/style/AppStyle.h"
#include "gui/style/Styles.h"
#include "updates/HollinUpdates.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

Configurator::Configurator(platform::Places places, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_dialogs(m_places.resource(QStringLiteral("TarnwickPro.icns")))
    , m_configuration(m_places, m_gate, m_status, m_dialogs)
    , m_service(m_places, m_gate, m_status, m_dialogs, m_configuration)
    , m_discovery(m_configuration, m_service)
    , m_discoveryCheck(m_places, m_configuration, m_status, m_dialogs)
    , m_uninstaller(m_places, m_gate, m_status, m_dialogs, m_service)
{
}

Configurator::~Configurator() = default;

void Configurator::build()
{
    m_window = std::make_unique<MainWindow>(
        m_configuration, m_service, m_discovery, m_uninstaller, m_gate, m_status, buildMenuBar(m_discoveryCheck));
    m_dialogs.setOwner(m_window.get());
}

void Configurator::launch()
{
    AppStyle::install();
    styles::useControlFont();
    HollinUpdates::shared().setBlockedReason([gate = QPointer<OperationGate>(&m_gate)]() -> std::optional<QString> {
        return gate ? gate->blockedReason() : std::nullopt;
    });
    build();
    m_service.refreshService();
    m_service.startMonitoring();
    m_configuration.reload();

    QApplication::setQuitOnLastWindowClosed(true); // closing the main window quits
    const QRect screen = m_window->screen()->availableGeometry();
    m_window->move(
        screen.x() + (screen.width() - m_window->width()) / 2, screen.y() + (screen.height() - m_window->height()) / 2);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();

    QMetaObject::invokeMethod(&m_service, &ServiceController::offerServiceRefresh, Qt::QueuedConnection);
}
