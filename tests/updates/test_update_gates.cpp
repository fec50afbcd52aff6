#include "Modal.h"
#include "TestPlaces.h"
#include "UpdateFixtures.h"
#include "WindowParts.h"
#include "platform/Identifiers.h"
#include "updates/HollinUpdates.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// The retry of a held relaunch, while one is held.
QTimer *retryTimer()
{
    return HollinUpdates::shared().findChild<QTimer *>(QStringLiteral("relaunchRetry"));
}

const QString waitText = QStringLiteral("Wait for the current service or configuration operation to finish.");

// A launched configurator: its launch installs the blocked reason that reads busy.
struct Launched {
    TestPlaces test;
    Configurator delegate { test.places };
    Launched() { delegate.launch(); }
    ~Launched() { serviceMonitor(delegate)->stop(); }

    QList<QAction *> applicationMenu() const { return delegate.window()->menuBar()->actions().value(0)->menu()->actions(); }
};

updates::Updater &updater()
{
    return HollinUpdates::shared().controller().updater();
}

updates::Release release()
{
    return updates::Release { QStringLiteral("2.0.0"), QVersionNumber(2), QUrl(), 1, QByteArray() };
}

} // namespace

class UpdateGatesTest : public QObject {
    Q_OBJECT
private slots:
    void gatesOpenWhileNotBusy();
    void installIsRefusedWhileBusy();
    void relaunchIsHeldWhileBusyAndResumedOnce();
    void secondHoldReplacesTheFirst();
    void toggleTwiceRestoresTheFlagAndTheMark();
    void checkMarkShowsTheFlagFromTheStart();
    void menuHoldsQuitThenTheUpdateItems();
    void checkItemFollowsWhetherACheckCanStart();
};

void UpdateGatesTest::gatesOpenWhileNotBusy()
{
    Launched launched;
    AlertAnswers answers;
    HollinUpdates &updates = HollinUpdates::shared();
    bool resumed = false;

    QCOMPARE(updates.mayPerformUpdate(updater(), release(), updates::CheckKind::User), std::nullopt);
    QVERIFY(!updates.shouldPostponeRelaunch(updater(), release(), [&] { resumed = true; }));

    QCoreApplication::processEvents(); // a queued notice would open now
    QVERIFY(answers.shown.isEmpty());
    QVERIFY(!retryTimer());
    QVERIFY(!updates.holdsRelaunch());
    QVERIFY(!resumed);
}

void UpdateGatesTest::installIsRefusedWhileBusy()
{
    Launched launched;
    QVERIFY(launched.delegate.gate().tryClose());
    for (const auto kind : { updates::CheckKind::User, updates::CheckKind::Automatic }) {
        const auto refusal = HollinUpdates::shared().mayPerformUpdate(updater(), release(), kind);
        QVERIFY(refusal);
        QCOMPARE(refusal->domain, identifiers::updateErrorDomain());
        QCOMPARE(refusal->code, 1);
        QCOMPARE(refusal->localizedDescription(), waitText);
    }
    QVERIFY(!HollinUpdates::shared().holdsRelaunch()); // the install gate keeps no state
}

void UpdateGatesTest::relaunchIsHeldWhileBusyAndResumedOnce()
{
    Launched launched;
    AlertAnswers answers;
    HollinUpdates &updates = HollinUpdates::shared();
    int resumed = 0;
    QVERIFY(launched.delegate.gate().tryClose());

    QVERIFY(updates.shouldPostponeRelaunch(updater(), release(), [&] { ++resumed; }));
    QVERIFY(retryTimer() && retryTimer()->isActive());
    QCOMPARE(retryTimer()->interval(), 1000);
    QVERIFY(updates.holdsRelaunch());

    QTRY_COMPARE_WITH_TIMEOUT(answers.shown.size(), 1, 20000);
    QCOMPARE(answers.shown[0].text, QStringLiteral("Update waiting"));
    QCOMPARE(answers.shown[0].informative, waitText + QStringLiteral(" The update will continue when it is safe to restart."));

    // Ticks while busy keep waiting.
    QSignalSpy tick(retryTimer(), &QTimer::timeout);
    QVERIFY(tick.wait(5000));
    QVERIFY(tick.wait(5000));
    QCOMPARE(resumed, 0);
    QVERIFY(updates.holdsRelaunch());

    // The first tick after busy clears resumes, once, and leaves the gate idle.
    launched.delegate.gate().open();
    QVERIFY(tick.wait(5000));
    QCOMPARE(resumed, 1);
    QVERIFY(!retryTimer());
    QVERIFY(!updates.holdsRelaunch());
    QCOMPARE(answers.shown.size(), 1);
}

void UpdateGatesTest::secondHoldReplacesTheFirst()
{
    Launched launched;
    AlertAnswers answers;
    HollinUpdates &updates = HollinUpdates::shared();
    int first = 0;
    int second = 0;
    QVERIFY(launched.delegate.gate().tryClose());

    QVERIFY(updates.shouldPostponeRelaunch(updater(), release(), [&] { ++first; }));
    QTRY_COMPARE_WITH_TIMEOUT(answers.shown.size(), 1, 20000);
    const QPointer<QTimer> firstTimer = retryTimer();
    QVERIFY(updates.shouldPostponeRelaunch(updater(), release(), [&] { ++second; }));
    QTRY_COMPARE_WITH_TIMEOUT(answers.shown.size(), 2, 20000); // the notice again
    QVERIFY(retryTimer() != firstTimer);
    QVERIFY(!firstTimer || !firstTimer->isActive());
    QVERIFY(retryTimer()->isActive());

    launched.delegate.gate().open();
    QTRY_VERIFY_WITH_TIMEOUT(!updates.holdsRelaunch(), 5000);
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    QVERIFY(!retryTimer());
}

void UpdateGatesTest::toggleTwiceRestoresTheFlagAndTheMark()
{
    Launched launched;
    QAction *mark = launched.applicationMenu().value(2);
    QVERIFY(mark);
    const bool before = updater().automaticallyChecksForUpdates();
    QCOMPARE(mark->isChecked(), before);

    HollinUpdates::shared().toggleAutomaticChecks();
    QCOMPARE(updater().automaticallyChecksForUpdates(), !before);
    QCOMPARE(mark->isChecked(), !before);

    mark->trigger(); // choosing the item does the same
    QCOMPARE(updater().automaticallyChecksForUpdates(), before);
    QCOMPARE(mark->isChecked(), before);
}

void UpdateGatesTest::checkMarkShowsTheFlagFromTheStart()
{
    for (const bool flag : { false, true }) {
        updater().setAutomaticallyChecksForUpdates(flag);
        QMenu menu;
        HollinUpdates::shared().addMenuItems(&menu);
        QCOMPARE(menu.actions().value(1)->isChecked(), flag);
    }
}

void UpdateGatesTest::menuHoldsQuitThenTheUpdateItems()
{
    Launched launched;
    const QList<QAction *> items = launched.applicationMenu();
    QCOMPARE(items.size(), 3);
    const QStringList titles { "Quit TarnwickPro", "Check for Updates\u2026", "Check for Updates Automatically" };
    for (qsizetype i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i]->text(), titles[i]);
        QVERIFY(!items[i]->isSeparator());
    }
    QCOMPARE(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(items[1]->shortcut().isEmpty());
    QVERIFY(items[2]->shortcut().isEmpty());
    QVERIFY(items[2]->isCheckable());
    QVERIFY(items[2]->isEnabled());
}

void UpdateGatesTest::checkItemFollowsWhetherACheckCanStart()
{
    // This build has no feed, so a check ends in an alert; while it is open the check is under way.
    Launched launched;
    QAction *check = launched.applicationMenu().value(1);
    QVERIFY(check->isEnabled());
    bool enabledDuringCheck = true;
    QString shown;
    whenModal([&](QWidget *modal) {
        enabledDuringCheck = check->isEnabled();
        shown = modal->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
        buttonTitled(modal, QStringLiteral("OK"))->click();
    });

    check->trigger();

    QCOMPARE(shown, QStringLiteral("Update check failed"));
    QVERIFY(!enabledDuringCheck);
    QVERIFY(check->isEnabled());
}

QTEST_MAIN(UpdateGatesTest)
#include "test_update_gates.moc"
