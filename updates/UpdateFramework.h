#pragma once

#include "updates/UpdaterDelegate.h"
#include "updates/UpdaterSetup.h"

#include <QString>
#include <functional>
#include <variant>

class QObject;

namespace updates {

class Updater;

// The update framework's one entry point. It makes the check's session, a child of parent that
// ends the check and removes what it downloaded when it is deleted, and starts it once control is
// back in the event loop; ended is called once, when the check is over, never before this returns.
using BeginUpdateCheck = QObject *(*)(const UpdaterSetup &setup, Updater &updater, UpdaterDelegate *delegate, CheckKind kind,
    QObject *parent, std::function<void()> ended);
inline constexpr char beginUpdateCheckSymbol[] = "tarnwick_begin_update_check";

// The framework's entry point, or why the library could not be used. The library stays loaded.
std::variant<BeginUpdateCheck, QString> loadUpdateFramework(const QString &library);

// Where updates are unpacked: hidden folders beside the bundle, on its file system.
inline QString unpackingPrefix(const QString &bundleName)
{
    return QLatin1Char('.') + bundleName + QStringLiteral("-update-");
}

} // namespace updates
