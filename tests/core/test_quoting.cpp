#include "AdministratorFakes.h"
#include "FakeProgram.h"
#include "core/AppRemoval.h"
#include "core/Quoting.h"
#include "platform/Privileged.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

class QuotingTest : public QObject {
    Q_OBJECT
private slots:
    void quotingAndEscaping_data();
    void quotingAndEscaping();
    void eachPathReachesMoveWhole_data();
    void eachPathReachesMoveWhole();
    void runnerReportsWhatWentWrong_data();
    void runnerReportsWhatWentWrong();
};

void QuotingTest::quotingAndEscaping_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("script");

    QTest::newRow("plain") << QStringLiteral("/A/T.app") << QStringLiteral("'/A/T.app'")
                           << QStringLiteral("do shell script \"/bin/mv -n '/A/T.app' '/d'\" with administrator privileges");
    QTest::newRow("single quote") << QStringLiteral("/A/Bob's.app") << QStringLiteral("'/A/Bob'\"'\"'s.app'")
                                  << QStringLiteral(
                                         "do shell script \"/bin/mv -n '/A/Bob'\\\"'\\\"'s.app' '/d'\" with administrator "
                                         "privileges");
    QTest::newRow("blank") << QStringLiteral("/My Apps/T.app") << QStringLiteral("'/My Apps/T.app'")
                           << QStringLiteral(
                                  "do shell script \"/bin/mv -n '/My Apps/T.app' '/d'\" with administrator privileges");
    QTest::newRow("backslash") << QStringLiteral("/A\\B/T.app") << QStringLiteral("'/A\\B/T.app'")
                               << QStringLiteral(
                                      "do shell script \"/bin/mv -n '/A\\\\B/T.app' '/d'\" with administrator privileges");
    QTest::newRow("double quote") << QStringLiteral("/A\"B/T.app") << QStringLiteral("'/A\"B/T.app'")
                                  << QStringLiteral(
                                         "do shell script \"/bin/mv -n '/A\\\"B/T.app' '/d'\" with administrator privileges");
    // A backslash before a quote: doubling must come first, or the quote's own backslash would be doubled too.
    QTest::newRow("backslash then double quote")
        << QStringLiteral("/A\\\"/T.app") << QStringLiteral("'/A\\\"/T.app'")
        << QStringLiteral("do shell script \"/bin/mv -n '/A\\\\\\\"/T.app' '/d'\" with administrator privileges");
}

void QuotingTest::quotingAndEscaping()
{
    QFETCH(QString, path);
    QTEST(uninstall::shellQuoted(path), "quoted");
    QCOMPARE(uninstall::moveCommand(path, QStringLiteral("/d")),
        QStringLiteral("/bin/mv -n ") + uninstall::shellQuoted(path) + QStringLiteral(" '/d'"));
    QTEST(uninstall::administratorScript(uninstall::moveCommand(path, QStringLiteral("/d"))), "script");
    QCOMPARE(uninstall::handOverCommand(QStringLiteral("/bin/chown"), 501, path),
        QStringLiteral("'/bin/chown' -hR 501 ") + uninstall::shellQuoted(path));
    QCOMPARE(uninstall::removeCommand({ path, QStringLiteral("/b") }, QStringLiteral("/f")),
        QStringLiteral("/bin/rm -f -- ") + uninstall::shellQuoted(path)
            + QStringLiteral(" '/b' && { /bin/rmdir -- '/f' 2>/dev/null || :; }"));
}

void QuotingTest::eachPathReachesMoveWhole_data()
{
    QTest::addColumn<bool>("throughAppleScript");
    QTest::addColumn<QString>("folder");

    const QStringList folders { QStringLiteral("Bob's Apps"), QStringLiteral("My Apps"), QStringLiteral("back\\slash"),
        QStringLiteral("say \"hi\""), QStringLiteral("all ' \\ \" $(touch pwned) `x` *") };
    for (const bool apple : { true, false })
        for (const QString &folder : folders)
            QTest::addRow("%s, %s", apple ? "osascript" : "pkexec", qPrintable(folder)) << apple << folder;
}

void QuotingTest::eachPathReachesMoveWhole()
{
    QFETCH(bool, throughAppleScript);
    QFETCH(QString, folder);
    QTemporaryDir root;
    const QString app = root.filePath(folder + QStringLiteral("/TarnwickPro.app"));
    const QString trash = root.filePath(folder + QStringLiteral(" Trash"));
    QVERIFY(QDir().mkpath(app + QStringLiteral("/Contents")));
    QVERIFY(QDir().mkpath(trash));
    const QString destination = trash + QStringLiteral("/TarnwickPro-1.app");

    // Installed beside the bundle, in the same hostile folder.
    const QString installed = root.filePath(folder + QStringLiteral("/lib"));
    const QString launcher = root.filePath(folder + QStringLiteral("/bin's launcher"));
    QVERIFY(QDir().mkpath(installed));
    QVERIFY(QFile::link(app, launcher));

    const FakeProgram runner(root.filePath(QStringLiteral("bin/runner")));
    runner.setBehaviour(throughAppleScript ? fakeOsascript() : fakePkexec());
    // Run as root, the hand-over can be seen: the item goes to an owner that is not root.
    const uint owner = ::geteuid() == 0 ? 4242 : ::geteuid();
    platform::Places places = platform::Places::forLinux(app, root.path(), root.path(), owner);
    places.chown = QStandardPaths::findExecutable(QStringLiteral("chown"));
    const QString command = uninstall::administratorCommand(places, app, destination, { { launcher }, installed });
    const QStringList arguments = throughAppleScript
        ? QStringList { QStringLiteral("-e"), uninstall::administratorScript(command) }
        : QStringList { QStringLiteral("/bin/sh"), QStringLiteral("-c"), command };

    const auto error = platform::runPrivileged(runner.path(), arguments);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QVERIFY(!QFile::exists(app));
    QVERIFY(QFileInfo(destination + QStringLiteral("/Contents")).isDir());
    QCOMPARE(QDir(trash).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { QStringLiteral("TarnwickPro-1.app") });
    QVERIFY(!QFile::exists(QStringLiteral("pwned")) && !QFile::exists(root.filePath(QStringLiteral("pwned"))));
    for (const QString &item : { destination, destination + QStringLiteral("/Contents") })
        QCOMPARE(QFileInfo(item).ownerId(), owner);
    QVERIFY(!QFileInfo(launcher).isSymLink());
    QVERIFY(!QFileInfo::exists(installed));
}

void QuotingTest::runnerReportsWhatWentWrong_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("error");

    QTest::newRow("prompt cancelled") << QStringLiteral("echo '0:97: execution error: User canceled. (-128)' >&2; exit 1")
                                      << QStringLiteral("0:97: execution error: User canceled. (-128)");
    QTest::newRow("failed silently") << QStringLiteral("exit 126") << QStringLiteral("runner ended with status 126.");
    QTest::newRow("ended by a signal") << QStringLiteral("kill -9 $$") << QStringLiteral("runner was ended before it finished.");
    QTest::newRow("succeeded") << QStringLiteral("echo done; exit 0") << QString();
}

void QuotingTest::runnerReportsWhatWentWrong()
{
    QFETCH(QString, behaviour);
    QFETCH(QString, error);
    QTemporaryDir root;
    const FakeProgram runner(root.filePath(QStringLiteral("runner")));
    runner.setBehaviour(behaviour);
    QCOMPARE(platform::runPrivileged(runner.path(), {}).value_or(QString()), error);

    const auto missing = platform::runPrivileged(root.filePath(QStringLiteral("none")), {});
    QVERIFY(missing && !missing->isEmpty());
}

QTEST_GUILESS_MAIN(QuotingTest)
#include "test_quoting.moc"
