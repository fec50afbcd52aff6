#include "EditsFixture.h"
#include "Modal.h"
#include "Render.h"
#include "core/Adding.h"

#include <QLineEdit>

using namespace edits;

// Adding a radio by its address: the rules for a probed radio and its document
// on their own, then the prompt, the probe and its outcomes on a real window.
class AddRadioTest : public QObject {
    Q_OBJECT
private slots:
    void sameRadio_data();
    void sameRadio();
    void withRadio_data();
    void withRadio();
    void addressIsTrimmedAtTheEndsOnly_data();
    void addressIsTrimmedAtTheEndsOnly();
    void cancelledPromptChangesNothing();
    void outcomes_data();
    void outcomes();
    void draftChangedDuringTheProbe_data();
    void draftChangedDuringTheProbe();
};

namespace {

const QString shack = QStringLiteral(R"({"name": "Shack", "model": "FLEX-6600", "serialNumber": "1019-4321-6600-7788",
  "callsign": "G4TWK", "version": "3.7.4", "ipAddress": "10.8.0.21", "enabled": true})");

platform::JsonObject object(const QString &json)
{
    return parsedObject(json.toUtf8());
}

QString reading(const QString &address)
{
    return QStringLiteral("Reading radio details from ") + address + QStringLiteral("\u2026");
}

// The document with the radio as its last entry.
platform::JsonObject appended(const QByteArray &document, const QString &radio)
{
    platform::JsonObject result = parsedObject(document);
    platform::JsonArray radios = result.value("radios").toArray();
    radios.append(object(radio));
    result.insert("radios", radios);
    return result;
}

} // namespace

void AddRadioTest::sameRadio_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("details");
    QTest::addColumn<bool>("same");

    const QString serialA = R"({"serialNumber": "1019-4321-6600-7788"})";
    QTest::newRow("same address, other serial") << R"({"ipAddress": "192.168.1.20", "serialNumber": "2211-0070-8400-1100"})"
                                                << "192.168.1.20" << serialA << true;
    QTest::newRow("address with leading zeros is another text")
        << R"({"ipAddress": "192.168.1.20", "serialNumber": "2211-0070-8400-1100"})"
        << "192.168.001.020" << serialA << false;
    QTest::newRow("address differs in case") << R"({"ipAddress": "radio.example", "serialNumber": "2"})"
                                             << "Radio.example" << serialA << false;
    QTest::newRow("address that is not a text") << R"({"ipAddress": 3232235796, "serialNumber": "2"})"
                                                << "3232235796" << serialA << false;
    QTest::newRow("other address, same serial") << R"({"ipAddress": "10.8.0.9", "serialNumber": "1019-4321-6600-7788"})"
                                                << "192.168.1.20" << serialA << true;
    QTest::newRow("no serial on either side") << R"({"ipAddress": "10.8.0.9"})"
                                              << "192.168.1.20"
                                              << R"({"name": "X"})" << true;
    QTest::newRow("serial that is not a text counts as none") << R"({"ipAddress": "10.8.0.9", "serialNumber": 1019})"
                                                              << "192.168.1.20"
                                                              << R"({"serialNumber": null})" << true;
    QTest::newRow("entry without, radio with") << R"({"ipAddress": "10.8.0.9"})"
                                               << "192.168.1.20" << serialA << false;
    QTest::newRow("entry with, radio without") << R"({"ipAddress": "10.8.0.9", "serialNumber": "1019-4321-6600-7788"})"
                                               << "192.168.1.20"
                                               << R"({})" << false;
    QTest::newRow("placeholder against a real serial") << R"({"ipAddress": "10.8.0.9", "serialNumber": "0000-0000-0000-0000"})"
                                                       << "192.168.1.20" << serialA << false;
    QTest::newRow("placeholder against the placeholder") << R"({"ipAddress": "10.8.0.9", "serialNumber": "0000-0000-0000-0000"})"
                                                         << "192.168.1.20"
                                                         << R"({"serialNumber": "0000-0000-0000-0000"})" << true;
    QTest::newRow("canonically equivalent serials") << QStringLiteral(u"{\"serialNumber\": \"\u00C5-1\"}") << "192.168.1.20"
                                                    << QStringLiteral(u"{\"serialNumber\": \"A\u030A-1\"}") << true;
    QTest::newRow("serials differ in case") << R"({"serialNumber": "ab-1"})"
                                            << "192.168.1.20"
                                            << R"({"serialNumber": "AB-1"})" << false;
}

void AddRadioTest::sameRadio()
{
    QFETCH(QString, entry);
    QFETCH(QString, address);
    QFETCH(QString, details);
    QFETCH(bool, same);
    QCOMPARE(adding::sameRadio(object(entry), address, object(details)), same);
}

void AddRadioTest::withRadio_data()
{
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<QString>("probed"); // the radio's details, or "fails"
    QTest::addColumn<QString>("expected"); // the document, "listed", or the error's domain after "error: "

    const QString radio = R"({"ipAddress": "192.168.1.20", "serialNumber": "3300-1111-6400-0001", "extra": [1]})";
    QTest::newRow("first radio") << R"({"radios": []})" << radio << QStringLiteral(R"({"radios": [%1]})").arg(radio);
    QTest::newRow("last of three, other members kept")
        << R"({"owner": "club", "radios": [{"name": "A", "serialNumber": "1"}, {"name": "B", "serialNumber": "2"}]})" << radio
        << QStringLiteral(
               R"({"owner": "club", "radios": [{"name": "A", "serialNumber": "1"}, {"name": "B", "serialNumber": "2"}, %1]})")
               .arg(radio);
    QTest::newRow("already listed") << R"({"radios": [{"serialNumber": "1"}, {"ipAddress": "192.168.1.20"}]})" << radio
                                    << "listed";
    QTest::newRow("probe failed") << R"({"radios": []})"
                                  << "fails"
                                  << "error: No radio answers";
    QTest::newRow("probe failure comes before the draft") << "not json"
                                                          << "fails"
                                                          << "error: No radio answers";
    QTest::newRow("not JSON") << "{\"radios\": [" << radio << "error: JSONParseError";
    QTest::newRow("top level is an array") << R"([{"radios": []}])" << radio << "error: Invalid configuration";
    QTest::newRow("no radios") << R"({"broadcastIntervalMs": 3000})" << radio << "error: Invalid configuration";
    QTest::newRow("radios is an object") << R"({"radios": {}})" << radio << "error: Invalid configuration";
    QTest::newRow("a radio that is not an object")
        << R"({"radios": [{}, "10.0.0.1"]})" << radio << "error: Invalid configuration";
}

void AddRadioTest::withRadio()
{
    QFETCH(QString, snapshot);
    QFETCH(QString, probed);
    QFETCH(QString, expected);

    const probe::Outcome outcome = probed == "fails"
        ? probe::Outcome(platform::Failure { "No radio answers", 1, "No radio answers" })
        : probe::Outcome(object(probed));
    const adding::Outcome result = adding::withRadio(snapshot, QStringLiteral("192.168.1.20"), outcome);
    if (expected == "listed") {
        QVERIFY(std::holds_alternative<adding::AlreadyListed>(result));
    } else if (expected.startsWith("error: ")) {
        const auto *error = std::get_if<platform::Failure>(&result);
        QVERIFY(error);
        QCOMPARE(error->domain, expected.mid(7));
        if (error->domain == "Invalid configuration")
            QCOMPARE(error->localizedDescription(), invalidConfiguration);
    } else {
        const auto *document = std::get_if<platform::JsonObject>(&result);
        QVERIFY(document);
        QCOMPARE(*document, object(expected));
    }
}

void AddRadioTest::addressIsTrimmedAtTheEndsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("blank, address, newline") << " 192.168.1.20\n"
                                             << "192.168.1.20";
    QTest::newRow("tabs and no-break spaces") << QStringLiteral(u"\t\u00A0192.168.1.20 \t") << "192.168.1.20";
    QTest::newRow("inner space kept") << " 10.8.0.2 x "
                                      << "10.8.0.2 x";
    QTest::newRow("leading zeros kept") << "192.168.001.020"
                                        << "192.168.001.020";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("all blank") << "   "
                               << "";
}

void AddRadioTest::addressIsTrimmedAtTheEndsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    BuiltWindow window(configText({ complete("Shack", "10.8.0.21", "1019-4321-6600-7788") }));
    window.service.holdProbes(); // no answer on file: each probe fails as a silent radio's does
    Configurator &delegate = window.open();
    const QString draft = delegate.configuration().draft();

    QStringList texts;
    QString placeholder;
    whenModal([&](QWidget *modal) {
        for (const QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts.append(label->text());
        auto *field = modal->findChild<QLineEdit *>();
        if (!field)
            qFatal("the prompt has no text field");
        placeholder = field->placeholderText();
        field->setText(typed);
        if (QTest::currentDataTag() == QByteArray("blank, address, newline"))
            saveRendering(modal, "add-radio-prompt");
        for (QPushButton *button : modal->findChildren<QPushButton *>())
            if (button->text() == "OK")
                button->click();
    });
    window.button(QStringLiteral("Add Radio\u2026"))->click();

    QCOMPARE(texts,
        (QStringList { "Add Radio",
            QStringLiteral(u"Connect your VPN and enter the radio\u2019s IP address. "
                           u"Its details will be read automatically.") }));
    QCOMPARE(placeholder, QStringLiteral("Radio IPv4 address"));
    QCOMPARE(statusLine(delegate)->text(), reading(address));
    QVERIFY(delegate.gate().isClosed());
    QTRY_VERIFY_WITH_TIMEOUT(window.service.probeHeld(), 20000);
    QCOMPARE(window.service.calls(), (QList<QStringList> { { "--discover", address } }));

    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::discoveryFinished);
    ModalWatch watch(delegate);
    window.service.releaseProbes();
    QVERIFY(finished.wait(20000));
    // Whatever was typed, the probe's outcome decides.
    QCOMPARE(watch.texts(), QList<QStringList> { { "No radio answers at " + address + "\n" } });
    QCOMPARE(watch.shown().first().status, reading(address));
    QVERIFY(!watch.shown().first().busy);
    QCOMPARE(statusLine(delegate)->text(), discoveryFailed);
    QCOMPARE(delegate.configuration().draft(), draft);
    QVERIFY(!delegate.gate().isClosed());
}

void AddRadioTest::cancelledPromptChangesNothing()
{
    BuiltWindow window(configText({}));
    Configurator &delegate = window.open();
    const QString draft = delegate.configuration().draft();
    whenModal([](QWidget *modal) {
        modal->findChild<QLineEdit *>()->setText("192.168.1.20");
        pressCancel();
    });
    delegate.configuration().addRadio();

    QCOMPARE(lastDialogTexts().value(0), QStringLiteral("Add Radio"));
    QVERIFY(!delegate.gate().isClosed());
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
    QCOMPARE(delegate.configuration().draft(), draft);
    QVERIFY(window.service.calls().isEmpty());
}

void AddRadioTest::outcomes_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("answer"); // what the radio at 10.8.0.21 says; empty: it does not answer
    QTest::addColumn<QString>("dialog"); // empty: none, the radio is added
    QTest::addColumn<QString>("status"); // afterwards, when a dialog was shown

    const QString other = complete("Portable", "10.8.0.35", "2211-0070-8400-1100");
    QTest::newRow("first radio") << configText({}) << shack << ""
                                 << "";
    QTest::newRow("after another, other members kept") << configText({ other }) << shack << ""
                                                       << "";
    QTest::newRow("listed at the address") << configText({ other, complete("Old", "10.8.0.21", "9999-0000-0000-0001") }) << shack
                                           << "This radio is already in the configuration." << reading("10.8.0.21");
    QTest::newRow("listed by its serial") << configText({ complete("Moved", "10.8.0.99", "1019-4321-6600-7788") }) << shack
                                          << "This radio is already in the configuration." << reading("10.8.0.21");
    QTest::newRow("draft without radios") << QByteArray(R"({"broadcastIntervalMs": 3000})") << shack << invalidConfiguration
                                          << discoveryFailed;
    QTest::newRow("draft is an array") << QByteArray(R"([{"radios": []}])") << shack << invalidConfiguration << discoveryFailed;
    QTest::newRow("draft is not JSON") << QByteArray(
        R"({"radios": [)") << shack << std::get<platform::Failure>(platform::parseJson(R"({"radios": [)")).localizedDescription()
                                       << discoveryFailed;
    QTest::newRow("radio does not answer") << configText({ other }) << ""
                                           << "No radio answers at 10.8.0.21\n"
                                           << discoveryFailed;
}

void AddRadioTest::outcomes()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, answer);
    QFETCH(QString, dialog);
    QFETCH(QString, status);

    BuiltWindow window(config);
    if (!answer.isEmpty())
        window.service.answer("10.8.0.21", answer);
    Configurator &delegate = window.open();
    const QString draft = delegate.configuration().draft();

    QSignalSpy discovered(&delegate.configuration(), &ConfigurationController::discoveryFinished);
    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    typeAndOk("10.8.0.21");
    delegate.configuration().addRadio();
    ModalWatch watch(delegate);
    QVERIFY(discovered.wait(20000));
    QCOMPARE(window.service.probedAddresses(), QStringList { "10.8.0.21" });

    if (!dialog.isEmpty()) {
        QCOMPARE(watch.texts(), QList<QStringList> { { dialog } });
        QCOMPARE(watch.shown().first().status, reading("10.8.0.21"));
        QCOMPARE(statusLine(delegate)->text(), status);
        QCOMPARE(delegate.configuration().draft(), draft);
        QVERIFY(!delegate.gate().isClosed());
        QVERIFY(window.service.runs("--import").isEmpty());
        return;
    }
    // Appended and written, and the save under way before the add has finished.
    const platform::JsonObject expected = appended(config, shack);
    QVERIFY(watch.shown().isEmpty());
    QCOMPARE(delegate.configuration().draft().toUtf8(), written(expected));
    QCOMPARE(delegate.configuration().radios().last(), object(shack));
    QCOMPARE(statusLine(delegate)->text(), checking);
    QVERIFY(delegate.gate().isClosed());
    QVERIFY(finished.wait(20000));
    QCOMPARE(statusLine(delegate)->text(), saved);
    QCOMPARE(window.service.imported(), written(expected));
}

void AddRadioTest::draftChangedDuringTheProbe_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("reloaded with one character changed") << true;
    QTest::newRow("reloaded with the same text") << false;
}

void AddRadioTest::draftChangedDuringTheProbe()
{
    QFETCH(bool, changed);
    const QByteArray file = configText({ complete("Portable", "10.8.0.35", "2211-0070-8400-1100") });
    BuiltWindow window(file);
    window.service.answer("10.8.0.21", shack);
    window.service.holdProbes();
    Configurator &delegate = window.open();

    QSignalSpy discovered(&delegate.configuration(), &ConfigurationController::discoveryFinished);
    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    typeAndOk("10.8.0.21");
    delegate.configuration().addRadio();
    QTRY_VERIFY_WITH_TIMEOUT(window.service.probeHeld(), 20000);
    QByteArray reloaded = file;
    if (changed)
        reloaded.replace("1500", "1501");
    window.test.writeConfig(reloaded);
    window.button("Reload")->click(); // Reload does not wait for the probe

    ModalWatch watch(delegate);
    window.service.releaseProbes();
    QVERIFY(discovered.wait(20000));
    if (changed) {
        QCOMPARE(watch.texts(), QList<QStringList> { { "The draft changed. Please discover again." } });
        QVERIFY(!watch.shown().first().busy);
        QCOMPARE(delegate.configuration().draft().toUtf8(), reloaded);
        QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
        QVERIFY(!delegate.gate().isClosed());
        QVERIFY(window.service.runs("--import").isEmpty());
        return;
    }
    QVERIFY(watch.shown().isEmpty());
    QVERIFY(finished.wait(20000));
    QCOMPARE(statusLine(delegate)->text(), saved);
    QCOMPARE(window.service.imported(), written(appended(file, shack)));
}

QTEST_MAIN(AddRadioTest)
#include "platform/Json.h"
#include "test_add_radio.moc"
