#include "gui/AppDelegate.h"

#include "gui/RadioList.h"
#include "gui/style/AppStyle.h"
#include "gui/style/Styles.h"
#include "updates/HollinUpdates.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

AppDelegate::AppDelegate(platform::Places places, QObject *parent)
    : QObject(parent)
    , configURL(places.configFile())
    , m_places(std::move(places))
{
}

AppDelegate::~AppDelegate()
{
    delete window;
}

void AppDelegate::applicationDidFinishLaunching()
{
    AppStyle::install();
    styles::useControlFont();
    HollinUpdates::shared().blockedReason = [controller = QPointer<AppDelegate>(this)]() -> std::optional<QString> {
        if (controller && controller->busy)
            return QStringLiteral("Wait for the current service or configuration operation to finish.");
        return std::nullopt;
    };
    buildMenus();
    buildWindow();

    refreshService();
    serviceTimer = new QTimer(this);
    serviceTimer->setInterval(3000);
    connect(serviceTimer, &QTimer::timeout, this, [controller = QPointer<AppDelegate>(this)] {
        // A modal dialog or panel holds the rest of the application's work; the ticks after it resume the checks.
        if (controller && !QApplication::activeModalWidget())
            controller->refreshService();
    });
    serviceTimer->start();

    reload();

    QApplication::setQuitOnLastWindowClosed(true); // closing the main window quits
    const QRect screen = window->screen()->availableGeometry();
    window->move(screen.x() + (screen.width() - window->width()) / 2, screen.y() + (screen.height() - window->height()) / 2);
    window->show();
    window->raise();
    window->activateWindow();

    QMetaObject::invokeMethod(this, &AppDelegate::offerServiceRefresh, Qt::QueuedConnection);
}
