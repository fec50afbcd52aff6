#include "platform/Background.h"

#include "platform/Process.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <limits>

namespace platform {

namespace {

// How long quitting waits for work whose children have been ended; work stuck
// elsewhere is left to end with the process.
constexpr int quitWaitMs = 500;

} // namespace

QThreadPool &backgroundThreads()
{
    // Never destroyed: a pool's destructor waits for its work without a bound.
    static QThreadPool *const threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(std::numeric_limits<int>::max());
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, endBackgroundWork);
        return pool;
    }();
    return *threads;
}

void endBackgroundWork()
{
    endChildProcesses();
    backgroundThreads().waitForDone(quitWaitMs);
}

} // namespace platform
