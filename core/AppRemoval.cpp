#include "core/AppRemoval.h"

#include "core/Quoting.h"
#include "platform/Files.h"
#include "platform/Privileged.h"
#include "platform/Removal.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace uninstall {

bool isInstalledApp(const QString &location)
{
    // The exact name implies the "app" extension.
    return QFileInfo(location).fileName() == QStringLiteral("TarnwickPro.app");
}

bool installedByPackage(const platform::Places &places, const QString &location)
{
    if (places.packageFiles.isEmpty())
        return false;
    const std::optional<QString> list = platform::readText(places.packageFiles);
    if (!list)
        return false;
    // The bundle is listed itself, or at least by what lies inside it.
    const QString canonical = QFileInfo(location).canonicalFilePath();
    const auto names = [&list](const QString &bundle) {
        return !bundle.isEmpty()
            && (list->split(QLatin1Char('\n')).contains(bundle) || list->contains(QLatin1Char('\n') + bundle + QLatin1Char('/'))
                || list->startsWith(bundle + QLatin1Char('/')));
    };
    return names(QDir::cleanPath(location)) || names(canonical);
}

QString trashItemsFolder(const platform::Places &places)
{
    if (places.desktop == platform::Desktop::Linux)
        return places.trashFolder + QStringLiteral("/files");
    return places.trashFolder;
}

QString trashItemName()
{
    return QStringLiteral("TarnwickPro-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".app");
}

Invocation administratorInvocation(const platform::Places &places, const QString &command)
{
    if (places.desktop == platform::Desktop::MacOS)
        return { places.osascript, { QStringLiteral("-e"), administratorScript(command) } };
    return { places.pkexec, { QStringLiteral("/bin/sh"), QStringLiteral("-c"), command } };
}

AdministratorMove moveWithAdministratorRights(const platform::Places &places, const QString &location)
{
    const QString folder = trashItemsFolder(places);
    if (const auto error = platform::makeFolders(folder))
        return { AdministratorMove::Result::NoTrashFolder, error->localizedDescription() };
    const QString name = trashItemName();
    // The freedesktop Trash shows an item only with its record beside it.
    const bool recorded = places.desktop == platform::Desktop::Linux
        && !platform::makeFolders(places.trashFolder + QStringLiteral("/info"))
        && platform::writeTrashRecord(places.trashFolder, name, location);

    const Invocation run = administratorInvocation(places, moveCommand(location, folder + QLatin1Char('/') + name));
    const std::optional<QString> error = platform::runPrivileged(run.program, run.arguments);
    if (!error && !platform::itemExists(location))
        return { AdministratorMove::Result::Moved, {} };
    if (recorded)
        platform::removeTrashRecord(places.trashFolder, name);
    return { AdministratorMove::Result::NotMoved, error.value_or(QString()) };
}

} // namespace uninstall
