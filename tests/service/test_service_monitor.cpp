#include "FixtureData.h"
#include "Modal.h"
#include "Render.h"
#include "TestPlaces.h"
#include "app/AppDelegate.h"
#include "app/ServiceButton.h"
#include "app/Styles.h"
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

    AppDelegate delegate(test.places);
    QSignalSpy checked(&delegate, &AppDelegate::serviceChecked);
    delegate.applicationDidFinishLaunching();
    QVERIFY(checked.wait(20000));
    QCOMPARE(delegate.serviceState->text(), QStringLiteral("\u25CF Failed"));
    QCOMPARE(delegate.serviceState->palette().color(QPalette::WindowText), styles::systemRed());
    QCOMPARE(delegate.serviceState->toolTip(),
        QStringLiteral("The background service stopped with an error. To read its log, run: journalctl --user -u ") + label);
    QCOMPARE(delegate.serviceStartup->text(), QStringLiteral("Configured to start at login"));
    QVERIFY(!delegate.enableButton->active());
    QTRY_VERIFY(delegate.serviceStartup->width() >= delegate.serviceStartup->sizeHint().width()); // laid out anew
    saveRendering(delegate.window, QStringLiteral("service-failed"));

    // Running again: the hint goes with the failure.
    test.serviceManager->setBehaviour(test.runningUnder(label));
    delegate.refreshService();
    QVERIFY(checked.wait(20000));
    QCOMPARE(delegate.serviceState->text(), QStringLiteral("\u25CF Running"));
    QCOMPARE(delegate.serviceState->toolTip(), QString());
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

void ServiceMonitorTest::buttonWaitsForTheFirstCheck()
{
    TestPlaces test;
    test.writeConfig(configText({ complete("Shack", "10.8.0.21", "1019-4321-6600-7788") }));
    test.serviceManager->setBehaviour(QStringLiteral("gate first\n") + test.notLoaded());
    AppDelegate delegate(test.places);
    QSignalSpy checked(&delegate, &AppDelegate::serviceChecked);
    delegate.applicationDidFinishLaunching(); // its reload lists the radio

    QCOMPARE(delegate.entries.size(), 1);
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Checking\u2026"));
    QVERIFY(!delegate.enableButton->isEnabled());
    delegate.reload(); // any later list refresh before the answer
    QVERIFY(!delegate.enableButton->isEnabled());

    test.serviceManager->open(QStringLiteral("first"));
    QVERIFY(checked.wait(20000));
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Enable"));
    QVERIFY(delegate.enableButton->isEnabled()); // not running, but there is a radio to serve
    delegate.reload();
    QVERIFY(delegate.enableButton->isEnabled());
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
    AppDelegate delegate(test.places);
    QSignalSpy checked(&delegate, &AppDelegate::serviceChecked);
    delegate.applicationDidFinishLaunching();
    QVERIFY(checked.wait(20000));
    delegate.serviceTimer->setInterval(20); // the same timer, ticking faster
    int ticks = 0;
    connect(delegate.serviceTimer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() >= 3, 20000); // the ticks start checks

    // Inside the modal loop: once a check under way at the opening has ended, ten ticks start none.
    qsizetype callsAtOpen = -1;
    qsizetype callsAtClose = -1;
    int ticksAtOpen = 0;
    whenModal([&](QWidget *window) {
        auto *poll = new QTimer(window);
        connect(poll, &QTimer::timeout, window, [&, window, poll] {
            if (delegate.checkingService && callsAtOpen < 0)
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
        delegate.alert(QStringLiteral("Paused"));
    else if (modal == QStringLiteral("message box"))
        QMessageBox::information(delegate.window.data(), QStringLiteral("TarnwickPro"), QStringLiteral("Paused"));
    else
        delegate.importConfig();

    QVERIFY(callsAtOpen >= 0);
    QCOMPARE(callsAtClose, callsAtOpen);
    QVERIFY(!delegate.checkingService);
    QTRY_VERIFY_WITH_TIMEOUT(test.serviceManager->calls().size() > callsAtClose, 20000); // and after it, they resume
}

QTEST_MAIN(ServiceMonitorTest)
#include "test_service_monitor.moc"
