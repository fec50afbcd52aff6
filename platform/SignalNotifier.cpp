#include "platform/SignalNotifier.h"

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> writers[NSIG]; // by signal number: where its handler writes; 0 for none

void onSignal(int number)
{
    const char byte = 1;
    if (const int writer = writers[number].load()) [[maybe_unused]]
        const auto written = ::write(writer, &byte, 1);
}

} // namespace

SignalNotifier::SignalNotifier(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_wakeUp) != 0)
        return;
    auto *notifier = new QSocketNotifier(m_wakeUp[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        [[maybe_unused]] const auto read = ::read(m_wakeUp[1], bytes, sizeof bytes);
        emit received();
    });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : signalNumbers) {
        writers[number].store(m_wakeUp[0]);
        ::sigaction(number, &action, nullptr);
    }
}

SignalNotifier::~SignalNotifier()
{
    // The handlers stay installed: a signal that comes later finds no writer and is dropped.
    for (std::atomic<int> &writer : writers) {
        int mine = m_wakeUp[0];
        writer.compare_exchange_strong(mine, 0);
    }
    for (const int fd : m_wakeUp)
        if (fd >= 0)
            ::close(fd);
}

} // namespace platform
