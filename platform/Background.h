#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace platform {

// Every step gets a thread of its own at once: none waits behind another, so a
// hung service manager cannot hold up a save. Not Qt's global pool, whose size
// is the number of CPUs.
QThreadPool &backgroundThreads();

// Runs work on a thread of its own and hands its one result to done on the
// thread of context (the main thread for the controller). The work sees only
// the values it captured; when context is gone by then, done is not called.
// At quit the children the work runs are ended (see runProcess), so the work
// returns soon and holds up nothing.
template <typename Work, typename Done> void runInBackground(QObject *context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->future().result());
    });
    watcher->setFuture(QtConcurrent::run(&backgroundThreads(), std::move(work)));
}

// Lets a large value go on a background thread: freeing many thousand pieces of one takes the
// main thread longer than a frame.
template <typename Value> void releaseInBackground(Value value)
{
    (void)QtConcurrent::run(&backgroundThreads(), [value = std::move(value)]() mutable { value = Value(); });
}

// Ends the children of running work and gives the work a moment to return.
// Runs by itself when the application quits.
void endBackgroundWork();

} // namespace platform
