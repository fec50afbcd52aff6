#pragma once

#include "FakeProgram.h"
#include "platform/Places.h"

#include <QTemporaryDir>
#include <memory>

// A temporary home, bundle and temporary folder, with fakes for the service
// executable and the service manager. The bundle holds the real icon. Every
// program path points into the temporary folder except bash and chown, which are real.
class TestPlaces {
    QTemporaryDir m_root; // first, so it is removed after the fakes have opened their gates

public:
    TestPlaces();
    static platform::Desktop testedDesktop(); // macOS unless the test is registered for Linux

    platform::Places places;
    std::unique_ptr<FakeProgram> service; // Contents/Resources/TarnwickPro
    // launchctl or systemctl, whichever the places' variant asks; answers "not loaded"
    // for every label until told otherwise.
    std::unique_ptr<FakeProgram> serviceManager;

    // Behaviours for the service manager, in its own words: nothing loaded under any
    // label; or running (and set to start at login) under one label, nothing under the others.
    QString notLoaded() const;
    QString runningUnder(const QString &label) const;

    // The places of a test folder, for a configurator started in another process over the same fakes.
    static platform::Places placesIn(const QString &root);

    QString configPath() const; // places.configFile()
    void writeConfig(const QByteArray &bytes) const;
    QString root() const { return m_root.path(); }
};
