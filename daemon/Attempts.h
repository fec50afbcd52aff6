#pragma once

#include <QtGlobal>

#include <functional>

namespace agent {

// Runs attempt(0) ... attempt(count - 1), at most `inFlight` at a time, each on
// a thread of its own (the attempts block on the network), and returns when all
// have ended. An attempt may run on any of the threads, in any order.
void runAttempts(qsizetype count, int inFlight, const std::function<void(qsizetype)> &attempt);

} // namespace agent

namespace agent {

// For jobs that only look at the network and leave nothing behind: SIGTERM and
// SIGINT end the process at once, whatever a blocked attempt is waiting for.
void endAtOnceOnTerminationSignals();

} // namespace agent
