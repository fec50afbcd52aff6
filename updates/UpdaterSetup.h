#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {
struct Places;
}

namespace updates {

// What the updater needs to know: the build's feed and key, the running
// version, where the bundle, its update framework and the settings are, and
// how to restart.
struct UpdaterSetup {
    QUrl feed; // the release feed; HTTPS; empty in a build made without one
    QByteArray publicKey; // raw 32-byte Ed25519 key that release archives are signed with
    QString version; // the running version
    QString bundle; // the bundle folder to replace
    QString executable; // the program's file name inside Contents/MacOS
    QString settingsFile; // holds the automatic-check flag
    QString downloads; // folder for downloaded archives
    QString framework; // the update framework's library, loaded by the first check that needs it
    qint64 maximumSize = 0; // the largest update in bytes, announced, downloaded or unpacked (0: none)
    int transferTimeout = 30 * 1000; // milliseconds a transfer may go without any data moving
    QList<QByteArray> extraAuthorities; // PEM certificates trusted beside the system's (only tests add any)
    // Starts the bundle's program and quits this one; false when it could not be started.
    std::function<bool(const QString &bundle)> restart;

    // The build's settings and the places of this system.
    static UpdaterSetup fromBuild(const platform::Places &places);
};

} // namespace updates
