// The service button's road on Linux against a real systemd user manager, started
// for the test in a private mount namespace: the real action script, the real
// systemctl, and a stand-in service program that notes how it was started.
#include "FixtureData.h"
#include "WindowParts.h"
#include "gui/widgets/ServiceButton.h"
#include "platform/Identifiers.h"
#include "platform/ServiceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

class UserManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void enableDisableRemove();

private:
    QTemporaryDir m_root;
    QString m_home;
    QProcess m_manager;
};

namespace {

const QString systemdProgram = QStringLiteral("/usr/lib/systemd/systemd");

bool managerAnswers()
{
    QProcess ask;
    ask.start(QStringLiteral("systemctl"), { QStringLiteral("--user"), QStringLiteral("show-environment") });
    return ask.waitForFinished(20000) && ask.exitStatus() == QProcess::NormalExit && ask.exitCode() == 0;
}

QStringList recordedArguments(const QString &path)
{
    QStringList arguments = QString::fromUtf8(readFile(path)).split(QChar(0));
    if (!arguments.isEmpty())
        arguments.removeLast(); // each ends with a NUL
    return arguments;
}

} // namespace

void UserManagerTest::initTestCase()
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()
        || !QFileInfo(systemdProgram).isExecutable() || QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty())
        QSKIP("needs root, unshare and systemd to start a user manager of its own");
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

    // systemd runs a user manager only on a system it booted; inside its own mount
    // namespace it is shown the sign of one, and nothing outside sees the change.
    m_manager.setProcessChannelMode(QProcess::ForwardedChannels);
    m_manager.start(QStringLiteral("unshare"),
        { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral("mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system && exec %1 --user").arg(systemdProgram) });
    QVERIFY(m_manager.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(runtime + QStringLiteral("/systemd/private")) || m_manager.state() == QProcess::NotRunning, 20000);
    if (m_manager.state() == QProcess::NotRunning || !managerAnswers())
        QSKIP("a user manager could not be started here");
}

void UserManagerTest::cleanupTestCase()
{
    if (m_manager.state() == QProcess::NotRunning)
        return;
    m_manager.terminate(); // the manager stops its units and exits
    if (!m_manager.waitForFinished(20000))
        m_manager.kill();
    m_manager.waitForFinished(20000);
}

void UserManagerTest::enableDisableRemove()
{
    // Not the installed name: the uninstaller that follows a successful "remove" then leaves
    // the app and its data alone, and what the script itself removed and kept can be seen.
    const QString bundle = m_root.path() + QStringLiteral("/Apps/TarnwickPro (road test).app");
    platform::Places places = platform::Places::forLinux(bundle, m_home, m_root.path(), ::getuid());
    places.systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    QVERIFY(QDir().mkpath(places.resources));
    QVERIFY(QFile::copy(QStringLiteral(TARNWICK_BUNDLE "/Contents/Resources/ManageService.command"),
        places.resource(QStringLiteral("ManageService.command"))));
    const QString started = m_root.path() + QStringLiteral("/started");
    writeFile(places.resource(QStringLiteral("TarnwickPro")),
        QStringLiteral("#!/bin/bash\nprintf '%s\\0' \"$0\" \"$@\" > '%1'\nexec sleep 600\n").arg(started).toUtf8());
    QDir().mkpath(places.configFolder);
    writeFile(places.configFile(),
        configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), QStringLiteral("1019-4321-6600-7788")) }));

    Configurator delegate(places);
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    QSignalSpy acted(&delegate.service(), &ServiceController::serviceActionFinished);
    delegate.launch();
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("\u25CF Disabled"));

    serviceButton(delegate)->click();
    QVERIFY(acted.wait(60000));
    QVERIFY2(statusLine(delegate)->text() == QStringLiteral("Service enabled"), qPrintable(statusLine(delegate)->toolTip()));
    QTRY_COMPARE_WITH_TIMEOUT(serviceState(delegate)->text(), QStringLiteral("\u25CF Running"), 20000);
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enabled"));
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Configured to start at login"));
    // systemd ran the installed copy with the configuration, through the blank and the quotes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 20000);
    QCOMPARE(recordedArguments(started),
        QStringList({ places.installedServiceExecutable(), QStringLiteral("--config"), places.configFile() }));

    serviceButton(delegate)->click();
    QVERIFY(acted.wait(60000));
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Service disabled"));
    QTRY_COMPARE_WITH_TIMEOUT(serviceState(delegate)->text(), QStringLiteral("\u25CF Disabled"), 20000);
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Automatic startup is not configured"));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enable"));

    delegate.service().manageService(QStringLiteral("remove"));
    QVERIFY(acted.wait(60000));
    QVERIFY(!QFileInfo::exists(platform::serviceDefinitionFile(places, identifiers::serviceLabel())));
    QVERIFY(!QFileInfo::exists(places.installedServiceExecutable()));
    QVERIFY(QFileInfo::exists(places.configFile()));
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Service removed. Cannot identify the installed app."));
    serviceMonitor(delegate)->stop();
}

QTEST_MAIN(UserManagerTest)
#include "test_user_manager.moc"
