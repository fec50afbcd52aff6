#pragma once

#include <QString>

namespace platform {

// Every folder the program reaches and every program it runs comes from here:
// main() builds it from the OS, tests from a temporary folder with fake programs.
struct Places {
    QString home;      // the user's home folder
    QString bundle;    // .../TarnwickPro.app, standardised
    QString resources; // bundle + "/Contents/Resources"
    QString temp;      // the user's temporary folder
    QString launchctl = QStringLiteral("/bin/launchctl");
    QString bash = QStringLiteral("/bin/bash");
    QString osascript = QStringLiteral("/usr/bin/osascript");
    uint uid = 0;

    // The running executable is <bundle>/Contents/MacOS/<name>, as on macOS.
    static Places fromSystem();
    // A bundle at an explicit location, the rest as given.
    static Places forBundle(const QString &bundle, const QString &home, const QString &temp, uint uid);

    QString resource(const QString &name) const { return resources + QLatin1Char('/') + name; }
    QString inHome(const QString &relative) const { return home + QLatin1Char('/') + relative; }
};

} // namespace platform
