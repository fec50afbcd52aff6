#pragma once

class QCoreApplication;

namespace platform {

// SIGTERM (the session ending, a service manager, kill) and SIGINT (Ctrl-C in a
// terminal) end the event loop as "Quit" does, so the program shuts down in order
// instead of dying in the middle of its work.
void quitOnTerminationSignals(QCoreApplication &application);

} // namespace platform
