#include "core/Document.h"
#include "core/PortNote.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// The document rules on their own: which texts are usable, how members are
// read, and what the one writer makes of a document.
class DocumentTest : public QObject {
    Q_OBJECT
private slots:
    void usability_data();
    void usability();
    void listedRadiosKeepOrderAndMembers();
    void textMember_data();
    void textMember();
    void enabled_data();
    void enabled();
    void numbersSurviveARewrite_data();
    void numbersSurviveARewrite();
    void writerSortsKeysAtEveryLevel();
    void stringsAreWrittenAsBefore();
    void mixedStringsAreWrittenAsBefore_data();
    void mixedStringsAreWrittenAsBefore();
    void nonJsonIsRefused_data();
    void nonJsonIsRefused();
    void writerRefusesScalars_data();
    void writerRefusesScalars();
    void emptyDocumentHasItsTwoMembers();
    void portNote_data();
    void portNote();
};

namespace {

platform::JsonValue parsed(const QByteArray &text)
{
    const auto result = platform::parseJson(text);
    const auto *value = std::get_if<platform::JsonValue>(&result);
    if (!value)
        qFatal("fixture is not JSON: %s", text.constData());
    return *value;
}

// An entry holding one member, written as JSON text ("" leaves it out).
platform::JsonObject entryWith(const QByteArray &key, const QByteArray &valueText)
{
    if (valueText.isEmpty())
        return {};
    return parsed("{\"" + key + "\": " + valueText + "}").toObject();
}

} // namespace

void DocumentTest::usability_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("radios"); // -1: not usable

    QTest::newRow("no radios yet") << R"({"radios": []})" << 0;
    QTest::newRow("two objects") << R"({"radios": [{}, {"name": "A"}], "other": 1})" << 2;
    QTest::newRow("an object and a number") << R"({"radios": [{"name": "A"}, 7]})" << -1;
    QTest::newRow("an object and null") << R"({"radios": [{"name": "A"}, null]})" << -1;
    QTest::newRow("an object and an array") << R"({"radios": [{"name": "A"}, []]})" << -1;
    QTest::newRow("a string element") << R"({"radios": ["10.0.0.1"]})" << -1;
    QTest::newRow("top level is an array") << R"([{"radios": []}])" << -1;
    QTest::newRow("radios missing") << R"({"broadcastIntervalMs": 3000})" << -1;
    QTest::newRow("radios is an object") << R"({"radios": {"name": "A"}})" << -1;
    QTest::newRow("radios is null") << R"({"radios": null})" << -1;
    QTest::newRow("Radios in another case") << R"({"Radios": []})" << -1;
    QTest::newRow("not JSON") << "radios" << -1;
    QTest::newRow("empty text") << "" << -1;
    QTest::newRow("truncated") << R"({"radios": [{})" << -1;
    QTest::newRow("trailing text") << R"({"radios": []} x)" << -1;
}

void DocumentTest::usability()
{
    QFETCH(QString, text);
    QFETCH(int, radios);

    const auto result = platform::parseJson(text.toUtf8());
    const auto *value = std::get_if<platform::JsonValue>(&result);
    const auto usable = value ? document::usableRadios(*value) : std::nullopt;
    QCOMPARE(usable.has_value(), radios >= 0);
    if (usable)
        QCOMPARE(usable->size(), radios);
    QCOMPARE(document::listedRadios(text).size(), std::max(radios, 0));
}

void DocumentTest::listedRadiosKeepOrderAndMembers()
{
    const QList<platform::JsonObject> radios = document::listedRadios(QStringLiteral(
        R"({"radios": [{"name": "Zulu", "extra": {"b": [1, 2]}}, {"name": "Alpha"}, {"name": "Mike", "enabled": true}]})"));
    QCOMPARE(radios.size(), 3);
    QCOMPARE(radios.at(0).value("name").toString(), QStringLiteral("Zulu"));
    QCOMPARE(radios.at(1).value("name").toString(), QStringLiteral("Alpha"));
    QCOMPARE(radios.at(2).value("name").toString(), QStringLiteral("Mike"));
    QCOMPARE(radios.at(0).value("extra"), parsed(R"({"b": [1, 2]})"));
}

void DocumentTest::textMember_data()
{
    QTest::addColumn<QByteArray>("value"); // JSON text; empty: the member is missing
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");

    QTest::newRow("string") << QByteArray(R"("FLEX-6600")") << true << QStringLiteral("FLEX-6600");
    QTest::newRow("empty string") << QByteArray(R"("")") << true << QString();
    QTest::newRow("non-ASCII string") << QByteArray(R"("K\u00f6ln \u25cf")") << true << QStringLiteral("K\u00f6ln \u25cf");
    QTest::newRow("integer") << QByteArray("3") << false << QString();
    QTest::newRow("fraction") << QByteArray("3.5") << false << QString();
    QTest::newRow("boolean") << QByteArray("true") << false << QString();
    QTest::newRow("null") << QByteArray("null") << false << QString();
    QTest::newRow("object") << QByteArray(R"({"text": "x"})") << false << QString();
    QTest::newRow("array") << QByteArray(R"(["x"])") << false << QString();
    QTest::newRow("missing") << QByteArray() << false << QString();
}

void DocumentTest::textMember()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, present);
    QFETCH(QString, text);

    const auto member = document::textMember(entryWith("version", value), QStringLiteral("version"));
    QCOMPARE(member.has_value(), present);
    if (member)
        QCOMPARE(*member, text);
}

void DocumentTest::enabled_data()
{
    QTest::addColumn<QByteArray>("value"); // JSON text; empty: the member is missing
    QTest::addColumn<bool>("on");

    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("string true") << QByteArray(R"("true")") << false;
    QTest::newRow("number 1") << QByteArray("1") << false;
    QTest::newRow("number 0") << QByteArray("0") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("array") << QByteArray("[true]") << false;
    QTest::newRow("object") << QByteArray(R"({"enabled": true})") << false;
}

void DocumentTest::enabled()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, on);
    QCOMPARE(document::isEnabled(entryWith("enabled", value)), on);
}

void DocumentTest::numbersSurviveARewrite_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("default interval") << QByteArray("3000") << QByteArray("3000");
    QTest::newRow("other interval") << QByteArray("1500") << QByteArray("1500");
    QTest::newRow("zero") << QByteArray("0") << QByteArray("0");
    QTest::newRow("negative") << QByteArray("-250") << QByteArray("-250");
    QTest::newRow("beyond a double's integers") << QByteArray("9007199254740993") << QByteArray("9007199254740993");
    QTest::newRow("largest 64-bit") << QByteArray("9223372036854775807") << QByteArray("9223372036854775807");
    QTest::newRow("smallest 64-bit") << QByteArray("-9223372036854775808") << QByteArray("-9223372036854775808");
    QTest::newRow("fraction") << QByteArray("0.1") << QByteArray("0.1");
    QTest::newRow("whole fraction") << QByteArray("3000.0") << QByteArray("3000.0");
    QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551616") << QByteArray("18446744073709551616");
}

void DocumentTest::numbersSurviveARewrite()
{
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, written);

    // At the top level and deep inside an entry, as a rewrite carries them.
    const platform::JsonValue document
        = parsed(R"({"broadcastIntervalMs": )" + read + R"(, "radios": [{"relay": {"port": )" + read + "}}]}");
    const std::optional<QString> text = document::draftText(document);
    QVERIFY(text);
    QVERIFY2(text->contains(QStringLiteral("\"broadcastIntervalMs\": ") + QString::fromUtf8(written) + QLatin1Char(',')),
        qPrintable(*text));
    QVERIFY2(text->contains(QStringLiteral("\"port\": ") + QString::fromUtf8(written) + QLatin1Char('\n')), qPrintable(*text));
    QCOMPARE(parsed(text->toUtf8()), document);
}

void DocumentTest::writerSortsKeysAtEveryLevel()
{
    const platform::JsonValue document = parsed(R"({
        "radios": [{"name": "B", "enabled": false, "zone": {"y": 1, "x": [{"d": 1, "c": 2}]}}, {"name": "A"}],
        "broadcastIntervalMs": 1500,
        "Alpha": "upper case sorts first"
    })");
    const std::optional<QString> text = document::draftText(document);
    QVERIFY(text);
    QCOMPARE(*text, QStringLiteral(R"({
    "Alpha": "upper case sorts first",
    "broadcastIntervalMs": 1500,
    "radios": [
        {
            "enabled": false,
            "name": "B",
            "zone": {
                "x": [
                    {
                        "c": 2,
                        "d": 1
                    }
                ],
                "y": 1
            }
        },
        {
            "name": "A"
        }
    ]
}
)"));
}

void DocumentTest::stringsAreWrittenAsBefore()
{
    // Qt's writer wrote the drafts until now: every character it escaped, and none it did not, stays so.
    QString every;
    for (char16_t unit = 1; unit < 0x80; ++unit)
        every += QChar(unit);
    every += QStringLiteral(u"\u00e9\u2028\u2029\ufeff\U0001F600\u25cf");
    const QByteArray ours = platform::writeJson(platform::JsonArray { every }, platform::JsonLayout::Compact).value();
    QCOMPARE(ours, QJsonDocument(QJsonArray { every }).toJson(QJsonDocument::Compact));
    QCOMPARE(parsed(ours).toArray().at(0).toString(), every);
}

void DocumentTest::mixedStringsAreWrittenAsBefore_data()
{
    // Plain ASCII, other characters, escapes and half surrogate pairs next to one another, where
    // the writer moves from one way of writing to another.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("empty") << QString() << QByteArray(R"([""])");
    QTest::newRow("accent between letters") << QStringLiteral(u"a\u00e9b")
                                            << QByteArray("[\"a\xc3\xa9"
                                                          "b\"]");
    QTest::newRow("quote after an accent") << QStringLiteral(u"\u00e9\"x") << QByteArray("[\"\xc3\xa9\\\"x\"]");
    QTest::newRow("control character after an accent") << QStringLiteral(u"\u00e9\u0001") << QByteArray("[\"\xc3\xa9\\u0001\"]");
    QTest::newRow("pair after ASCII") << QStringLiteral(u"ok\U0001F600!") << QByteArray("[\"ok\xf0\x9f\x98\x80!\"]");
    QTest::newRow("high half at the end") << QStringLiteral(u"a") + QChar(0xD800) << QByteArray(R"(["a\ud800"])");
    QTest::newRow("low half first") << QChar(0xDC00) + QStringLiteral(u"b") << QByteArray(R"(["\udc00b"])");
    QTest::newRow("high half before a letter") << QChar(0xD800) + QStringLiteral(u"A") << QByteArray(R"(["\ud800A"])");
    QTest::newRow("high half before a pair")
        << QChar(0xD800) + QStringLiteral(u"\U0001F600") << QByteArray("[\"\\ud800\xf0\x9f\x98\x80\"]");
    QTest::newRow("high half after an accent")
        << QStringLiteral(u"\u00e9") + QChar(0xD800) << QByteArray("[\"\xc3\xa9\\ud800\"]");
}

void DocumentTest::mixedStringsAreWrittenAsBefore()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QCOMPARE(platform::writeJson(platform::JsonArray { text }, platform::JsonLayout::Compact).value(), written);
}

void DocumentTest::nonJsonIsRefused_data()
{
    // Each in an otherwise usable document that names one radio.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("json");

    QTest::newRow("raw tab in a string") << QByteArray("\"a\tb\"") << false;
    QTest::newRow("raw control character") << QByteArray("\"a\x01"
                                                         "b\"")
                                           << false;
    QTest::newRow("raw line feed") << QByteArray("\"a\nb\"") << false;
    QTest::newRow("raw NUL") << QByteArray("\"a\0b\"", 5) << false;
    QTest::newRow("fraction without leading digit") << QByteArray(".5") << false;
    QTest::newRow("fraction without digits") << QByteArray("1.") << false;
    QTest::newRow("hex escape") << QByteArray(R"("\x41")") << false;
    QTest::newRow("lone high surrogate") << QByteArray(R"("\ud800")") << false;
    QTest::newRow("lone low surrogate") << QByteArray(R"("\udc00")") << false;
    QTest::newRow("high surrogate then a letter") << QByteArray(R"("\ud800\u0041")") << false;
    QTest::newRow("surrogate in UTF-8") << QByteArray("\"\xed\xa0\x80\"") << false;
    QTest::newRow("leading zero") << QByteArray("01") << false;
    QTest::newRow("plus sign") << QByteArray("+1") << false;
    QTest::newRow("single quotes") << QByteArray("'a'") << false;
    QTest::newRow("NaN") << QByteArray("NaN") << false;

    QTest::newRow("escaped NUL") << QByteArray(R"("a\u0000b")") << true;
    QTest::newRow("surrogate pair") << QByteArray(R"("\ud83d\ude00")") << true;
    QTest::newRow("negative zero") << QByteArray("-0") << true;
    QTest::newRow("exponent with sign") << QByteArray("1E+2") << true;
}

void DocumentTest::nonJsonIsRefused()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, json);

    const QByteArray text = R"({"radios": [{"name": "Shack", "note": )" + value + "}]}";
    const auto result = platform::parseJson(text);
    QCOMPARE(std::holds_alternative<platform::JsonValue>(result), json);
    if (!json)
        QCOMPARE(std::get<platform::Failure>(result).domain, QStringLiteral("JSONParseError"));
    // A broken file shows no radios, so none can be edited and saved (a draft is always valid UTF-8).
    if (const std::optional<QString> draft = platform::decodeUtf8Strict(text))
        QCOMPARE(document::listedRadios(*draft).size(), json ? 1 : 0);
}

void DocumentTest::writerRefusesScalars_data()
{
    QTest::addColumn<platform::JsonValue>("value");
    QTest::newRow("number") << platform::JsonValue(3000);
    QTest::newRow("string") << platform::JsonValue(QStringLiteral("{}"));
    QTest::newRow("null") << platform::JsonValue(nullptr);
    QTest::newRow("undefined") << platform::JsonValue();
}

void DocumentTest::writerRefusesScalars()
{
    QFETCH(platform::JsonValue, value);
    QVERIFY(!document::draftText(value));
}

void DocumentTest::emptyDocumentHasItsTwoMembers()
{
    const std::optional<QString> text = document::draftText(document::emptyDocument());
    QVERIFY(text);
    QVERIFY2(text->contains(QStringLiteral("\"broadcastIntervalMs\": 3000,")), qPrintable(*text));
    const platform::JsonObject reread = parsed(text->toUtf8()).toObject();
    QCOMPARE(reread.keys(), QStringList({ QStringLiteral("broadcastIntervalMs"), QStringLiteral("radios") }));
    QCOMPARE(reread.value("radios"), platform::JsonValue(platform::JsonArray()));
    QCOMPARE(document::usableRadios(reread)->size(), 0);
}

// Only an address that names a port other than the radio's own gets the note.
void DocumentTest::portNote_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("note");
    const QString another
        = QStringLiteral("Port 5002 is announced, but clients built on FlexRadio\u2019s library dial 4992 anyway.");
    QTest::newRow("no port") << "10.8.0.5" << QString();
    QTest::newRow("the radio's own port") << "10.8.0.5:4992" << QString();
    QTest::newRow("another port") << "10.8.0.5:5002" << another;
    // The service takes neither as an address, so it announces nothing on another port.
    QTest::newRow("blanks around") << "10.8.0.5:5002 " << QString();
    QTest::newRow("a leading zero") << "10.8.0.5:05002" << QString();
    QTest::newRow("not a port") << "10.8.0.5:50a2" << QString();
    QTest::newRow("beyond the ports") << "10.8.0.5:65536" << QString();
    QTest::newRow("port zero") << "10.8.0.5:0" << QString();
    QTest::newRow("colon alone") << "10.8.0.5:" << QString();
}

void DocumentTest::portNote()
{
    QFETCH(QString, address);
    QFETCH(QString, note);
    QCOMPARE(document::portNote(address), note);
}

QTEST_APPLESS_MAIN(DocumentTest)
#include "test_document.moc"
