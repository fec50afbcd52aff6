#include "app/AppDelegate.h"

#include "platform/Background.h"
#include "platform/Trash.h"
#include "uninstall/AppRemoval.h"

#include <QLabel>
#include <QTimer>

void AppDelegate::removeService()
{
    if (busy)
        return;
    const QString detail = places().desktop == platform::Desktop::MacOS
        ? QStringLiteral("macOS may request an administrator password")
        : QStringLiteral("Linux may request an administrator password");
    if (dialog(QStringLiteral("Remove TarnwickPro"), detail, QStringLiteral("Are you sure?"), true))
        manageService(QStringLiteral("remove"));
}

void AppDelegate::finishUninstall()
{
    const QString location = places().bundle;
    // What an earlier failed action said no longer applies once the service is removed.
    status->setToolTip({});
    if (!uninstall::isInstalledApp(location)) {
        status->setText(QStringLiteral("Service removed. Cannot identify the installed app."));
        return;
    }
    if (uninstall::installedByPackage(places(), location)) {
        status->setText(QStringLiteral("Service removed. Remove the TarnwickPro package with your package manager to finish."));
        return;
    }
    busy = true;
    if (serviceTimer) {
        serviceTimer->stop();
        serviceTimer->deleteLater();
        serviceTimer = nullptr;
    }
    status->setText(QStringLiteral("Removing TarnwickPro\u2026"));
    platform::runInBackground(
        this,
        [location, trash = places().trashFolder, installed = uninstall::installedAlongside(places(), location)] {
            if (!platform::moveToTrash(location, trash))
                return false;
            uninstall::removeInstalledAlongside(installed); // so the menu keeps no entry that leads nowhere
            return true;
        },
        [this, location](bool moved) {
            if (moved)
                finishDataRemoval();
            else
                removeInstalledAppWithAuthorization(location); // why the move failed is not the user's concern
        });
}
