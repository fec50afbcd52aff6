#include "core/AppRemoval.h"

#include "core/Quoting.h"
#include "platform/Files.h"
#include "platform/Identifiers.h"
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

InstalledAlongside installedAlongside(const platform::Places &places, const QString &location)
{
    if (places.desktop != platform::Desktop::Linux)
        return {};
    const QFileInfo bundle(location);
    const QDir folder = bundle.dir();
    QDir prefix = folder;
    if (folder.dirName() != identifiers::launcherName() || !prefix.cdUp()
        || QFileInfo(prefix.path()).fileName() != QLatin1String("lib") || !prefix.cdUp())
        return {};
    // The launcher is the install's mark: a link that leads to this bundle's executable.
    const QFileInfo launcher(prefix.filePath(QStringLiteral("bin/") + identifiers::launcherName()));
    const QString executable
        = QFileInfo(location + QStringLiteral("/Contents/MacOS/") + identifiers::executableName()).canonicalFilePath();
    if (!launcher.isSymLink() || executable.isEmpty() || launcher.canonicalFilePath() != executable)
        return {};

    const QString id = identifiers::bundleIdentifier();
    QStringList candidates { launcher.filePath(), prefix.filePath(QStringLiteral("share/applications/%1.desktop").arg(id)) };
    for (const QString &size : identifiers::hicolorSizes())
        candidates.append(prefix.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size, id)));
    candidates.append(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id)));
    InstalledAlongside installed;
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isSymLink() || QFileInfo(candidate).isFile())
            installed.files.append(candidate);
    installed.bundleFolder = folder.path();
    return installed;
}

void removeInstalledAlongside(const InstalledAlongside &installed)
{
    for (const QString &file : installed.files)
        platform::removeFile(file);
    if (!installed.isEmpty())
        QDir().rmdir(installed.bundleFolder); // only when empty
}

std::optional<QString> missingPromptText(const platform::Places &places)
{
    if (places.desktop == platform::Desktop::Linux) {
        if (QFileInfo(places.pkexec).isExecutable())
            return std::nullopt;
        return QStringLiteral("Service removed. Administrator rights cannot be asked for because pkexec is not installed. "
                              "Install the package pkexec (policykit-1 on older systems), then click Uninstall.");
    }
    if (QFileInfo(places.osascript).isExecutable())
        return std::nullopt;
    return QStringLiteral("Service removed. Administrator rights cannot be asked for because osascript is missing.");
}

QString administratorCommand(
    const platform::Places &places, const QString &location, const QString &to, const InstalledAlongside &installed)
{
    QString command = moveCommand(location, to) + QStringLiteral(" && ") + handOverCommand(places.chown, places.uid, to);
    if (!installed.isEmpty())
        command += QStringLiteral(" && ") + removeCommand(installed.files, installed.bundleFolder);
    return command;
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
        && platform::succeeded(platform::makeFolders(places.trashFolder + QStringLiteral("/info")))
        && platform::writeTrashRecord(places.trashFolder, name, location);

    const Invocation run = administratorInvocation(
        places, administratorCommand(places, location, folder + QLatin1Char('/') + name, installedAlongside(places, location)));
    const std::optional<QString> error = platform::runPrivileged(run.program, run.arguments);
    if (!error && !platform::itemExists(location))
        return { AdministratorMove::Result::Moved, {} };
    if (recorded)
        platform::removeTrashRecord(places.trashFolder, name);
    return { AdministratorMove::Result::NotMoved, error.value_or(QString()) };
}

} // namespace uninstall
