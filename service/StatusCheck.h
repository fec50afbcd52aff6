#pragma once

#include "platform/Places.h"
#include "platform/Process.h"

#include <QList>
#include <QString>
#include <optional>

namespace service {

// What the service manager said for one label; nothing when it could not be run.
struct LabelAnswer {
    std::optional<platform::ProcessOutput> print;
};

struct ServiceStatus {
    enum class Colour { Green, Orange, Secondary };
    bool running = false;
    bool loaded = false;
    bool unavailable = false;
    bool startup = false;
    QString stateText;
    QString startupText;
    Colour colour = Colour::Secondary;
};

// The three labels, always all of them and in this order.
QStringList probedLabels();

// Turns the answers (one per label) and the login-startup finding into the texts shown.
ServiceStatus classify(const QList<LabelAnswer> &answers, bool startup);

// Asks the service manager about every label and looks for their launch agent
// property lists. Blocks; touches nothing but the file system and child processes.
ServiceStatus checkService(const platform::Places &places);

} // namespace service
