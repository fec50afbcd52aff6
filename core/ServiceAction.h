#pragma once

#include "platform/Places.h"

#include <QString>
#include <optional>

namespace service {

// What one run of the service action script came to.
struct ActionOutcome {
    bool success = false;
    QString action;
    QString message; // the script's output on success, the failure message otherwise
};

// Runs "bash ManageService.command ACTION" from the bundle's resources and waits
// for it. Blocks; touches nothing but the child process.
ActionOutcome runServiceAction(const platform::Places &places, const QString &action);

// The status line's text after an outcome; nothing where the uninstaller goes on.
std::optional<QString> actionStatusText(const ActionOutcome &outcome);

// Keeps the failure message of the last failed action, replacing the earlier one.
// A failure to write is ignored: the status line already points the user to the file.
void recordFailure(const QString &logFile, const QString &message);

} // namespace service
