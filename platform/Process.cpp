#include "platform/Process.h"

#include "platform/Text.h"

#include <QCoreApplication>
#include <QFile>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform {

namespace {

enum class Lifetime { EndedAtQuit, OutlivesQuit };

// The process groups to end at quit. Plain atomics, because the interrupt
// handler reads them and may take no lock.
std::array<std::atomic<pid_t>, 64> groups {};
std::mutex registry; // serialises start + register against endChildProcesses
bool quitting = false;

void killGroups()
{
    for (std::atomic<pid_t> &group : groups) {
        const pid_t leader = group.load();
        if (leader > 0)
            ::kill(-leader, SIGKILL);
    }
}

// A child that is spawned but not yet in `groups` is out of the handler's reach, so a signal
// that comes during a start is left to that start, which ends the process once it has registered
// its child.
std::atomic<int> startsUnderWay = 0;
std::atomic<int> signalDuringStart = 0;

void endProcess(int signal)
{
    killGroups();
    // SA_RESETHAND put the default action back; it ends the process.
    ::raise(signal);
}

extern "C" void endOnSignal(int signal)
{
    signalDuringStart.store(signal);
    if (startsUnderWay.load() == 0)
        endProcess(signal);
}

// Marks a start under way for its whole length, and ends the process at its end when a signal
// came meanwhile. The order (the signal noted before the count is read, the count lowered before
// the signal is read) leaves no gap in which both sides leave the ending to the other.
struct StartUnderWay {
    StartUnderWay() { startsUnderWay.fetch_add(1); }
    ~StartUnderWay()
    {
        startsUnderWay.fetch_sub(1);
        if (const int signal = signalDuringStart.load())
            endProcess(signal);
    }
    StartUnderWay(const StartUnderWay &) = delete;
    StartUnderWay &operator=(const StartUnderWay &) = delete;
};

// Children sit in their own process groups, out of reach of a terminal's
// interrupt, so the application ends them itself before it goes.
void handleInterrupts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
            struct sigaction current { };
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue; // someone chose otherwise (nohup, a test runner): leave it
            struct sigaction action { };
            action.sa_handler = endOnSignal;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    });
}

void handleQuit()
{
    static std::atomic<bool> connected = false;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || connected.exchange(true))
        return;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, endChildProcesses);
}

std::optional<int> claimSlot(pid_t leader)
{
    for (std::size_t slot = 0; slot < groups.size(); ++slot) {
        pid_t free = 0;
        if (groups[slot].compare_exchange_strong(free, leader))
            return int(slot);
    }
    return std::nullopt;
}

Failure posixError(int code)
{
    return Failure { QStringLiteral("POSIX"), code, QString::fromLocal8Bit(std::strerror(code)) };
}

// Keeps the pipe clear of 0-2, so that joining it onto stdout and stderr never
// meets an inherited descriptor of the same number.
int aboveStandardStreams(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

struct Pipe {
    int read = -1;
    int write = -1;
};

std::optional<Pipe> outputPipe()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    for (const int fd : fds)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    Pipe pipe { aboveStandardStreams(fds[0]), aboveStandardStreams(fds[1]) };
    if (pipe.read < 0 || pipe.write < 0) {
        ::close(pipe.read);
        ::close(pipe.write);
        return std::nullopt;
    }
    return pipe;
}

struct Child {
    pid_t pid = 0;
    std::optional<int> slot;
};

int spawn(const QString &program, const QStringList &arguments, const Pipe &pipe, Lifetime lifetime, pid_t &pid)
{
    std::vector<QByteArray> words { QFile::encodeName(program) };
    for (const QString &argument : arguments)
        words.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe.write, STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (lifetime == Lifetime::EndedAtQuit) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    } else {
        flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&attributes, flags);

    const int failure = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failure;
}

std::variant<Child, Failure> start(const QString &program, const QStringList &arguments, const Pipe &pipe, Lifetime lifetime)
{
    const std::lock_guard lock(registry);
    const StartUnderWay underWay;
    if (lifetime == Lifetime::EndedAtQuit && quitting)
        return Failure { QStringLiteral("POSIX"), ECANCELED, QStringLiteral("The application is quitting.") };
    Child child;
    if (const int failure = spawn(program, arguments, pipe, lifetime, child.pid))
        return posixError(failure);
    if (lifetime == Lifetime::EndedAtQuit) {
        child.slot = claimSlot(child.pid);
        if (!child.slot) { // more children than anyone expects: refuse rather than lose track
            ::kill(-child.pid, SIGKILL);
            ::waitpid(child.pid, nullptr, 0);
            return posixError(EAGAIN);
        }
    }
    return child;
}

QByteArray readToEnd(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            bytes.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            return bytes;
    }
}

// Waits for the exit without reaping first: while the child is unreaped its
// group id cannot be reused, so ending the group at quit never hits a stranger.
int waitForExit(const Child &child)
{
    siginfo_t info {};
    while (::waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) { }
    if (child.slot)
        groups[std::size_t(*child.slot)].store(0);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::variant<ProcessOutput, Failure> run(const QString &program, const QStringList &arguments, Lifetime lifetime)
{
    handleInterrupts();
    handleQuit();
    const std::optional<Pipe> pipe = outputPipe();
    if (!pipe)
        return posixError(errno);
    const auto started = start(program, arguments, *pipe, lifetime);
    ::close(pipe->write); // the child holds the only writing end now
    if (const auto *error = std::get_if<Failure>(&started)) {
        ::close(pipe->read);
        return *error;
    }
    const QByteArray bytes = readToEnd(pipe->read);
    ::close(pipe->read);

    ProcessOutput result;
    result.status = waitForExit(std::get<Child>(started));
    result.output = decodeUtf8(bytes);
    return result;
}

} // namespace

std::variant<ProcessOutput, Failure> runProcess(const QString &program, const QStringList &arguments)
{
    return run(program, arguments, Lifetime::EndedAtQuit);
}

std::variant<ProcessOutput, Failure> runProcessOutlivingQuit(const QString &program, const QStringList &arguments)
{
    return run(program, arguments, Lifetime::OutlivesQuit);
}

bool childProcessesEnded()
{
    const std::lock_guard lock(registry);
    return quitting;
}

void endChildProcesses()
{
    const std::lock_guard lock(registry);
    quitting = true;
    killGroups();
}

} // namespace platform
