// The service button's road on Linux against a real systemd user manager, started
// for the test: the real action script, the real systemctl and the real service
// executable. The test program and the manager share a private mount namespace that
// shows the sign of a booted systemd, so systemctl talks to the manager and never
// edits unit files offline. The manager runs in a network namespace of its own, where
// the service can do nothing to the machine's network, and in a cgroup of its own.
#include "FixtureData.h"
#include "Modal.h"
#include "NetLab.h"
#include "WindowParts.h"
#include "gui/style/Styles.h"
#include "gui/widgets/ServiceButton.h"
#include "platform/Identifiers.h"
#include "platform/ServiceManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString systemdProgram = QStringLiteral("/usr/lib/systemd/systemd");
const QString label = identifiers::serviceLabel();
const QString unit = label + QStringLiteral(".service");

// Why this program could not be given its own view of /run; empty when it was.
QString privateRunRefused;

// Done first in main(), while the program is one thread: every thread and child after
// it shares the view. systemd runs a user manager, and systemctl asks one, only on a
// system it booted, known by /run/systemd/system.
QString makePrivateRun()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to start a user manager of its own");
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("cannot make a mount namespace: ") + QString::fromLocal8Bit(strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        return QStringLiteral("cannot mount a private /run: ") + QString::fromLocal8Bit(strerror(errno));
    if (!QDir().mkpath(QStringLiteral("/run/systemd/system")))
        return QStringLiteral("cannot make /run/systemd/system");
    return {};
}

struct Said {
    int status = -1;
    QString output;
};

Said systemctl(const QStringList &arguments)
{
    QProcess ask;
    ask.setProcessChannelMode(QProcess::MergedChannels);
    ask.start(QStringLiteral("systemctl"), QStringList { QStringLiteral("--user") } + arguments);
    if (!ask.waitForFinished(20000) || ask.exitStatus() != QProcess::NormalExit)
        return {};
    return { ask.exitCode(), QString::fromUtf8(ask.readAll()).trimmed() };
}

QString unitProperty(const QString &name)
{
    return systemctl({ QStringLiteral("show"), QStringLiteral("--value"), QStringLiteral("--property=") + name, unit }).output;
}

// The command line of the service's running process, as the kernel holds it.
QStringList runningCommandLine()
{
    const QString pid = unitProperty(QStringLiteral("MainPID"));
    if (pid.isEmpty() || pid == QLatin1String("0"))
        return {};
    QStringList arguments = QString::fromUtf8(readFile(QStringLiteral("/proc/%1/cmdline").arg(pid))).split(QChar(0));
    if (!arguments.isEmpty())
        arguments.removeLast(); // each ends with a NUL
    return arguments;
}

bool runningAsEnabled(const platform::Places &places)
{
    return unitProperty(QStringLiteral("ActiveState")) == QLatin1String("active")
        && unitProperty(QStringLiteral("SubState")) == QLatin1String("running")
        && runningCommandLine()
        == QStringList { places.installedServiceExecutable(), QStringLiteral("--config"), places.configFile() };
}

// The cgroup hierarchies systemd keeps its units in: the unified one, or on a hybrid
// system the named "systemd" one beside it.
QStringList cgroupHierarchies()
{
    if (QFileInfo::exists(QStringLiteral("/sys/fs/cgroup/cgroup.controllers")))
        return { QStringLiteral("/sys/fs/cgroup") };
    QStringList found;
    for (const QString &each : { QStringLiteral("/sys/fs/cgroup/systemd"), QStringLiteral("/sys/fs/cgroup/unified") })
        if (QFileInfo::exists(each + QStringLiteral("/cgroup.procs")))
            found << each;
    return found;
}

} // namespace

class UserManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void enableDisableRemove();
    void updateLeavesAStoppedServiceStopped();
    void aServiceThatKeepsFailingShowsFailed();
    void anotherConfigHomeThanTheManagers();

private:
    platform::Places placesFor(const QString &configHome = {}) const;
    void enable(Configurator &delegate, const platform::Places &places) const;

    QTemporaryDir m_root;
    QString m_home;
    std::unique_ptr<NetLab> m_lab;
    QStringList m_cgroups;
    QProcess m_manager;
};

void UserManagerTest::initTestCase()
{
    if (!privateRunRefused.isEmpty())
        QSKIP(qPrintable(privateRunRefused));
    if (!QFileInfo(systemdProgram).isExecutable() || QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("nsenter")).isEmpty())
        QSKIP("needs systemd and nsenter to start a user manager of its own");
    QString error;
    m_lab = NetLab::create({ QStringLiteral("manager") }, &error);
    QVERIFY2(m_lab, qPrintable(error));
    const QStringList hierarchies = cgroupHierarchies();
    QVERIFY2(!hierarchies.isEmpty(), "no cgroup hierarchy for systemd");
    for (const QString &hierarchy : hierarchies) {
        m_cgroups << hierarchy + QStringLiteral("/tarnwick-user-manager-%1").arg(QCoreApplication::applicationPid());
        QVERIFY2(QDir().mkpath(m_cgroups.last()), qPrintable(m_cgroups.last()));
    }

    m_home = m_root.path() + QStringLiteral("/home of Jo's \"box\"");
    const QString runtime = m_root.path() + QStringLiteral("/run");
    QVERIFY(QDir().mkpath(m_home));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // This process and everything it starts talk to that manager only.
    qputenv("HOME", m_home.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    // nsenter, not "ip netns exec": that mounts a /sys of its own, and the manager, which
    // finds its cgroup under /sys, exits.
    m_manager.setProcessChannelMode(QProcess::ForwardedChannels);
    m_manager.start(QStringLiteral("sh"),
        QStringList { QStringLiteral("-c"),
            QStringLiteral("net=$1; shift; for group; do echo $$ >\"$group/cgroup.procs\" || exit 1; done\n"
                           "exec nsenter --net=\"$net\" %1 --user")
                .arg(systemdProgram),
            QStringLiteral("sh"), QStringLiteral("/run/netns/") + m_lab->name(QStringLiteral("manager")) }
            + m_cgroups);
    QVERIFY(m_manager.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(runtime + QStringLiteral("/systemd/private")) || m_manager.state() == QProcess::NotRunning, 20000);
    QVERIFY2(m_manager.state() == QProcess::Running, "the user manager exited");
    QTRY_COMPARE_WITH_TIMEOUT(systemctl({ QStringLiteral("show-environment") }).status, 0, 20000);
}

void UserManagerTest::cleanupTestCase()
{
    if (m_manager.state() != QProcess::NotRunning) {
        m_manager.terminate(); // the manager stops its units and exits
        if (!m_manager.waitForFinished(20000))
            m_manager.kill();
        m_manager.waitForFinished(20000);
    }
    // The manager leaves its own groups (init.scope, …) inside: the deepest go first.
    for (const QString &group : std::as_const(m_cgroups)) {
        QStringList inner;
        QDirIterator below(group, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (below.hasNext())
            inner << below.next();
        std::sort(inner.begin(), inner.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &each : inner + QStringList { group })
            QVERIFY2(QDir().rmdir(each), qPrintable(each));
    }
}

// Whatever a test left, the next one starts without it.
void UserManagerTest::cleanup()
{
    if (m_manager.state() != QProcess::Running)
        return;
    systemctl({ QStringLiteral("disable"), QStringLiteral("--now"), unit });
    systemctl({ QStringLiteral("reset-failed") });
    qunsetenv("XDG_CONFIG_HOME");
    QDir(m_home + QStringLiteral("/.config")).removeRecursively();
    QDir(m_root.path() + QStringLiteral("/other config")).removeRecursively();
    systemctl({ QStringLiteral("daemon-reload") });
}

platform::Places UserManagerTest::placesFor(const QString &configHome) const
{
    // Not the installed name: the uninstaller that follows a successful "remove" then leaves
    // the app and its data alone, and what the script itself removed and kept can be seen.
    const QString bundle = m_root.path() + QStringLiteral("/Apps/TarnwickPro (road test).app");
    platform::Places places = platform::Places::forLinux(bundle, m_home, m_root.path(), ::getuid(), { configHome, {}, {}, {} });
    places.systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    QDir().mkpath(places.resources);
    for (const QString &name : { QStringLiteral("ManageService.command"), QStringLiteral("TarnwickPro") }) {
        QFile::remove(places.resource(name));
        QFile::copy(QStringLiteral(TARNWICK_BUNDLE "/Contents/Resources/") + name, places.resource(name));
    }
    QDir().mkpath(places.configFolder);
    // A radio the service cannot reach from its namespace: it keeps trying, and keeps running.
    writeFile(places.configFile(),
        configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), QStringLiteral("1019-4321-6600-7788")) }));
    return places;
}

// Enable, as the user clicks it: only a service the manager really runs, from the installed
// copy with the configuration, counts.
void UserManagerTest::enable(Configurator &delegate, const platform::Places &places) const
{
    QTRY_VERIFY_WITH_TIMEOUT(delegate.service().isStateKnown() && serviceButton(delegate)->isEnabled(), 20000);
    QSignalSpy acted(&delegate.service(), &ServiceController::serviceActionFinished);
    serviceButton(delegate)->click();
    QVERIFY(acted.wait(60000));
    QVERIFY2(statusLine(delegate)->text() == QStringLiteral("Service enabled"), qPrintable(statusLine(delegate)->toolTip()));
    QTRY_VERIFY2_WITH_TIMEOUT(runningAsEnabled(places), qPrintable(runningCommandLine().join(u' ')), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(serviceState(delegate)->text(), QStringLiteral("\u25CF Running"), 20000);
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enabled"));
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Configured to start at login"));
    QCOMPARE(systemctl({ QStringLiteral("is-enabled"), unit }).output, QStringLiteral("enabled"));
}

void UserManagerTest::enableDisableRemove()
{
    const platform::Places places = placesFor();
    Configurator delegate(places);
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    QSignalSpy acted(&delegate.service(), &ServiceController::serviceActionFinished);
    delegate.launch();
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("\u25CF Disabled"));

    enable(delegate, places);
    if (QTest::currentTestFailed())
        return;
    // Its journal lines carry the product's name, not that of the env it is started through.
    QCOMPARE(unitProperty(QStringLiteral("SyslogIdentifier")), QStringLiteral("TarnwickPro"));

    serviceButton(delegate)->click();
    QVERIFY(acted.wait(60000));
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Service disabled"));
    QCOMPARE(unitProperty(QStringLiteral("ActiveState")), QStringLiteral("inactive"));
    QTRY_COMPARE_WITH_TIMEOUT(serviceState(delegate)->text(), QStringLiteral("\u25CF Disabled"), 20000);
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Automatic startup is not configured"));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enable"));

    // The unit file stays after Disable; an outdated installed copy does not bring the service back.
    writeFile(places.installedServiceExecutable(), "an older service");
    bool offered = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&offered] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            offered = true;
            buttonTitled(box, QStringLiteral("Later"))->click();
        }
    });
    poll.start(5);
    delegate.service().offerServiceRefresh();
    QVERIFY(!offered);
    QCOMPARE(unitProperty(QStringLiteral("ActiveState")), QStringLiteral("inactive"));

    delegate.service().manageService(QStringLiteral("remove"));
    QVERIFY(acted.wait(60000));
    QVERIFY(!QFileInfo::exists(platform::serviceDefinitionFile(places, label)));
    QVERIFY(!QFileInfo::exists(places.installedServiceExecutable()));
    QVERIFY(QFileInfo::exists(places.configFile()));
    QCOMPARE(unitProperty(QStringLiteral("LoadState")), QStringLiteral("not-found"));
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Service removed. Cannot identify the installed app."));
    serviceMonitor(delegate)->stop();
}

// Enabled but stopped by the user: the update installs the new copy and leaves it stopped.
void UserManagerTest::updateLeavesAStoppedServiceStopped()
{
    const platform::Places places = placesFor();
    Configurator delegate(places);
    QSignalSpy acted(&delegate.service(), &ServiceController::serviceActionFinished);
    delegate.launch();
    enable(delegate, places);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(systemctl({ QStringLiteral("stop"), unit }).status, 0);
    writeFile(places.installedServiceExecutable(), readFile(places.resource(QStringLiteral("TarnwickPro"))) + "older");

    bool offered = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&offered] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible() && !offered) {
            offered = true;
            buttonTitled(box, QStringLiteral("Update Service"))->click();
        }
    });
    poll.start(5);
    delegate.service().offerServiceRefresh();
    QVERIFY(offered);
    QVERIFY(acted.wait(60000));
    QVERIFY2(statusLine(delegate)->text() == QStringLiteral("Service updated"), qPrintable(statusLine(delegate)->toolTip()));
    QCOMPARE(readFile(places.installedServiceExecutable()), readFile(places.resource(QStringLiteral("TarnwickPro"))));
    QCOMPARE(unitProperty(QStringLiteral("ActiveState")), QStringLiteral("inactive"));
    QCOMPARE(systemctl({ QStringLiteral("is-enabled"), unit }).output, QStringLiteral("enabled"));
    serviceMonitor(delegate)->stop();
}

// A service that ends in failure again and again until systemd gives up is not "Stopped".
void UserManagerTest::aServiceThatKeepsFailingShowsFailed()
{
    const platform::Places places = placesFor();
    Configurator delegate(places);
    delegate.launch();
    enable(delegate, places);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(systemctl({ QStringLiteral("stop"), unit }).status, 0); // a running program cannot be written over
    writeFile(places.installedServiceExecutable(), "#!/bin/sh\necho 'cannot go on' >&2\nexit 3\n");
    QCOMPARE(systemctl({ QStringLiteral("start"), unit }).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(unitProperty(QStringLiteral("ActiveState")), QStringLiteral("failed"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(serviceState(delegate)->text(), QStringLiteral("\u25CF Failed"), 20000);
    QCOMPARE(serviceState(delegate)->palette().color(QPalette::WindowText), QColor(255, 59, 48));
    QVERIFY2(serviceState(delegate)->toolTip().endsWith(QStringLiteral("journalctl --user -u ") + label),
        qPrintable(serviceState(delegate)->toolTip()));
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Configured to start at login"));
    serviceMonitor(delegate)->stop();
}

// XDG_CONFIG_HOME set for the configurator, not for the manager: Enable still reaches it,
// and Remove leaves nothing of the service in either folder.
void UserManagerTest::anotherConfigHomeThanTheManagers()
{
    const QString configHome = m_root.path() + QStringLiteral("/other config");
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    const platform::Places places = placesFor(configHome);
    Configurator delegate(places);
    QSignalSpy acted(&delegate.service(), &ServiceController::serviceActionFinished);
    delegate.launch();
    enable(delegate, places);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(places.installedServiceExecutable().startsWith(configHome));

    delegate.service().manageService(QStringLiteral("remove"));
    QVERIFY(acted.wait(60000));
    QVERIFY2(statusLine(delegate)->text() == QStringLiteral("Service removed. Cannot identify the installed app."),
        qPrintable(statusLine(delegate)->toolTip()));
    QCOMPARE(unitProperty(QStringLiteral("LoadState")), QStringLiteral("not-found"));
    for (const QString &folder : { configHome + QStringLiteral("/systemd/user"), m_home + QStringLiteral("/.config/systemd/user"),
             configHome + QStringLiteral("/systemd/user/default.target.wants"),
             m_home + QStringLiteral("/.config/systemd/user/default.target.wants") })
        QVERIFY2(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).filter(label).isEmpty(),
            qPrintable(folder));
    serviceMonitor(delegate)->stop();
}

int main(int argc, char *argv[])
{
    privateRunRefused = makePrivateRun();
    QApplication application(argc, argv);
    UserManagerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_user_manager.moc"
