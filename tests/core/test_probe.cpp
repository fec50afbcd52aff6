#include "TestPlaces.h"
#include "core/Probe.h"
#include "platform/Json.h"
#include "platform/Process.h"

#include <QFile>
#include <QtTest>

// The discover job run against a fake service executable whose output and
// status each row sets.
class ProbeTest : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void addressIsPassedOnUnchanged_data();
    void addressIsPassedOnUnchanged();
    void anExecutableThatCannotStartRaisesTheStartError_data();
    void anExecutableThatCannotStartRaisesTheStartError();
};

namespace {

enum class Kind { Details, OutputError, ParseError };

QByteArray detailsLine()
{
    return R"({"callsign":"G4TWK","model":"FLEX-6600","name":"Shack","serialNumber":"1019-4321-6600-7788","version":"3.7.4"})";
}

} // namespace

Q_DECLARE_METATYPE(Kind)

void ProbeTest::outcomes_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<Kind>("kind");
    // Details: the object's JSON. Output error: the whole output. Parse error: the line the parser was given.
    QTest::addColumn<QString>("expected");

    const QString object = QString::fromUtf8(detailsLine());
    const QString quoted = shellQuoted(object);

    QTest::newRow("progress lines, then the object")
        << "echo 'Looking for 10.8.0.21\u2026'; echo 'Found it'; echo " + quoted << Kind::Details << object;
    QTest::newRow("blank lines after the object") << "echo " + quoted + "; printf '\\n\\n\\n'" << Kind::Details << object;
    QTest::newRow("object on the error stream") << "echo progress; echo " + quoted + " >&2" << Kind::Details << object;
    QTest::newRow("invalid UTF-8 inside the object")
        << R"(printf '{"name":"a\xffb"}\n')" << Kind::Details << QStringLiteral(u"{\"name\":\"a\uFFFDb\"}");

    QTest::newRow("empty output") << "exit 0" << Kind::OutputError << "";
    QTest::newRow("only line feeds") << "printf '\\n\\n'" << Kind::OutputError << "\n\n";
    QTest::newRow("array on the last line") << "echo progress; echo '[1, 2]'" << Kind::OutputError << "progress\n[1, 2]\n";
    QTest::newRow("status 1 with an object line") << "echo " + quoted + "; exit 1" << Kind::OutputError << object + "\n";
    QTest::newRow("status 2 with invalid UTF-8 and stderr")
        << R"(printf 'no radio \xff\n'; echo 'timed out' >&2; exit 2)" << Kind::OutputError
        << QStringLiteral(u"no radio \uFFFD\ntimed out\n");

    QTest::newRow("plain text on the last line") << "echo " + quoted + "; echo done" << Kind::ParseError << "done";
    QTest::newRow("stderr text after the object")
        << "echo " + quoted + "; echo 'warning: slow link' >&2" << Kind::ParseError << "warning: slow link";
    QTest::newRow("a bare number") << "echo 42" << Kind::ParseError << "42";
    QTest::newRow("a bare string") << R"(echo '"FLEX-6600"')" << Kind::ParseError << "\"FLEX-6600\"";
    QTest::newRow("a truncated object") << R"(printf '{"name": "Sha')" << Kind::ParseError << "{\"name\": \"Sha";
    // Text Qt's parser took for JSON: a radio's details must be JSON.
    QTest::newRow("half a surrogate pair") << R"(echo '{"name":"\udc00"}')" << Kind::ParseError << R"({"name":"\udc00"})";
    QTest::newRow("a raw tab in a string") << R"(printf '{"name":"a\tb"}\n')" << Kind::ParseError << "{\"name\":\"a\tb\"}";
    QTest::newRow("a number without its zero") << R"(echo '{"slices":.5}')" << Kind::ParseError << R"({"slices":.5})";
}

void ProbeTest::outcomes()
{
    QFETCH(QString, behaviour);
    QFETCH(Kind, kind);
    QFETCH(QString, expected);

    TestPlaces test;
    test.service->setBehaviour(behaviour);
    const probe::Outcome outcome = probe::discovery(test.places, QStringLiteral("10.8.0.21"));

    switch (kind) {
    case Kind::Details: {
        if (const auto *error = std::get_if<platform::Failure>(&outcome))
            QFAIL(qPrintable(error->printed()));
        const platform::JsonObject details = std::get<platform::JsonObject>(outcome);
        QCOMPARE(platform::JsonValue(details), std::get<platform::JsonValue>(platform::parseJson(expected.toUtf8())));
        QVERIFY(!details.isEmpty());
        break;
    }
    case Kind::OutputError:
        QVERIFY(std::holds_alternative<platform::Failure>(outcome));
        QCOMPARE(std::get<platform::Failure>(outcome), (platform::Failure { expected, 1, expected }));
        break;
    case Kind::ParseError: {
        QVERIFY(std::holds_alternative<platform::Failure>(outcome));
        const auto parserSays = platform::parseJson(expected.toUtf8());
        QVERIFY(std::holds_alternative<platform::Failure>(parserSays));
        QCOMPARE(std::get<platform::Failure>(outcome), std::get<platform::Failure>(parserSays));
        QCOMPARE(std::get<platform::Failure>(outcome).domain, QStringLiteral("JSONParseError"));
        break;
    }
    }
}

void ProbeTest::addressIsPassedOnUnchanged_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("an address") << "10.8.0.21";
    QTest::newRow("empty") << "";
    QTest::newRow("spaces and a shell word") << " 10.8.0.21; rm -rf ~ ";
    QTest::newRow("not an address at all") << "$(whoami) \u00e9";
}

void ProbeTest::addressIsPassedOnUnchanged()
{
    QFETCH(QString, address);
    TestPlaces test;
    test.service->setBehaviour(QStringLiteral("echo '{}'"));
    QVERIFY(std::holds_alternative<platform::JsonObject>(probe::discovery(test.places, address)));
    QCOMPARE(test.service->calls(), (QList<QStringList> { { QStringLiteral("--discover"), address } }));
}

void ProbeTest::anExecutableThatCannotStartRaisesTheStartError_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("not executable") << false;
    QTest::newRow("missing") << true;
}

void ProbeTest::anExecutableThatCannotStartRaisesTheStartError()
{
    QFETCH(bool, removed);
    TestPlaces test;
    const QString path = test.service->path();
    if (removed)
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

    const probe::Outcome outcome = probe::discovery(test.places, QStringLiteral("10.8.0.21"));
    QVERIFY(std::holds_alternative<platform::Failure>(outcome));
    const auto started = platform::runProcess(path, { QStringLiteral("--discover"), QStringLiteral("10.8.0.21") });
    QVERIFY(std::holds_alternative<platform::Failure>(started));
    QCOMPARE(std::get<platform::Failure>(outcome), std::get<platform::Failure>(started));
    QCOMPARE(std::get<platform::Failure>(outcome).domain, QStringLiteral("POSIX"));
}

QTEST_GUILESS_MAIN(ProbeTest)
#include "test_probe.moc"
