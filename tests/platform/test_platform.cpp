#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void newFileFollowsAndOverwritesNothing();
    void processJoinsOutputAndReportsStatus_data();
    void processJoinsOutputAndReportsStatus();
    void processThatCannotStart();
    void errorForms();
    void canonicalEquivalence();
};

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

void PlatformTest::newFileFollowsAndOverwritesNothing()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.json"));
    QVERIFY(platform::succeeded(platform::writeNewFile(fresh, "{}")));
    QCOMPARE(contents(fresh), QByteArray("{}"));

    // Something already there: a file, a link to a file, a link to nowhere.
    QVERIFY(platform::writeNewFile(fresh, "[]"));
    QCOMPARE(contents(fresh), QByteArray("{}"));

    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(platform::succeeded(platform::writeNewFile(target, "keep")));
    const QString link = dir.filePath(QStringLiteral("link.json"));
    QVERIFY(QFile::link(target, link));
    QVERIFY(platform::writeNewFile(link, "evil"));
    QCOMPARE(contents(target), QByteArray("keep"));

    const QString nowhere = dir.filePath(QStringLiteral("nowhere"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.json"));
    QVERIFY(QFile::link(nowhere, dangling));
    QVERIFY(platform::writeNewFile(dangling, "evil"));
    QVERIFY(!QFile::exists(nowhere));
}

void PlatformTest::processJoinsOutputAndReportsStatus_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");

    QTest::newRow("both streams in one") << QStringLiteral("echo out; echo err >&2; echo out2") << 0
                                         << QStringLiteral("out\nerr\nout2\n");
    QTest::newRow("exit status") << QStringLiteral("printf x; exit 3") << 3 << QStringLiteral("x");
    QTest::newRow("invalid UTF-8 replaced") << QStringLiteral("printf 'a\\xffb\\xc3'") << 0 << QStringLiteral("a\uFFFDb\uFFFD");
    QTest::newRow("more than a pipe holds") << QStringLiteral("head -c 300000 /dev/zero | tr '\\0' y") << 0
                                            << QString(300000, QLatin1Char('y'));
    // The child's own exit is not the end of its output: what it started may still be writing.
    QTest::newRow("grandchild writes after the child exits")
        << QStringLiteral("(while s=$(cut -d' ' -f3 /proc/$$/stat 2>/dev/null) && [ \"$s\" != Z ]; do sleep 0.01; done\n"
                          " echo '{\"serialNumber\":\"1019\"}') &\nexit 0")
        << 0 << QStringLiteral("{\"serialNumber\":\"1019\"}\n");
    QTest::newRow("killed by a signal") << QStringLiteral("kill -9 $$") << -1 << QString();
}

void PlatformTest::processJoinsOutputAndReportsStatus()
{
    QFETCH(QString, script);
    const auto run = platform::runProcess(QStringLiteral("/bin/bash"), { QStringLiteral("-c"), script });
    QVERIFY(std::holds_alternative<platform::ProcessOutput>(run));
    const auto &ran = std::get<platform::ProcessOutput>(run);
    QTEST(ran.status, "status");
    QTEST(ran.output, "output");
}

void PlatformTest::processThatCannotStart()
{
    const auto run = platform::runProcess(QStringLiteral("/nonexistent/TarnwickPro"), {});
    QVERIFY(std::holds_alternative<platform::Failure>(run));
    QVERIFY(!std::get<platform::Failure>(run).localizedDescription().isEmpty());
}

void PlatformTest::errorForms()
{
    const platform::Failure own = platform::Failure::message(QStringLiteral("Invalid configuration"));
    QVERIFY(own.localizedDescription().contains(QStringLiteral("Invalid configuration")));
    QCOMPARE(own.printed(), QStringLiteral("Error Domain=Invalid configuration Code=1 \"%1\"").arg(own.localizedDescription()));
    const platform::Failure described { QStringLiteral("QFileDevice"), 5, QStringLiteral("No such file") };
    QCOMPARE(described.localizedDescription(), QStringLiteral("No such file"));
    QCOMPARE(described.printed(), QStringLiteral("Error Domain=QFileDevice Code=5 \"No such file\""));
}

void PlatformTest::canonicalEquivalence()
{
    QVERIFY(platform::sameText(QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301")));
    QVERIFY(!platform::sameText(QStringLiteral("abc"), QStringLiteral("ABC")));
    QVERIFY(!platform::sameText(QStringLiteral("abc"), QStringLiteral("abc ")));
    QVERIFY(!platform::sameText(QStringLiteral("\uFB01"), QStringLiteral("fi"))); // compatibility is not canonical
}

QTEST_APPLESS_MAIN(PlatformTest)
#include "test_platform.moc"
