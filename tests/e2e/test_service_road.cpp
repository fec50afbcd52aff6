// The service button's whole road: the real action script run by bash against a
// fake service manager that remembers what it was told, and the status monitor
// reading that manager back into the window.
#include "FixtureData.h"
#include "TestPlaces.h"
#include "WindowParts.h"
#include "gui/widgets/ServiceButton.h"
#include "platform/Identifiers.h"
#include "platform/ServiceManager.h"

#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

class ServiceRoadTest : public QObject {
    Q_OBJECT
private slots:
    void enableThenDisable();
};

namespace {

// Runs a service while told to start it, and forgets it when told to stop.
QString launchctlThatRemembers()
{
    return QStringLiteral(R"(running="$here.running"
case "$1" in
  print)
    if [ -e "$running" ] && [ "${2##*/}" = %1 ]; then printf 'gui/501/%1 = {\n\tstate = running\n}\n'; exit 0; fi
    echo 'Could not find service'; exit 113;;
  bootstrap|kickstart) : > "$running";;
  bootout) rm -f "$running";;
esac
exit 0)")
        .arg(identifiers::serviceLabel());
}

QString systemctlThatRemembers()
{
    return QStringLiteral(R"(running="$here.running"; enabled="$here.enabled"; unit=%1.service
case "$2" in
  show)
    if [ "$4" != "$unit" ]; then printf 'LoadState=not-found\nActiveState=inactive\nSubState=dead\nUnitFileState=\n'; exit 0; fi
    state=disabled; [ -e "$enabled" ] && state=enabled
    if [ -e "$running" ]; then printf 'LoadState=loaded\nActiveState=active\nSubState=running\nUnitFileState=%s\n' $state
    else printf 'LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=%s\n' $state; fi;;
  enable) : > "$enabled";;
  restart) : > "$running";;
  disable) rm -f "$enabled"; [ "$3" = --now ] && rm -f "$running";;
  is-active) [ -e "$running" ] && [ "$4" = "$unit" ] && exit 0; exit 3;;
esac
exit 0)")
        .arg(identifiers::serviceLabel());
}

} // namespace

void ServiceRoadTest::enableThenDisable()
{
    TestPlaces test;
    const bool systemd = test.places.serviceManager == platform::ServiceManager::Systemd;
    const platform::Places places = test.places.withBundle(QStringLiteral(TARNWICK_BUNDLE));
    test.serviceManager->setBehaviour(systemd ? systemctlThatRemembers() : launchctlThatRemembers());
    FakeProgram uname(test.root() + QStringLiteral("/bin/uname"));
    uname.respond(systemd ? QStringLiteral("Linux\n") : QStringLiteral("Darwin\n"));
    // The script finds its home and programs where a user's session would tell it.
    qputenv("HOME", places.home.toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("PATH", (test.root() + QStringLiteral("/bin:") + qEnvironmentVariable("PATH")).toUtf8());
    test.writeConfig(
        configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), QStringLiteral("1019-4321-6600-7788")) }));

    Configurator delegate(places);
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    QSignalSpy acted(&delegate.service(), &ServiceController::serviceActionFinished);
    delegate.launch();
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("\u25CF Disabled"));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enable"));
    QVERIFY(serviceButton(delegate)->isEnabled());

    serviceButton(delegate)->click();
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Updating background service\u2026"));
    QVERIFY(acted.wait(60000));
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Service enabled"));
    QVERIFY(!QFileInfo::exists(places.serviceActionLog()));
    QCOMPARE(readFile(places.installedServiceExecutable()), readFile(places.resource(QStringLiteral("TarnwickPro"))));
    QVERIFY(QFileInfo::exists(platform::serviceDefinitionFile(places, identifiers::serviceLabel())));

    // Within one tick: the completion's own check, or, when a tick's check was already
    // under way and so that request dropped, the check after it.
    checked.clear();
    QTRY_COMPARE_WITH_TIMEOUT(serviceState(delegate)->text(), QStringLiteral("\u25CF Running"), 20000);
    QVERIFY(checked.count() <= 2);
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enabled"));
    QVERIFY(serviceButton(delegate)->active());
    QVERIFY(serviceButton(delegate)->isEnabled());
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Configured to start at login"));

    serviceButton(delegate)->click();
    QVERIFY(acted.wait(60000));
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Service disabled"));
    checked.clear();
    QTRY_COMPARE_WITH_TIMEOUT(serviceButton(delegate)->text(), QStringLiteral("Enable"), 20000);
    QVERIFY(checked.count() <= 2);
    QVERIFY(!serviceButton(delegate)->active());
    // launchd loads a definition at login unless told not to, and the window counts the
    // file; systemd starts only an enabled unit.
    QCOMPARE(serviceState(delegate)->text(), systemd ? QStringLiteral("\u25CF Disabled") : QStringLiteral("\u25CF Stopped"));
    QCOMPARE(serviceStartup(delegate)->text(),
        systemd ? QStringLiteral("Automatic startup is not configured") : QStringLiteral("Configured to start at login"));
    serviceMonitor(delegate)->stop();
}

QTEST_MAIN(ServiceRoadTest)
#include "test_service_road.moc"
