#include "app/AppDelegate.h"
#include "app/ServiceButton.h"
#include "app/Styles.h"
#include "platform/Identifiers.h"
#include "TestPlaces.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

class ServiceMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void asksForEveryLabelAndShowsTheResult();
    void busyKeepsTheButtonDisabled();
};

void ServiceMonitorTest::asksForEveryLabelAndShowsTheResult()
{
    TestPlaces test;
    // Loaded and running only under the lower-case label; only the legacy label has a property list.
    test.launchctl->setBehaviour(QStringLiteral(
        "case \"$2\" in\n"
        "  */%1) printf 'gui/501/x = {\\n\\tstate = running\\n}\\n'; exit 0;;\n"
        "  *) echo 'Could not find service'; exit 113;;\n"
        "esac").arg(identifiers::serviceLabelLowerCase()));
    QDir().mkpath(test.places.launchAgentsFolder);
    QFile(test.places.launchAgentFile(identifiers::legacyServiceLabel())).open(QIODevice::WriteOnly);

    AppDelegate delegate(test.places);
    QSignalSpy checked(&delegate, &AppDelegate::serviceChecked);
    delegate.applicationDidFinishLaunching();
    QVERIFY(checked.wait(20000));

    const QList<QStringList> expected = {
        {QStringLiteral("print"), QStringLiteral("gui/501/") + identifiers::serviceLabel()},
        {QStringLiteral("print"), QStringLiteral("gui/501/") + identifiers::serviceLabelLowerCase()},
        {QStringLiteral("print"), QStringLiteral("gui/501/") + identifiers::legacyServiceLabel()},
    };
    QCOMPARE(test.launchctl->calls(), expected);
    QCOMPARE(delegate.serviceState->text(), QStringLiteral("\u25CF Running"));
    QCOMPARE(delegate.serviceState->palette().color(QPalette::WindowText), styles::systemGreen());
    QCOMPARE(delegate.serviceStartup->text(), QStringLiteral("Configured to start at login"));
    QVERIFY(delegate.enableButton->active());
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Enabled"));
    QVERIFY(delegate.enableButton->isEnabled()); // no radios, but the service runs
    QVERIFY(!delegate.checkingService);
}

void ServiceMonitorTest::busyKeepsTheButtonDisabled()
{
    TestPlaces test;
    test.launchctl->respond(QStringLiteral("state = running\n"), 0);
    AppDelegate delegate(test.places);
    QSignalSpy checked(&delegate, &AppDelegate::serviceChecked);
    delegate.applicationDidFinishLaunching();
    delegate.busy = true;
    QVERIFY(checked.wait(20000));
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Enabled"));
    QVERIFY(!delegate.enableButton->isEnabled());

    // Not running and no radios: the button cannot be used either.
    delegate.busy = false;
    test.launchctl->respond(QStringLiteral("Could not find service\n"), 113);
    delegate.refreshService();
    QVERIFY(checked.wait(20000));
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Enable"));
    QVERIFY(!delegate.enableButton->active());
    QVERIFY(!delegate.enableButton->isEnabled());
    QCOMPARE(delegate.serviceState->text(), QStringLiteral("\u25CF Disabled"));
    QCOMPARE(delegate.serviceStartup->text(), QStringLiteral("Automatic startup is not configured"));
}

QTEST_MAIN(ServiceMonitorTest)
#include "test_service_monitor.moc"
