#include "updates/HollinUpdates.h"

#include <QAction>
#include <QMenu>

void HollinUpdates::addMenuItems(QMenu *menu)
{
    auto *check = new QAction(QStringLiteral("Check for Updates\u2026"), menu);
    check->setMenuRole(QAction::ApplicationSpecificRole);
    connect(check, &QAction::triggered, m_controller, &updates::StandardUpdaterController::checkForUpdates);
    // The item follows its target's word on whether a check can start now.
    check->setEnabled(m_controller->canCheckForUpdates());
    connect(m_controller, &updates::StandardUpdaterController::canCheckForUpdatesChanged, check,
        [check, target = m_controller] { check->setEnabled(target->canCheckForUpdates()); });
    menu->addAction(check);

    auto *automatic = new QAction(QStringLiteral("Check for Updates Automatically"), menu);
    automatic->setMenuRole(QAction::ApplicationSpecificRole);
    automatic->setCheckable(true);
    connect(automatic, &QAction::triggered, this, &HollinUpdates::toggleAutomaticChecks);
    menu->addAction(automatic);

    // The check mark shows the flag from the start and follows it from any thread, directly.
    updates::Updater *updater = &m_controller->updater();
    const auto show = [automatic, updater] { automatic->setChecked(updater->automaticallyChecksForUpdates()); };
    show();
    connect(updater, &updates::Updater::automaticallyChecksForUpdatesChanged, automatic, show, Qt::DirectConnection);
}
