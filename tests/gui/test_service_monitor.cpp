#include "FixtureData.h"
#include "Modal.h"
#include "Render.h"
#include "TestPlaces.h"
#include "WindowParts.h"
#include "gui/style/Styles.h"
#include "gui/widgets/ServiceButton.h"
#include "platform/Identifiers.h"
#include "platform/ServiceManager.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

class ServiceMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void asksForEveryLabelAndShowsTheResult();
    void aFailedServiceSaysWhereItsLogIs();
    void busyKeepsTheButtonDisabled();
    void buttonWaitsForTheFirstCheck();
    void periodicCheckPausesWhileModal_data();
    void periodicCheckPausesWhileModal();
};

void ServiceMonitorTest::asksForEveryLabelAndShowsTheResult()
{
    TestPlaces test;
    // Running and set up only under the lower-case label.
    test.serviceManager->setBehaviour(test.runningUnder(identifiers::serviceLabelLowerCase()));
    const QString definition = platform::serviceDefinitionFile(test.places, identifiers::serviceLabelLowerCase());
    QDir().mkpath(QFileInfo(definition).absolutePath());
    QFile(definition).open(QIODevice::WriteOnly);

    Configurator delegate(test.places);
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    delegate.launch();
    QVERIFY(checked.wait(20000));

    QCOMPARE(test.serviceManager->calls().size(), 3); // every label; the order and words are the status check's tests'
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("\u25CF Running"));
    QCOMPARE(serviceState(delegate)->palette().color(QPalette::WindowText), QColor(40, 205, 65)); // the light appearance's green
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Configured to start at login"));
    QVERIFY(serviceButton(delegate)->active());
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enabled"));
    QVERIFY(serviceButton(delegate)->isEnabled()); // no radios, but the service runs
    QVERIFY(!delegate.service().isChecking());
}

void ServiceMonitorTest::aFailedServiceSaysWhereItsLogIs()
{
    TestPlaces test;
    if (test.places.serviceManager != platform::ServiceManager::Systemd)
        QSKIP("launchd reports no failed state");
    const QString label = identifiers::serviceLabel();
    test.serviceManager->setBehaviour(
        QStringLiteral("case \"$*\" in *' %1.service')\n"
                       "  printf 'LoadState=loaded\\nActiveState=failed\\nSubState=failed\\nUnitFileState=enabled\\n'; exit 0;;\n"
                       "esac\n")
            .arg(label)
        + test.notLoaded());
    const QString definition = platform::serviceDefinitionFile(test.places, label);
    QDir().mkpath(QFileInfo(definition).absolutePath());
    QFile(definition).open(QIODevice::WriteOnly);

    Configurator delegate(test.places);
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    delegate.launch();
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("\u25CF Failed"));
    QCOMPARE(serviceState(delegate)->palette().color(QPalette::WindowText), QColor(255, 59, 48));
    QCOMPARE(serviceState(delegate)->toolTip(),
        QStringLiteral("The background service stopped with an error. To read its log, run: journalctl --user -u ") + label);
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Configured to start at login"));
    QVERIFY(!serviceButton(delegate)->active());
    QTRY_VERIFY(serviceStartup(delegate)->width() >= serviceStartup(delegate)->sizeHint().width()); // laid out anew
    saveRendering(delegate.window(), QStringLiteral("service-failed"));

    // Running again: the hint goes with the failure.
    test.serviceManager->setBehaviour(test.runningUnder(label));
    delegate.service().refreshService();
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("\u25CF Running"));
    QCOMPARE(serviceState(delegate)->toolTip(), QString());
}

void ServiceMonitorTest::busyKeepsTheButtonDisabled()
{
    TestPlaces test;
    test.serviceManager->setBehaviour(test.runningUnder(identifiers::serviceLabel()));
    Configurator delegate(test.places);
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    delegate.launch();
    QVERIFY(delegate.gate().tryClose());
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enabled"));
    QVERIFY(!serviceButton(delegate)->isEnabled());

    // Not running and no radios: the button cannot be used either.
    delegate.gate().open();
    test.serviceManager->setBehaviour(test.notLoaded());
    delegate.service().refreshService();
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enable"));
    QVERIFY(!serviceButton(delegate)->active());
    QVERIFY(!serviceButton(delegate)->isEnabled());
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("\u25CF Disabled"));
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Automatic startup is not configured"));
}

void ServiceMonitorTest::buttonWaitsForTheFirstCheck()
{
    TestPlaces test;
    test.writeConfig(configText({ complete("Shack", "10.8.0.21", "1019-4321-6600-7788") }));
    test.serviceManager->setBehaviour(QStringLiteral("gate first\n") + test.notLoaded());
    Configurator delegate(test.places);
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    delegate.launch(); // its reload lists the radio

    QCOMPARE(delegate.configuration().radios().size(), 1);
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Checking\u2026"));
    QVERIFY(!serviceButton(delegate)->isEnabled());
    delegate.configuration().reload(); // any later list refresh before the answer
    QVERIFY(!serviceButton(delegate)->isEnabled());

    test.serviceManager->open(QStringLiteral("first"));
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enable"));
    QVERIFY(serviceButton(delegate)->isEnabled()); // not running, but there is a radio to serve
    delegate.configuration().reload();
    QVERIFY(serviceButton(delegate)->isEnabled());
}

void ServiceMonitorTest::periodicCheckPausesWhileModal_data()
{
    QTest::addColumn<QString>("modal");
    QTest::newRow("the application's dialog") << QStringLiteral("dialog");
    QTest::newRow("a message box") << QStringLiteral("message box");
    QTest::newRow("the open panel") << QStringLiteral("open panel");
}

void ServiceMonitorTest::periodicCheckPausesWhileModal()
{
    QFETCH(QString, modal);
    TestPlaces test;
    Configurator delegate(test.places);
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    delegate.launch();
    QVERIFY(checked.wait(20000));
    serviceMonitor(delegate)->setInterval(20); // the same timer, ticking faster
    int ticks = 0;
    connect(serviceMonitor(delegate), &QTimer::timeout, this, [&ticks] { ++ticks; });
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() >= 3, 20000); // the ticks start checks

    // Inside the modal loop: once a check under way at the opening has ended, ten ticks start none.
    qsizetype callsAtOpen = -1;
    qsizetype callsAtClose = -1;
    int ticksAtOpen = 0;
    whenModal([&](QWidget *window) {
        auto *poll = new QTimer(window);
        connect(poll, &QTimer::timeout, window, [&, window, poll] {
            if (delegate.service().isChecking() && callsAtOpen < 0)
                return;
            if (callsAtOpen < 0) {
                callsAtOpen = test.serviceManager->calls().size();
                ticksAtOpen = ticks;
            } else if (ticks - ticksAtOpen >= 10) {
                callsAtClose = test.serviceManager->calls().size();
                poll->stop();
                qobject_cast<QDialog *>(window)->reject();
            }
        });
        poll->start(5);
    });
    if (modal == QStringLiteral("dialog"))
        delegate.dialogs().alert(QStringLiteral("Paused"));
    else if (modal == QStringLiteral("message box"))
        QMessageBox::information(delegate.window(), QStringLiteral("TarnwickPro"), QStringLiteral("Paused"));
    else
        delegate.configuration().importConfig();

    QVERIFY(callsAtOpen >= 0);
    QCOMPARE(callsAtClose, callsAtOpen);
    QVERIFY(!delegate.service().isChecking());
    QTRY_VERIFY_WITH_TIMEOUT(test.serviceManager->calls().size() > callsAtClose, 20000); // and after it, they resume
}

QTEST_MAIN(ServiceMonitorTest)
#include "test_service_monitor.moc"
