#pragma once

#include <QString>

namespace platform {

enum class Desktop { MacOS, Linux };
enum class ServiceManager { Launchd, Systemd };

// The freedesktop base folders; an empty one means its default under the home folder.
struct XdgBases {
    QString config; // $XDG_CONFIG_HOME, default ~/.config
    QString cache; // $XDG_CACHE_HOME, default ~/.cache
    QString data; // $XDG_DATA_HOME, default ~/.local/share
    QString state; // $XDG_STATE_HOME, default ~/.local/state
};

// Every folder the program reaches and every program it runs comes from here:
// main() builds it from the OS, tests from a temporary folder with fake programs.
// The desktop and the service manager are decided once, when it is built.
struct Places {
    Desktop desktop = Desktop::MacOS;
    ServiceManager serviceManager = ServiceManager::Launchd;

    QString home; // the user's home folder
    QString bundle; // .../TarnwickPro.app, standardised
    QString resources; // bundle + "/Contents/Resources"
    QString temp; // the user's temporary folder
    uint uid = 0;

    QString configFolder; // holds config.json, service-action.log and the installed service executable
    QString legacyConfigFolder; // the earlier product's (Quorvane), beside configFolder
    QString oldConfigFolder; // Linux only: where earlier builds kept configFolder; empty on macOS
    QString cachesFolder; // parent of the per-identifier caches
    QString savedStateFolder; // parent of the per-identifier saved window state
    QString preferencesFolder; // parent of the per-identifier settings files
    QString trashFolder; // the user's Trash
    QString launchAgentsFolder; // launchd per-user agents
    QString systemdUserFolder; // systemd per-user units
    QString packageFiles; // Linux only: dpkg's list of what the package installed; empty on macOS

    QString launchctl = QStringLiteral("/bin/launchctl");
    QString systemctl = QStringLiteral("/usr/bin/systemctl");
    QString bash = QStringLiteral("/bin/bash");
    QString osascript = QStringLiteral("/usr/bin/osascript");
    QString pkexec = QStringLiteral("/usr/bin/pkexec");
    QString chown = QStringLiteral("/usr/sbin/chown"); // /bin/chown on Linux

    // The running executable is <bundle>/Contents/MacOS/<name> on every OS; the variant is this OS's.
    static Places fromSystem();
    static Places forMacOS(const QString &bundle, const QString &home, const QString &temp, uint uid);
    static Places forLinux(const QString &bundle, const QString &home, const QString &temp, uint uid, const XdgBases &bases = {});
    // The macOS variant, as the code was first written against.
    static Places forBundle(const QString &bundle, const QString &home, const QString &temp, uint uid)
    {
        return forMacOS(bundle, home, temp, uid);
    }
    // The same places for a bundle somewhere else.
    Places withBundle(const QString &otherBundle) const;

    QString resource(const QString &name) const { return resources + QLatin1Char('/') + name; }
    QString inHome(const QString &relative) const { return home + QLatin1Char('/') + relative; }
    QString inConfigFolder(const QString &name) const { return configFolder + QLatin1Char('/') + name; }
    QString configFile() const { return inConfigFolder(QStringLiteral("config.json")); }
    QString serviceActionLog() const { return inConfigFolder(QStringLiteral("service-action.log")); }
    QString installedServiceExecutable() const { return inConfigFolder(QStringLiteral("TarnwickPro")); }
    QString launchAgentFile(const QString &label) const;
    QString systemdUnitFile(const QString &unit) const { return systemdUserFolder + QLatin1Char('/') + unit; }

    // The items kept for one identifier domain (the bundle identifier as written or in lower case).
    QString cacheFolder(const QString &domain) const;
    QString savedStateItem(const QString &domain) const;
    QString settingsFile(const QString &domain) const;
};

} // namespace platform
