// "Check Discovery…" against a stand-in for the service executable: the job's command line,
// its own words when it cannot listen, and the bounds that keep a job that misbehaves from
// holding the window. The real job's road is test_discovery_road's.
#include "BuiltWindow.h"
#include "FixtureData.h"
#include "Modal.h"
#include "WindowParts.h"
#include "gui/DiscoveryCheckController.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class CheckDiscoveryTest : public QObject {
    Q_OBJECT
private slots:
    void showsWhatTheJobFound_data();
    void showsWhatTheJobFound();
    void endsAJobThatOutlivesItsBound();
    void stopEndsTheJobAtOnce();
};

void CheckDiscoveryTest::showsWhatTheJobFound_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a radio heard")
        << R"(echo '{"enabled":true,"event":"radio","ipAddress":"10.8.0.21","name":"Shack","text":"heard from 192.168.1.20, reachable at 10.8.0.21:4992"}')"
        << "Shack: heard from 192.168.1.20, reachable at 10.8.0.21:4992";
    QTest::newRow("cannot listen: the job's own words")
        << "echo 'Cannot listen on UDP port 4992: Address already in use.'; exit 1"
        << "Cannot listen on UDP port 4992: Address already in use.";
    QTest::newRow("floods: ended, not read to its end") << "head -c 3000000 /dev/zero | tr '\\0' x; sleep 30"
                                                        << "The check said more than a check can.";
}

void CheckDiscoveryTest::showsWhatTheJobFound()
{
    QFETCH(QString, behaviour);
    QFETCH(QString, shown);
    BuiltWindow built(configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), "1019-4321-6600-7788") }));
    built.test.service->setBehaviour(behaviour);
    Configurator &configurator = built.open();
    QSignalSpy finished(&configurator.discoveryCheck(), &DiscoveryCheckController::checkFinished);
    QString dialog;
    whenModal([&dialog](QWidget *modal) {
        for (const QLabel *label : modal->findChildren<QLabel *>())
            dialog += label->text() + u'\n';
        buttonTitled(modal, QStringLiteral("OK"))->click();
    });
    QElapsedTimer clock;
    clock.start();
    configurator.discoveryCheck().checkDiscovery();
    QCOMPARE(statusLine(configurator)->text(), QStringLiteral("Listening for the radios\u2019 announcements for 3 s\u2026"));
    QVERIFY(finished.wait(20000));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(configurator.discoveryCheck().result(), shown);
    QVERIFY2(dialog.contains(shown), qPrintable(dialog));
    QCOMPARE(built.test.service->calls().value(0),
        (QStringList { "--config", built.test.configPath(), "--listen", "3" })); // two intervals of 1.5 s
    QCOMPARE(statusLine(configurator)->text(), QStringLiteral("Discovery checked"));
}

// A job that never ends is ended at its bound (listening time, 3 s per 64 radios and 5 s more) and
// said to have run out of time, not taken for a check that found nothing.
void CheckDiscoveryTest::endsAJobThatOutlivesItsBound()
{
    BuiltWindow built(configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), "1019-4321-6600-7788") }));
    built.test.service->setBehaviour("exec sleep 60");
    Configurator &configurator = built.open();
    QSignalSpy finished(&configurator.discoveryCheck(), &DiscoveryCheckController::checkFinished);
    whenModal([](QWidget *modal) { buttonTitled(modal, QStringLiteral("OK"))->click(); });
    QElapsedTimer clock;
    clock.start();
    configurator.discoveryCheck().checkDiscovery();
    QVERIFY(finished.wait(40000));
    const qint64 bound = 3000 + 3000 + 5000; // two intervals of 1.5 s, one round of radios
    QVERIFY2(clock.elapsed() >= bound && clock.elapsed() < bound + 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(configurator.discoveryCheck().result(), QStringLiteral("The check did not finish in time."));
    QVERIFY(!configurator.discoveryCheck().isRunning());
}

// As Quit does it: the job is ended, and nothing is shown for it.
void CheckDiscoveryTest::stopEndsTheJobAtOnce()
{
    BuiltWindow built(configText({}));
    built.test.service->setBehaviour("sleep 30");
    Configurator &configurator = built.open();
    QSignalSpy finished(&configurator.discoveryCheck(), &DiscoveryCheckController::checkFinished);
    configurator.discoveryCheck().checkDiscovery();
    QVERIFY(configurator.discoveryCheck().isRunning());
    QElapsedTimer clock;
    clock.start();
    configurator.discoveryCheck().stop();
    QVERIFY(!configurator.discoveryCheck().isRunning());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(finished.size(), 0);
}

QTEST_MAIN(CheckDiscoveryTest)
#include "test_check_discovery.moc"
