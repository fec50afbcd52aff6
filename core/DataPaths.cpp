#include "core/DataPaths.h"

#include "platform/Identifiers.h"
#include "platform/Removal.h"

#include <QDir>

namespace uninstall {

namespace {

QString shownPath(const platform::Places &places, const QString &path)
{
    const QString relative = QDir(places.home).relativeFilePath(path);
    // A folder outside the home folder (a base folder set elsewhere) is named in full.
    return relative.startsWith(QStringLiteral("../")) ? path : relative;
}

} // namespace

QStringList settingsDomains()
{
    const QString identifier = identifiers::bundleIdentifier();
    return { identifier, identifier.toLower() };
}

QList<DataPath> dataPaths(const platform::Places &places)
{
    const QStringList domains = settingsDomains();
    const QStringList paths { places.configFolder, places.legacyConfigFolder, places.cacheFolder(domains[0]),
        places.cacheFolder(domains[1]), places.savedStateItem(domains[0]), places.savedStateItem(domains[1]),
        places.settingsFile(domains[0]), places.settingsFile(domains[1]) };
    QList<DataPath> result;
    for (const QString &path : paths)
        result.append({ shownPath(places, path), path });
    return result;
}

QStringList removeData(const QList<DataPath> &paths)
{
    QStringList failures;
    for (const DataPath &item : paths)
        if (platform::itemExists(item.path) && !platform::removeItem(item.path))
            failures.append(item.shown);
    return failures;
}

} // namespace uninstall
