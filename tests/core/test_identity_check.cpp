#include "core/IdentityCheck.h"
#include "platform/Json.h"

#include <QtTest>

// The check on its own, against a probe that answers from a table.
class IdentityCheckTest : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void outputIsTheDocumentWriters();
    void snapshotThatIsNotJsonEndsWithTheParsersError();
};

namespace {

const QString serial = QStringLiteral("1019-4321-66AB-77CD");

platform::JsonObject parsedObject(const QString &json)
{
    const auto parsed = platform::parseJson(json.toUtf8());
    const auto *value = std::get_if<platform::JsonValue>(&parsed);
    if (!value || !value->isObject())
        qFatal("fixture is not a JSON object: %s", qPrintable(json));
    return value->toObject();
}

// A radio whose details are all on record, with members the check must leave alone.
QString complete(const QString &address)
{
    return QStringLiteral(R"({"name": "Shack", "model": "FLEX-6600", "ipAddress": "%1", "serialNumber": "%2",
        "callsign": "G4TWK", "version": "3.7.4", "enabled": true, "note": {"rack": 2}})")
        .arg(address, serial);
}

QString document(const QStringList &radios)
{
    return QStringLiteral(R"({"broadcastIntervalMs": 1500, "owner": "club", "radios": [%1]})").arg(radios.join(u','));
}

// What the probe tells about a radio: a string stands for an error with that text.
struct Answers {
    platform::JsonObject byAddress;
    QStringList probed;

    probe::Outcome operator()(const QString &address)
    {
        probed.append(address);
        const platform::JsonValue answer = byAddress.value(address);
        if (answer.isObject())
            return answer.toObject();
        return platform::Failure { answer.toString(), 7, QStringLiteral("probe said ") + answer.toString() };
    }
};

} // namespace

void IdentityCheckTest::outcomes_data()
{
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<QString>("answers"); // address -> details object, or an error text
    QTest::addColumn<QString>("expected"); // the checked document, or an error object {"domain", "code", "description"}
    QTest::addColumn<QStringList>("probed");

    const QString read = QStringLiteral(
        R"({"name": "Tower", "model": "FLEX-8400", "serialNumber": "2211-0070-8400-1100", "callsign": "M0XYZ", "version": "3.8.19"})");
    const QString readMerged = QStringLiteral(R"({"name": "Tower", "model": "FLEX-8400", "ipAddress": "10.8.0.35",
        "serialNumber": "2211-0070-8400-1100", "callsign": "M0XYZ", "version": "3.8.19", "enabled": false})");
    const auto invalid = [](const QString &text) { return QStringLiteral(R"({"domain": "%1", "code": 1})").arg(text); };

    QTest::newRow("every detail on record: nothing probed, document kept")
        << document({ complete("10.8.0.21"), complete("10.8.0.22") }) << "{}"
        << document({ complete("10.8.0.21"), complete("10.8.0.22") }) << QStringList {};
    QTest::newRow("no radios") << document({}) << "{}" << document({}) << QStringList {};

    for (const auto &[label, serialMember] : QList<std::pair<const char *, QString>> {
             { "placeholder serial", R"("serialNumber": "0000-0000-0000-0000",)" }, { "empty serial", R"("serialNumber": "",)" },
             { "serial a number", R"("serialNumber": 22110070,)" }, { "no serial", "" } })
        QTest::newRow(qPrintable(QStringLiteral("%1: taken without comparison").arg(label)))
            << document({ complete("10.8.0.21"),
                   QStringLiteral(R"({"ipAddress": "10.8.0.35", %1 "version": "3.8.19", "enabled": false})").arg(serialMember) })
            << QStringLiteral(R"({"10.8.0.35": %1})").arg(read) << document({ complete("10.8.0.21"), readMerged })
            << QStringList { "10.8.0.35" };

    QTest::newRow("empty version: the five details refreshed, others untouched")
        << document({ QStringLiteral(R"({"name": "Old", "ipAddress": "10.8.0.21", "serialNumber": "%1", "callsign": "G4OLD",
              "version": "", "enabled": true, "note": {"rack": 2}})")
                          .arg(serial) })
        << QStringLiteral(R"({"10.8.0.21": {"name": "Shack", "model": "FLEX-6600", "serialNumber": "%1", "callsign": "G4TWK",
              "version": "3.7.4", "ipAddress": "10.9.9.9", "enabled": false, "extra": 1}})")
               .arg(serial)
        << document({ complete("10.8.0.21") }) << QStringList { "10.8.0.21" };
    QTest::newRow("version missing; an answer without callsign removes it, odd types copied as they are")
        << document({ QStringLiteral(R"({"ipAddress": "10.8.0.21", "serialNumber": "%1", "callsign": "G4OLD"})").arg(serial) })
        << QStringLiteral(R"({"10.8.0.21": {"serialNumber": "%1", "version": 374, "name": null}})").arg(serial)
        << document({ QStringLiteral(R"({"ipAddress": "10.8.0.21", "serialNumber": "%1", "version": 374, "name": null})")
                          .arg(serial) })
        << QStringList { "10.8.0.21" };
    QTest::newRow("version a number counts as missing")
        << document({ QStringLiteral(R"({"ipAddress": "10.8.0.21", "serialNumber": "%1", "version": 3})").arg(serial) })
        << QStringLiteral(R"({"10.8.0.21": {"serialNumber": "%1", "version": "3.7.4"}})").arg(serial)
        << document({ QStringLiteral(R"({"ipAddress": "10.8.0.21", "serialNumber": "%1", "version": "3.7.4"})").arg(serial) })
        << QStringList { "10.8.0.21" };
    QTest::newRow("serial in another but equivalent Unicode form")
        << document({ QStringLiteral(u"{\"ipAddress\": \"10.8.0.21\", \"serialNumber\": \"CAF\u00c9-1\", \"version\": \"\"}") })
        << QStringLiteral(u"{\"10.8.0.21\": {\"serialNumber\": \"CAFE\u0301-1\", \"version\": \"3.7.4\"}}")
        << document(
               { QStringLiteral(u"{\"ipAddress\": \"10.8.0.21\", \"serialNumber\": \"CAFE\u0301-1\", \"version\": \"3.7.4\"}") })
        << QStringList { "10.8.0.21" };
    QTest::newRow("empty address is probed")
        << document({ R"({"ipAddress": "", "serialNumber": "0000-0000-0000-0000"})" }) << QStringLiteral(R"({"": %1})").arg(read)
        << document(
               { QStringLiteral(R"({"name": "Tower", "model": "FLEX-8400", "ipAddress": "", "serialNumber": "2211-0070-8400-1100",
              "callsign": "M0XYZ", "version": "3.8.19"})") })
        << QStringList { "" };

    const QString stale = QStringLiteral(R"({"ipAddress": "10.8.0.21", "serialNumber": "%1", "version": ""})").arg(serial);
    for (const auto &[label, reported] :
        QList<std::pair<const char *, QString>> { { "another serial", R"("serialNumber": "9999-0000-0000-0001")" },
            { "the serial in lower case", QStringLiteral(R"("serialNumber": "%1")").arg(serial.toLower()) },
            { "the serial with a trailing space", QStringLiteral(R"("serialNumber": "%1 ")").arg(serial) },
            { "no serial", R"("name": "Shack")" }, { "the serial as a number", R"("serialNumber": 1019)" } })
        QTest::newRow(qPrintable(QStringLiteral("radio answers with %1").arg(label)))
            << document({ complete("10.8.0.22"), stale })
            << QStringLiteral(R"({"10.8.0.21": {%1, "version": "3.7.4"}})").arg(reported)
            << invalid("Radio serial does not match at 10.8.0.21") << QStringList { "10.8.0.21" };

    QTest::newRow("second of three fails: the third is never probed")
        << document({ R"({"ipAddress": "10.8.0.1", "version": ""})", R"({"ipAddress": "10.8.0.2", "version": ""})",
               R"({"ipAddress": "10.8.0.3", "version": ""})" })
        << QStringLiteral(R"({"10.8.0.1": %1, "10.8.0.2": "unreachable", "10.8.0.3": %1})").arg(read)
        << R"({"domain": "unreachable", "code": 7, "description": "probe said unreachable"})"
        << QStringList { "10.8.0.1", "10.8.0.2" };
    QTest::newRow("no address") << document({ complete("10.8.0.21"), R"({"serialNumber": "0000-0000-0000-0000"})" }) << "{}"
                                << invalid("Missing radio address") << QStringList {};
    QTest::newRow("address a number") << document({ R"({"ipAddress": 167772161, "version": ""})" }) << "{}"
                                      << invalid("Missing radio address") << QStringList {};
    QTest::newRow("a complete radio needs no address")
        << document({ R"({"serialNumber": "1", "version": "1"})" }) << "{}"
        << document({ R"({"serialNumber": "1", "version": "1"})" }) << QStringList {};

    QTest::newRow("top level an array") << R"([{"radios": []}])"
                                        << "{}" << invalid("Invalid configuration") << QStringList {};
    QTest::newRow("no radios member") << R"({"broadcastIntervalMs": 3000})"
                                      << "{}" << invalid("Invalid configuration") << QStringList {};
    QTest::newRow("radios an object") << R"({"radios": {}})"
                                      << "{}" << invalid("Invalid configuration") << QStringList {};
    QTest::newRow("radios holding a number") << document({ R"({"ipAddress": "10.8.0.1", "version": ""})", "7" }) << "{}"
                                             << invalid("Invalid configuration") << QStringList {};
}

void IdentityCheckTest::outcomes()
{
    QFETCH(QString, snapshot);
    QFETCH(QString, answers);
    QFETCH(QString, expected);
    QFETCH(QStringList, probed);

    Answers probe { parsedObject(answers), {} };
    const identity::Outcome outcome = identity::check(snapshot, std::ref(probe));
    QCOMPARE(probe.probed, probed);

    const platform::JsonObject want = parsedObject(expected);
    if (want.contains(QStringLiteral("domain"))) {
        QVERIFY(std::holds_alternative<platform::Failure>(outcome));
        const platform::Failure wantError { want.value("domain").toString(), int(want.value("code").toInteger().value_or(0)),
            want.value("description").toString() };
        QCOMPARE(std::get<platform::Failure>(outcome), wantError);
    } else {
        if (const auto *error = std::get_if<platform::Failure>(&outcome))
            QFAIL(qPrintable(error->printed()));
        QCOMPARE(parsedObject(QString::fromUtf8(std::get<QByteArray>(outcome))), want);
    }
}

void IdentityCheckTest::outputIsTheDocumentWriters()
{
    // Integers stay integers and keys come out sorted, also when nothing was probed.
    const QString snapshot = QStringLiteral(R"({"radios": [], "broadcastIntervalMs": 1500, "a": [3, 2.5]})");
    const identity::Outcome outcome
        = identity::check(snapshot, [](const QString &) -> probe::Outcome { qFatal("nothing needs probing"); });
    QVERIFY(std::holds_alternative<QByteArray>(outcome));
    const QByteArray text = std::get<QByteArray>(outcome);
    QCOMPARE(text, platform::writeJson(parsedObject(snapshot)).value());
    QVERIFY(text.indexOf("\"a\"") < text.indexOf("\"broadcastIntervalMs\""));
    QVERIFY(text.indexOf("\"broadcastIntervalMs\"") < text.indexOf("\"radios\""));
    QVERIFY(text.contains("1500") && !text.contains("1500."));
}

void IdentityCheckTest::snapshotThatIsNotJsonEndsWithTheParsersError()
{
    for (const QByteArray &snapshot : { QByteArray("{\"radios\": ["), QByteArray(""), QByteArray("42") }) {
        const identity::Outcome outcome
            = identity::check(QString::fromUtf8(snapshot), [](const QString &) -> probe::Outcome { qFatal("nothing to probe"); });
        const auto parserSays = platform::parseJson(snapshot);
        QVERIFY(std::holds_alternative<platform::Failure>(parserSays));
        QVERIFY2(std::holds_alternative<platform::Failure>(outcome), snapshot.constData());
        QCOMPARE(std::get<platform::Failure>(outcome), std::get<platform::Failure>(parserSays));
    }
}

QTEST_GUILESS_MAIN(IdentityCheckTest)
#include "test_identity_check.moc"
