#include "platform/Places.h"

#include <QCoreApplication>
#include <QDir>
#include <unistd.h>

namespace platform {

namespace {

Places common(Desktop desktop, const QString &bundle, const QString &home, const QString &temp, uint uid)
{
    Places places;
    places.desktop = desktop;
    places.serviceManager = desktop == Desktop::MacOS ? ServiceManager::Launchd : ServiceManager::Systemd;
    places.home = QDir::cleanPath(home);
    places.temp = QDir::cleanPath(temp);
    places.uid = uid;
    return places.withBundle(bundle);
}

// freedesktop base folders: a relative value is to be ignored like an unset one.
QString base(const QString &given, const QString &home, const QString &fallback)
{
    return QDir::isAbsolutePath(given) ? QDir::cleanPath(given) : home + QLatin1Char('/') + fallback;
}

} // namespace

Places Places::fromSystem()
{
    const QString bundle = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
#ifdef Q_OS_MACOS
    return forMacOS(bundle, QDir::homePath(), QDir::tempPath(), ::getuid());
#else
    const XdgBases bases { qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CACHE_HOME"),
        qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_STATE_HOME") };
    return forLinux(bundle, QDir::homePath(), QDir::tempPath(), ::getuid(), bases);
#endif
}

Places Places::forMacOS(const QString &bundle, const QString &home, const QString &temp, uint uid)
{
    Places places = common(Desktop::MacOS, bundle, home, temp, uid);
    const QString library = places.home + QStringLiteral("/Library");
    places.configFolder = library + QStringLiteral("/Application Support/TarnwickPro");
    places.legacyConfigFolder = library + QStringLiteral("/Application Support/Quorvane");
    places.cachesFolder = library + QStringLiteral("/Caches");
    places.savedStateFolder = library + QStringLiteral("/Saved Application State");
    places.preferencesFolder = library + QStringLiteral("/Preferences");
    places.trashFolder = places.home + QStringLiteral("/.Trash");
    places.launchAgentsFolder = library + QStringLiteral("/LaunchAgents");
    places.systemdUserFolder = places.home + QStringLiteral("/.config/systemd/user");
    return places;
}

Places Places::forLinux(const QString &bundle, const QString &home, const QString &temp, uint uid, const XdgBases &bases)
{
    Places places = common(Desktop::Linux, bundle, home, temp, uid);
    const QString config = base(bases.config, places.home, QStringLiteral(".config"));
    places.configFolder = config + QStringLiteral("/TarnwickPro");
    places.legacyConfigFolder = config + QStringLiteral("/Quorvane");
    places.oldConfigFolder = places.home + QStringLiteral("/Library/Application Support/TarnwickPro");
    places.cachesFolder = base(bases.cache, places.home, QStringLiteral(".cache"));
    places.savedStateFolder = base(bases.state, places.home, QStringLiteral(".local/state"));
    places.preferencesFolder = config; // where QSettings keeps "<organization>.conf"
    places.trashFolder = base(bases.data, places.home, QStringLiteral(".local/share")) + QStringLiteral("/Trash");
    places.launchAgentsFolder = places.home + QStringLiteral("/Library/LaunchAgents");
    places.systemdUserFolder = config + QStringLiteral("/systemd/user");
    places.packageFiles = QStringLiteral("/var/lib/dpkg/info/tarnwickpro.list");
    places.chown = QStringLiteral("/bin/chown");
    return places;
}

Places Places::withBundle(const QString &otherBundle) const
{
    Places places = *this;
    places.bundle = QDir::cleanPath(otherBundle);
    places.resources = places.bundle + QStringLiteral("/Contents/Resources");
    return places;
}

QString Places::launchAgentFile(const QString &label) const
{
    return launchAgentsFolder + QLatin1Char('/') + label + QStringLiteral(".plist");
}

QString Places::cacheFolder(const QString &domain) const
{
    return cachesFolder + QLatin1Char('/') + domain;
}

QString Places::savedStateItem(const QString &domain) const
{
    const QString suffix = desktop == Desktop::MacOS ? QStringLiteral(".savedState") : QString();
    return savedStateFolder + QLatin1Char('/') + domain + suffix;
}

QString Places::settingsFile(const QString &domain) const
{
    const QString suffix = desktop == Desktop::MacOS ? QStringLiteral(".plist") : QStringLiteral(".conf");
    return preferencesFolder + QLatin1Char('/') + domain + suffix;
}

} // namespace platform
