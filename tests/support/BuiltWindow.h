#pragma once

#include "FakeService.h"
#include "TestPlaces.h"
#include "WindowParts.h"

#include <functional>
#include <memory>

class QPushButton;

// What the status line says about a save.
inline const QString checking = QStringLiteral("Checking radio identities before saving\u2026");
inline const QString saved = QStringLiteral("Saved. Previous configuration backed up; running service reloads automatically.");
inline const QString notSaved = QStringLiteral("Not saved; existing configuration unchanged.");

// A real controller over a temporary home and the fake service, built without the
// launch's timers: nothing runs but what the test starts.
struct BuiltWindow {
    TestPlaces test;
    FakeService service { *test.service };
    std::unique_ptr<Configurator> delegate;

    explicit BuiltWindow(const QByteArray &config); // null: no configuration file

    Configurator &open();
    QPushButton *button(const QString &title) const;
    QStringList radioNames() const;

    // Runs what starts a save (by default Save itself) and waits until exactly one has come back and been shown.
    bool saveAndWait(const std::function<void()> &start = {}) const;
};
