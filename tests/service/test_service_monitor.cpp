#include "app/AppDelegate.h"
#include "app/ServiceButton.h"
#include "app/Styles.h"
#include "platform/Identifiers.h"
#include "platform/ServiceManager.h"
#include "TestPlaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // Running and set up only under the lower-case label.
    test.serviceManager->setBehaviour(test.runningUnder(identifiers::serviceLabelLowerCase()));
    const QString definition = platform::serviceDefinitionFile(test.places, identifiers::serviceLabelLowerCase());
    QDir().mkpath(QFileInfo(definition).absolutePath());
    QFile(definition).open(QIODevice::WriteOnly);

    AppDelegate delegate(test.places);
    QSignalSpy checked(&delegate, &AppDelegate::serviceChecked);
    delegate.applicationDidFinishLaunching();
    QVERIFY(checked.wait(20000));

    QCOMPARE(test.serviceManager->calls().size(), 3); // every label; the order and words are the status check's tests'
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
    test.serviceManager->setBehaviour(test.runningUnder(identifiers::serviceLabel()));
    AppDelegate delegate(test.places);
    QSignalSpy checked(&delegate, &AppDelegate::serviceChecked);
    delegate.applicationDidFinishLaunching();
    delegate.busy = true;
    QVERIFY(checked.wait(20000));
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Enabled"));
    QVERIFY(!delegate.enableButton->isEnabled());

    // Not running and no radios: the button cannot be used either.
    delegate.busy = false;
    test.serviceManager->setBehaviour(test.notLoaded());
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
