#include "daemon/Attempts.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

namespace agent {

void runAttempts(qsizetype count, int inFlight, const std::function<void(qsizetype)> &attempt)
{
    std::atomic<qsizetype> next { 0 };
    const auto work = [&] {
        for (qsizetype index = next++; index < count; index = next++)
            attempt(index);
    };
    std::vector<std::thread> threads;
    const qsizetype threadCount = std::min<qsizetype>(count, std::max(inFlight, 1));
    threads.reserve(static_cast<size_t>(threadCount));
    for (qsizetype i = 0; i < threadCount; ++i)
        threads.emplace_back(work);
    for (std::thread &thread : threads)
        thread.join();
}

void endAtOnceOnTerminationSignals()
{
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace agent
