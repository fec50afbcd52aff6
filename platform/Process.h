#pragma once

#include "platform/Error.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace platform {

struct ProcessOutput {
    int status = 0;  // exit status; a process ended by a signal counts as failed
    QString output;  // stdout and stderr joined, decoded as UTF-8 with U+FFFD for invalid bytes
};

// Starts the program directly (no shell), inherits environment and working
// folder, reads the joined output to its end and then waits for the exit.
// Blocks the calling thread; the error is the start error.
std::variant<ProcessOutput, Error> runProcess(const QString &program, const QStringList &arguments);

} // namespace platform
