#include "core/AppRemoval.h"

#include "core/Quoting.h"
#include "platform/Files.h"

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

} // namespace uninstall
