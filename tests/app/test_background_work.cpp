#include "BuiltWindow.h"
#include "FixtureData.h"
#include "Modal.h"
#include "TestPlaces.h"
#include "WindowParts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QtTest>
#include <csignal>
#include <unistd.h>

// Background work never waits behind other background work, and none of it
// holds up quitting. The quit cases run a real configurator in a process of
// its own (this program started again with --configurator), over the same fakes.
class BackgroundWorkTest : public QObject {
    Q_OBJECT
private slots:
    void saveDoesNotWaitBehindAStatusCheck();
    void endingEndsRunningWorkAndItsChildren_data();
    void endingEndsRunningWorkAndItsChildren();
    void startedImportJobIsLeftToFinish_data();
    void startedImportJobIsLeftToFinish();
};

namespace {

const QString document = configText({ complete("Shack", "10.8.0.21", "1019-4321-6600-7788") });

// A fake that records its own pid and that of a program it starts, then hangs at the gate.
QString hangingAt(const QString &gate)
{
    return QStringLiteral("echo $$ >> \"$0.pids\"\nsleep 600 &\necho $! >> \"$0.pids\"\ngate %1\n").arg(gate);
}

// /proc/PID/stat from the state on (the fields after the command's name); empty once reaped.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).trimmed().split(' ');
}

constexpr int stateField = 0; // the third field of the whole line
constexpr int startTimeField = 19; // the 22nd: clock ticks after boot

// A process named by its pid and its start time: once it is reaped, a busy machine may give the
// same pid to another process within seconds.
struct Process {
    qint64 pid = 0;
    QByteArray started;
};

QList<Process> processesOf(const FakeProgram &program)
{
    QList<Process> processes;
    for (const QByteArray &line : readFile(program.path() + QStringLiteral(".pids")).split('\n'))
        if (!line.isEmpty()) {
            const qint64 pid = line.toLongLong();
            processes.append({ pid, statFields(pid).value(startTimeField) });
        }
    return processes;
}

// Gone, a zombie left for whoever adopted it to reap, or gone with its pid taken by another since.
bool gone(const Process &process)
{
    const QList<QByteArray> fields = statFields(process.pid);
    return fields.size() <= startTimeField || fields[stateField] == "Z" || fields[startTimeField] != process.started;
}

// What a survivor is, for the failure message.
QByteArray whatIs(const Process &process)
{
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(process.pid));
    if (!command.open(QIODevice::ReadOnly))
        return QByteArray::number(process.pid) + " (gone)";
    return QByteArray::number(process.pid) + ": " + statFields(process.pid).join(' ') + " | "
        + command.readAll().replace('\0', ' ');
}

// The configurator in a process and a process group of its own, as a terminal would start it.
struct RunningConfigurator {
    QProcess process;

    RunningConfigurator(const TestPlaces &test, const QString &work)
    {
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({ QStringLiteral("--configurator"), test.root(), work });
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start();
    }
    ~RunningConfigurator()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process.processId()), SIGKILL);
            process.waitForFinished(10000);
        }
    }
    void tell(const QByteArray &command) { process.write(command + '\n'); }
    void interrupt() const { ::kill(-pid_t(process.processId()), SIGINT); }
};

QAction *quitItem(Configurator &delegate)
{
    for (QAction *top : delegate.window()->menuBar()->actions())
        if (top->menu())
            for (QAction *item : top->menu()->actions())
                if (item->text() == QStringLiteral("Quit TarnwickPro"))
                    return item;
    qFatal("no Quit item");
}

// The other side of RunningConfigurator: launches as main() does, starts the work, and
// quits or closes the window when told to on standard input.
int runConfigurator(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    Configurator delegate(TestPlaces::placesIn(arguments.at(2)));
    delegate.launch();

    const QString work = arguments.at(3);
    QTimer::singleShot(0, &delegate, [&delegate, work] {
        if (work == QStringLiteral("probe")) {
            typeAndOk(QStringLiteral("10.8.0.99"));
            delegate.configuration().addRadio();
        } else {
            delegate.configuration().save();
        }
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &delegate, [&delegate] {
        char command[16] = {};
        const ssize_t got = ::read(STDIN_FILENO, command, sizeof command - 1);
        if (got > 0 && QByteArray(command).startsWith("quit"))
            quitItem(delegate)->trigger();
        else if (got > 0)
            delegate.window()->close();
    });
    return application.exec();
}

} // namespace

void BackgroundWorkTest::saveDoesNotWaitBehindAStatusCheck()
{
    // A one-CPU machine: Qt's global pool has a single thread.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const auto restore = qScopeGuard([threads] { QThreadPool::globalInstance()->setMaxThreadCount(threads); });

    BuiltWindow saving(document.toUtf8());
    saving.test.serviceManager->setBehaviour(QStringLiteral("gate status\nexit 113"));
    Configurator &delegate = saving.open();
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    delegate.service().refreshService();
    QTRY_VERIFY_WITH_TIMEOUT(saving.test.serviceManager->waitingAt(QStringLiteral("status")), 20000);

    QVERIFY(saving.saveAndWait());
    QCOMPARE(statusLine(delegate)->text(), saved);
    QVERIFY(delegate.service().isChecking()); // the status check still hangs
    QCOMPARE(checked.count(), 0);

    saving.test.serviceManager->open(QStringLiteral("status"));
    QVERIFY(checked.wait(20000));
}

void BackgroundWorkTest::endingEndsRunningWorkAndItsChildren_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::newRow("Quit TarnwickPro") << QByteArray("quit");
    QTest::newRow("closing the window") << QByteArray("close");
    QTest::newRow("interrupt from the terminal") << QByteArray();
}

void BackgroundWorkTest::endingEndsRunningWorkAndItsChildren()
{
    QFETCH(QByteArray, how);
    TestPlaces test;
    test.writeConfig(document.toUtf8());
    test.serviceManager->setBehaviour(hangingAt(QStringLiteral("status"))); // the launch's status check
    test.service->setBehaviour(hangingAt(QStringLiteral("probe"))); // a radio that never answers
    RunningConfigurator configurator(test, QStringLiteral("probe"));
    QTRY_VERIFY_WITH_TIMEOUT(test.serviceManager->waitingAt(QStringLiteral("status")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(test.service->waitingAt(QStringLiteral("probe")), 20000);
    const QList<Process> children = processesOf(*test.serviceManager) + processesOf(*test.service);
    QCOMPARE(children.size(), 4);

    QElapsedTimer ending;
    ending.start();
    if (how.isEmpty())
        configurator.interrupt();
    else
        configurator.tell(how);
    QVERIFY(configurator.process.waitForFinished(20000));
    QVERIFY2(ending.elapsed() < 1000, QByteArray::number(ending.elapsed()) + " ms");
    if (how.isEmpty()) {
        QCOMPARE(configurator.process.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(configurator.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(configurator.process.exitCode(), 0);
    }
    for (const Process &child : children)
        QTRY_VERIFY2_WITH_TIMEOUT(gone(child), whatIs(child).constData(), 5000);
}

void BackgroundWorkTest::startedImportJobIsLeftToFinish_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::newRow("Quit TarnwickPro") << QByteArray("quit");
    QTest::newRow("interrupt from the terminal") << QByteArray();
}

void BackgroundWorkTest::startedImportJobIsLeftToFinish()
{
    QFETCH(QByteArray, how);
    TestPlaces test;
    test.writeConfig(document.toUtf8());
    test.service->setBehaviour(QStringLiteral("echo $$ >> \"$0.pids\"\ngate import\ncp \"$4\" \"$0.imported\""));
    RunningConfigurator configurator(test, QStringLiteral("save"));
    QTRY_VERIFY_WITH_TIMEOUT(test.service->waitingAt(QStringLiteral("import")), 20000);

    // The commit runs off the main thread: the window still answers Quit.
    QElapsedTimer ending;
    ending.start();
    if (how.isEmpty())
        configurator.interrupt();
    else
        configurator.tell(how);
    QVERIFY(configurator.process.waitForFinished(20000));
    QVERIFY2(ending.elapsed() < 1000, QByteArray::number(ending.elapsed()) + " ms");
    const QList<Process> job = processesOf(*test.service);
    QCOMPARE(job.size(), 1);
    QVERIFY(!gone(job.first()));

    test.service->open(QStringLiteral("import"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(test.service->path() + QStringLiteral(".imported")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(gone(job.first()), 20000);
    QCOMPARE(parsedObject(readFile(test.service->path() + QStringLiteral(".imported"))), parsedObject(document.toUtf8()));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--configurator") == 0)
        return runConfigurator(argc, argv);
    QApplication application(argc, argv);
    BackgroundWorkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_background_work.moc"
