#pragma once

#include "platform/Places.h"
#include "platform/ServiceManager.h"

#include <QList>
#include <QString>

namespace service {

struct ServiceStatus {
    enum class Colour { Green, Orange, Red, Secondary };
    bool running = false;
    bool loaded = false;
    bool unavailable = false;
    bool failed = false;
    bool startup = false;
    QString stateText;
    QString stateToolTip; // where to read more, when there is something to read
    QString startupText;
    Colour colour = Colour::Secondary;
};

// The three labels, always all of them and in this order.
QStringList probedLabels();

// Turns what the service manager knows of each label and the login-startup finding
// into the texts shown.
ServiceStatus classify(const QList<platform::ServiceState> &states, bool startup);

// Asks the service manager about every label and looks for their definition files.
// Blocks; touches nothing but the file system and child processes.
ServiceStatus checkService(const platform::Places &places);

} // namespace service
