#pragma once

#include "platform/Places.h"
#include "platform/Process.h"

#include <QString>
#include <optional>

namespace platform {

// What the service manager knows of the service under one label.
enum class ServiceState {
    NotLoaded, // not known, or known only as a definition that is not started
    Running, // loaded and its process runs
    LoadedNotRunning, // loaded, starting, restarting or stopping
    Unavailable, // the service manager could not be asked, or said something unexpected
    Failed, // systemd only: it ended in failure (a bad exit, a crash) and is not restarted
};

struct LabelStatus {
    ServiceState state = ServiceState::Unavailable;
    // launchd: its definition file exists. systemd: the unit is enabled, or, when the
    // manager cannot be asked, the link that enabling makes is there.
    bool startsAtLogin = false;
};

// The definition file of a label: the launch agent's property list or the systemd user unit.
QString serviceDefinitionFile(const Places &places, const QString &label);

// Asks the places' service manager about one label and looks for its definition file.
// Blocks on the service manager; touches nothing else.
LabelStatus askServiceManager(const Places &places, const QString &label);

// Whether the service under the label starts at login, as the user last chose:
// under systemd the unit is enabled; under launchd its definition file exists and
// `launchctl print-disabled` does not name it disabled. No when it cannot be told.
// Blocks on the service manager.
bool serviceEnabled(const Places &places, const QString &label);

// How each service manager's answer reads; the answer is nothing when it could not be run.
LabelStatus readLaunchctlPrint(const std::optional<ProcessOutput> &answer, bool definitionExists);
LabelStatus readSystemctlShow(const std::optional<ProcessOutput> &answer, bool definitionExists, bool wantedAtLogin);
// Whether `launchctl print-disabled` names the label disabled ("=> disabled", or
// "=> true" before macOS 13); nothing when the answer cannot be read.
std::optional<bool> readLaunchctlDisabled(const std::optional<ProcessOutput> &answer, const QString &label);

// The link in default.target.wants/ that enabling a unit makes, and that starts it at login.
QString loginWantsLink(const Places &places, const QString &label);

} // namespace platform
