#include "HangUpSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace relay {

namespace {

int wakeUp[2] = { -1, -1 }; // [0] written by the handler, [1] read on the main thread

void onHangUp(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wakeUp[0], &byte, 1); // all a handler may safely do
}

} // namespace

HangUpSignal::HangUpSignal(QObject *parent)
    : QObject(parent)
{
    if (wakeUp[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        [[maybe_unused]] const auto read = ::read(wakeUp[1], bytes, sizeof bytes); // several signals, one reading
        emit received();
    });
    struct sigaction action { };
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace relay
