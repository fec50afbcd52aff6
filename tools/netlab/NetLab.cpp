#include "NetLab.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace {

const QString kNamespaceFolder = QStringLiteral("/var/run/netns");
const QString kPrefix = QStringLiteral("twlab-");

bool run(const QStringList &command, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        *error = command.join(u' ') + QStringLiteral(": did not finish");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = command.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

// Namespaces left by a run that crashed: their owner is gone.
void removeStale()
{
    const QStringList names = QDir(kNamespaceFolder).entryList({ kPrefix + u'*' }, QDir::Files | QDir::System);
    for (const QString &name : names) {
        const QString pid = name.mid(kPrefix.size()).section(u'-', 0, 0);
        bool ok = false;
        const int owner = pid.toInt(&ok);
        if (ok && ::kill(owner, 0) != 0) {
            QString ignored;
            run({ QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("delete"), name }, &ignored);
        }
    }
}

} // namespace

std::unique_ptr<NetLab> NetLab::create(const QStringList &roles, QString *error)
{
    if (::geteuid() != 0) {
        *error = QStringLiteral("network namespaces need root");
        return nullptr;
    }
    removeStale();
    static int serial = 0;
    std::unique_ptr<NetLab> lab(new NetLab);
    lab->m_prefix = kPrefix + QString::number(QCoreApplication::applicationPid()) + u'-' + QString::number(++serial) + u'-';
    for (const QString &role : roles) {
        if (!run({ QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), lab->name(role) }, error))
            return nullptr; // the destructor removes the ones made so far
        lab->m_roles << role;
        if (!lab->ip(role, { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up") }, error))
            return nullptr;
    }
    return lab;
}

NetLab::~NetLab()
{
    for (const QString &role : std::as_const(m_roles)) {
        QString ignored;
        run({ QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("delete"), name(role) }, &ignored);
    }
}

QString NetLab::name(const QString &role) const
{
    return m_prefix + role;
}

bool NetLab::ip(const QString &role, const QStringList &args, QString *error) const
{
    QStringList command { QStringLiteral("ip") };
    if (!role.isEmpty())
        command << QStringLiteral("-n") << name(role);
    return run(command + args, error);
}

bool NetLab::exec(const QString &role, const QStringList &command, QString *error) const
{
    return run(execPrefix(role) + command, error);
}

QStringList NetLab::execPrefix(const QString &role) const
{
    return { QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), name(role) };
}

bool NetLab::inside(const QString &role, const std::function<void()> &work) const
{
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(QFile::encodeName(kNamespaceFolder + u'/' + name(role)).constData(), O_RDONLY | O_CLOEXEC);
    const bool entered = home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (entered) {
        work();
        if (::setns(home, CLONE_NEWNET) != 0)
            qFatal("cannot return to this thread's own network namespace");
    }
    if (home >= 0)
        ::close(home);
    if (target >= 0)
        ::close(target);
    return entered;
}
