#include "BuiltWindow.h"
#include "FixtureData.h"
#include "gui/widgets/ServiceButton.h"
#include "platform/Identifiers.h"
#include "platform/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <sys/stat.h>

// The service action runner on a real window, with a stand-in for the action
// script that prints what a test wants and exits with the status it wants.
class ServiceActionsTest : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void runsTheScriptThroughBash();
    void aLaunchFailureIsLogged();
    void onlyTheLastFailureIsKept();
    void theFirstFailureMakesAPrivateFolder();
    void anUnwritableLogChangesNothingShown();
    void theButtonChoosesTheWord_data();
    void theButtonChoosesTheWord();
    void aClickWhileBusyDoesNothing();
    void aCheckUnderWayIsNotDoubled();
    void anActionIsNotCutOffAtQuit(); // last: after it this program starts no more ordinary children
};

namespace {

const QString failed = QStringLiteral("Could not update service. See service-action.log in Show Files.");
const QString updating = QStringLiteral("Updating background service\u2026");

struct Window : BuiltWindow {
    FakeProgram script { test.places.resource(QStringLiteral("ManageService.command")) };

    explicit Window(bool withRadio = true)
        : BuiltWindow(withRadio ? configText({ complete(
                          QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), QStringLiteral("1019-4321-6600-7788")) })
                                : configText({}))
    {
        open();
    }

    QString logPath() const { return test.places.serviceActionLog(); }

    bool runAndWait(const QString &action) const
    {
        QSignalSpy finished(&delegate->service(), &ServiceController::serviceActionFinished);
        delegate->service().manageService(action);
        return finished.wait(20000);
    }
};

} // namespace

void ServiceActionsTest::outcomes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("behaviour"); // bash run as the script
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QByteArray>("log"); // null: the earlier log stays

    QTest::newRow("disable succeeds, its output is not kept")
        << QStringLiteral("disable") << QStringLiteral("echo 'Stopped.'; exit 0") << QStringLiteral("Service disabled")
        << QString() << QByteArray();
    QTest::newRow("enable succeeds") << QStringLiteral("enable") << QStringLiteral("exit 0") << QStringLiteral("Service enabled")
                                     << QString() << QByteArray();
    QTest::newRow("update succeeds") << QStringLiteral("update") << QStringLiteral("exit 0") << QStringLiteral("Service updated")
                                     << QString() << QByteArray();
    QTest::newRow("one line, status 3: the log keeps the line end")
        << QStringLiteral("enable") << QStringLiteral("echo 'launchctl said no'; exit 3") << failed
        << QStringLiteral("Service update failed: launchctl said no\n")
        << QByteArray("Service update failed: launchctl said no\n");
    QTest::newRow("status 1 and nothing printed")
        << QStringLiteral("disable") << QStringLiteral("exit 1") << failed << QStringLiteral("Service update failed: ")
        << QByteArray("Service update failed: ");
    QTest::newRow("both streams, in the order written")
        << QStringLiteral("enable") << QStringLiteral("echo one; echo two >&2; echo three; exit 2") << failed
        << QStringLiteral("Service update failed: one\ntwo\nthree\n") << QByteArray("Service update failed: one\ntwo\nthree\n");
    QTest::newRow("bytes that are not UTF-8") << QStringLiteral("enable") << QStringLiteral("printf 'bad \\xff\\xfe end'; exit 4")
                                              << failed << QStringLiteral("Service update failed: bad \uFFFD\uFFFD end")
                                              << QByteArray("Service update failed: bad \xEF\xBF\xBD\xEF\xBF\xBD end");
    // A "remove" that succeeds hands over to the uninstaller, whose tests follow it from there.
    QTest::newRow("remove fails") << QStringLiteral("remove") << QStringLiteral("echo 'still running'; exit 1") << failed
                                  << QStringLiteral("Service update failed: still running\n")
                                  << QByteArray("Service update failed: still running\n");
}

void ServiceActionsTest::outcomes()
{
    QFETCH(QString, action);
    QFETCH(QString, behaviour);
    QFETCH(QString, statusText);
    QFETCH(QString, toolTip);
    QFETCH(QByteArray, log);

    Window window;
    writeFile(window.logPath(), "earlier failure");
    statusLine(*window.delegate)->setToolTip(QStringLiteral("earlier tip"));
    window.script.setBehaviour(QStringLiteral("gate run\n") + behaviour);

    QSignalSpy finished(&window.delegate->service(), &ServiceController::serviceActionFinished);
    window.delegate->service().manageService(action);
    QVERIFY(window.delegate->gate().isClosed());
    QVERIFY(!serviceButton(*window.delegate)->isEnabled());
    QCOMPARE(statusLine(*window.delegate)->text(), updating);
    QTRY_VERIFY_WITH_TIMEOUT(window.script.waitingAt(QStringLiteral("run")), 20000);
    const auto checksBefore = window.test.serviceManager->calls().size();
    window.script.open(QStringLiteral("run"));
    QVERIFY(finished.wait(20000));

    QCOMPARE(window.script.calls(), QList<QStringList> { QStringList { action } });
    QVERIFY(!window.delegate->gate().isClosed());
    QCOMPARE(statusLine(*window.delegate)->text(), statusText);
    QCOMPARE(statusLine(*window.delegate)->toolTip(), toolTip);
    QCOMPARE(readFile(window.logPath()), log.isNull() ? QByteArray("earlier failure") : log);
    // Whatever the outcome, a status check follows.
    QTRY_VERIFY_WITH_TIMEOUT(window.test.serviceManager->calls().size() > checksBefore, 20000);
}

void ServiceActionsTest::runsTheScriptThroughBash()
{
    Window window;
    FakeProgram bash(window.test.root() + QStringLiteral("/bin/bash"));
    window.delegate = nullptr;
    window.test.places.bash = bash.path();
    window.open();
    QVERIFY(window.runAndWait(QStringLiteral("enable")));
    const QStringList expected { window.test.places.resources + QStringLiteral("/ManageService.command"),
        QStringLiteral("enable") };
    QCOMPARE(bash.calls(), QList<QStringList> { expected });
    QCOMPARE(statusLine(*window.delegate)->text(), QStringLiteral("Service enabled"));
}

void ServiceActionsTest::aLaunchFailureIsLogged()
{
    Window window;
    window.delegate = nullptr;
    window.test.places.bash = window.test.root() + QStringLiteral("/no such/bash");
    window.open();
    QVERIFY(window.runAndWait(QStringLiteral("enable")));
    QCOMPARE(statusLine(*window.delegate)->text(), failed);
    const QString description = statusLine(*window.delegate)->toolTip();
    QVERIFY(!description.isEmpty());
    QVERIFY(!description.startsWith(QStringLiteral("Service update failed")));
    QCOMPARE(readFile(window.logPath()), description.toUtf8());
    QVERIFY(!window.delegate->gate().isClosed());
}

void ServiceActionsTest::onlyTheLastFailureIsKept()
{
    Window window;
    window.script.setBehaviour(QStringLiteral("echo \"first: a much longer message than the second\"; exit 1"));
    QVERIFY(window.runAndWait(QStringLiteral("enable")));
    window.script.setBehaviour(QStringLiteral("printf 'second'; exit 1"));
    QVERIFY(window.runAndWait(QStringLiteral("enable")));
    QCOMPARE(readFile(window.logPath()), QByteArray("Service update failed: second"));
}

void ServiceActionsTest::theFirstFailureMakesAPrivateFolder()
{
    Window window;
    const QString folder = window.test.places.configFolder;
    QVERIFY(QDir(folder).removeRecursively()); // nothing saved or enabled yet
    window.script.setBehaviour(QStringLiteral("printf 'no'; exit 1"));
    const mode_t umask = ::umask(022);
    const bool ran = window.runAndWait(QStringLiteral("enable"));
    ::umask(umask);
    QVERIFY(ran);
    QCOMPARE(readFile(window.logPath()), QByteArray("Service update failed: no"));
    // The folder also holds the radio list and the service's copy: the user's alone, as the save makes it.
    const QFile::Permissions others
        = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(folder).permissions() & others, QFile::Permissions());
}

void ServiceActionsTest::anUnwritableLogChangesNothingShown()
{
    Window window;
    QVERIFY(QDir().mkpath(window.logPath())); // a folder where the file would go
    window.script.setBehaviour(QStringLiteral("echo nope; exit 1"));
    QVERIFY(window.runAndWait(QStringLiteral("enable")));
    QCOMPARE(statusLine(*window.delegate)->text(), failed);
    QCOMPARE(statusLine(*window.delegate)->toolTip(), QStringLiteral("Service update failed: nope\n"));
    QVERIFY(QFileInfo(window.logPath()).isDir());
}

void ServiceActionsTest::theButtonChoosesTheWord_data()
{
    QTest::addColumn<bool>("withRadio");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QList<QStringList>>("runs");
    QTest::newRow("not running, a radio") << true << false << QList<QStringList> { { QStringLiteral("enable") } };
    QTest::newRow("running, a radio") << true << true << QList<QStringList> { { QStringLiteral("disable") } };
    QTest::newRow("running, no radios") << false << true << QList<QStringList> { { QStringLiteral("disable") } };
    QTest::newRow("not running, no radios: nothing") << false << false << QList<QStringList> {};
}

void ServiceActionsTest::theButtonChoosesTheWord()
{
    QFETCH(bool, withRadio);
    QFETCH(bool, running);
    QFETCH(QList<QStringList>, runs);
    Window window(withRadio);
    window.test.serviceManager->setBehaviour(
        running ? window.test.runningUnder(identifiers::serviceLabel()) : window.test.notLoaded());
    QSignalSpy checked(&window.delegate->service(), &ServiceController::serviceChecked);
    window.delegate->service().refreshService();
    QVERIFY(checked.wait(20000));
    QCOMPARE(serviceButton(*window.delegate)->active(), running);
    const QString before = statusLine(*window.delegate)->text();
    QSignalSpy finished(&window.delegate->service(), &ServiceController::serviceActionFinished);
    QCOMPARE(serviceButton(*window.delegate)->isEnabled(), !runs.isEmpty());
    serviceButton(*window.delegate)->click();
    window.delegate->service().enableService(); // the action behind the button refuses as the button does
    if (runs.isEmpty()) {
        QVERIFY(!window.delegate->gate().isClosed());
        QCOMPARE(statusLine(*window.delegate)->text(), before);
        QVERIFY(window.script.calls().isEmpty());
        return;
    }
    QVERIFY(finished.wait(20000));
    QCOMPARE(window.script.calls(), runs);
}

void ServiceActionsTest::aClickWhileBusyDoesNothing()
{
    Window window;
    window.delegate->configuration().refreshRadios();
    QVERIFY(window.delegate->gate().tryClose()); // a save is under way
    statusLine(*window.delegate)->setText(QStringLiteral("Checking radio identities before saving\u2026"));
    const bool enabled = serviceButton(*window.delegate)->isEnabled();
    window.delegate->service().enableService();
    window.delegate->service().manageService(QStringLiteral("remove"));
    QCOMPARE(statusLine(*window.delegate)->text(), QStringLiteral("Checking radio identities before saving\u2026"));
    QCOMPARE(serviceButton(*window.delegate)->isEnabled(), enabled);
    QVERIFY(window.script.calls().isEmpty());
    QVERIFY(window.delegate->gate().isClosed());
}

void ServiceActionsTest::aCheckUnderWayIsNotDoubled()
{
    Window window;
    window.test.serviceManager->setBehaviour(QStringLiteral("gate check\n") + window.test.notLoaded());
    QSignalSpy checked(&window.delegate->service(), &ServiceController::serviceChecked);
    window.delegate->service().refreshService();
    QTRY_VERIFY_WITH_TIMEOUT(window.test.serviceManager->waitingAt(QStringLiteral("check")), 20000);

    QVERIFY(window.runAndWait(QStringLiteral("enable")));
    QCOMPARE(statusLine(*window.delegate)->text(), QStringLiteral("Service enabled"));
    QVERIFY(window.delegate->service().isChecking());
    QCOMPARE(window.test.serviceManager->calls().size(), 1); // the held check's first label, nothing new
    QVERIFY(!serviceButton(*window.delegate)->isEnabled());

    window.test.serviceManager->open(QStringLiteral("check"));
    QVERIFY(checked.wait(20000));
    QCOMPARE(window.test.serviceManager->calls().size(), 3);
    QVERIFY(serviceButton(*window.delegate)->isEnabled()); // a radio, and no longer busy
}

void ServiceActionsTest::anActionIsNotCutOffAtQuit()
{
    Window window;
    window.script.setBehaviour(QStringLiteral("gate run\n: > \"$0.finished\""));
    QSignalSpy finished(&window.delegate->service(), &ServiceController::serviceActionFinished);
    window.delegate->service().manageService(QStringLiteral("enable"));
    QTRY_VERIFY_WITH_TIMEOUT(window.script.waitingAt(QStringLiteral("run")), 20000);

    platform::endChildProcesses(); // what quitting does to the children of background work
    window.script.open(QStringLiteral("run"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(window.script.path() + QStringLiteral(".finished")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(statusLine(*window.delegate)->text(), QStringLiteral("Service enabled"));
}

QTEST_MAIN(ServiceActionsTest)
#include "test_service_actions.moc"
