#include "platform/TerminationSignals.h"

#include "platform/SignalNotifier.h"
#include <QCoreApplication>
#include <csignal>
#include <utility>

namespace platform {

void quitOnTerminationSignals(QCoreApplication &application)
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    auto *notifier = new SignalNotifier({ SIGTERM, SIGINT }, &application);
    QObject::connect(notifier, &SignalNotifier::received, &application, &QCoreApplication::quit);
}

} // namespace platform
