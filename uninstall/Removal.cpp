#include "app/AppDelegate.h"

#include "platform/Files.h"
#include "platform/Privileged.h"
#include "platform/Removal.h"
#include "platform/Settings.h"
#include "platform/Trash.h"
#include "uninstall/AppRemoval.h"
#include "uninstall/DataPaths.h"
#include "uninstall/Quoting.h"

#include <QApplication>
#include <QLabel>

void AppDelegate::finishDataRemoval()
{
    for (const QString &domain : uninstall::settingsDomains())
        platform::removeSettingsDomain(places(), domain);
    const QStringList failures = uninstall::removeData(uninstall::dataPaths(places()));
    if (!failures.isEmpty()) {
        busy = false;
        status->setText(QStringLiteral("App and service removed; some data could not be deleted. See details."));
        dialog(QStringLiteral("Some application data could not be removed"), failures.join(QLatin1Char('\n')));
    }
    QApplication::quit();
}

void AppDelegate::removeInstalledAppWithAuthorization(const QString &location)
{
    if (const auto missing = uninstall::missingPromptText(places())) {
        busy = false;
        status->setText(*missing);
        status->setToolTip({});
        return;
    }
    const QString folder = uninstall::trashItemsFolder(places());
    if (const auto error = platform::makeFolders(folder)) {
        busy = false;
        status->setText(QStringLiteral("Service removed. Could not move the app to Trash."));
        status->setToolTip(error->localizedDescription());
        return;
    }
    const QString name = uninstall::trashItemName();
    // The freedesktop Trash shows an item only with its record beside it.
    const bool recorded = places().desktop == platform::Desktop::Linux
        && !platform::makeFolders(places().trashFolder + QStringLiteral("/info"))
        && platform::writeTrashRecord(places().trashFolder, name, location);

    const uninstall::Invocation run = uninstall::administratorInvocation(places(),
        uninstall::administratorCommand(
            places(), location, folder + QLatin1Char('/') + name, uninstall::installedAlongside(places(), location)));
    const std::optional<QString> error = platform::runPrivileged(run.program, run.arguments);
    if (!error && !platform::itemExists(location)) {
        finishDataRemoval();
        return;
    }
    if (recorded)
        platform::removeTrashRecord(places().trashFolder, name);
    busy = false;
    status->setText(QStringLiteral("Service removed. App removal was cancelled or denied; click Uninstall to retry."));
    status->setToolTip(error.value_or(QString()));
}
