#pragma once

#include "platform/Failure.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace platform {

struct ProcessOutput {
    int status = 0; // exit status; a process ended by a signal counts as failed
    QString output; // stdout and stderr joined, decoded as UTF-8 with U+FFFD for invalid bytes
};

// Starts the program directly (no shell), inherits environment, working folder
// and standard input, reads the joined output to its end (also what a
// grandchild still writes after the child has exited) and then waits for the
// exit. Blocks the calling thread; the error is the start error.
//
// The child runs in a process group of its own that is ended, with whatever it
// started, when the application quits or is interrupted; after that no new
// child is started.
std::variant<ProcessOutput, Failure> runProcess(const QString &program, const QStringList &arguments);

// The same for a job that must never be cut off halfway (a commit that replaces
// a file): it is not ended at quit, and runs in a session of its own, so a
// hang-up or interrupt meant for the application does not reach it.
std::variant<ProcessOutput, Failure> runProcessOutlivingQuit(const QString &program, const QStringList &arguments);

// Ends every running child of runProcess with its process group and refuses
// new ones from then on. Runs by itself when the application quits; safe to
// call more than once.
void endChildProcesses();

// Whether endChildProcesses has run: children started another way end themselves then.
bool childProcessesEnded();

} // namespace platform
