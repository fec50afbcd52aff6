#include "EditsFixture.h"
#include "Modal.h"

#include <QCheckBox>
#include <QListView>

using namespace edits;

// The edits of single radios and of the whole configuration on a real window:
// each rewrites the draft and starts a save at once, and none acts while busy.
class EditsTest : public QObject {
    Q_OBJECT
private slots:
    void toggleWritesOnlyEnabled_data();
    void toggleWritesOnlyEnabled();
    void numbersSurviveAToggle_data();
    void numbersSurviveAToggle();
    void removalKeepsTheRow_data();
    void removalKeepsTheRow();
    void nothingHappensWhileBusy_data();
    void nothingHappensWhileBusy();
    void nothingSelectedNothingChanged();
    void editsNeedAnObjectDraft_data();
    void editsNeedAnObjectDraft();
    void anEditRewritesTheDraftAsItStands();
    void deleteConfig_data();
    void deleteConfig();
};

namespace {

// An entry with members the configurator does not know, beside a radio on record.
QByteArray twoRadios()
{
    return configText({ QStringLiteral(R"({"ipAddress": "10.8.0.21", "name": "Shack", "model": "FLEX-6600",
        "serialNumber": "1019-4321-6600-7788", "callsign": "G4TWK", "version": "3.7.4", "enabled": true,
        "antenna": {"kind": "dipole", "bands": [40, 20]}, "zone": 14})"),
        complete("Portable", "10.8.0.35", "2211-0070-8400-1100", false) });
}

QStringList radiosNamed(const QStringList &names)
{
    QStringList radios;
    for (int index = 0; index < names.size(); ++index)
        radios.append(
            complete(names[index], QStringLiteral("10.8.0.%1").arg(index + 1), QStringLiteral("1000-0000-0000-%1").arg(index)));
    return radios;
}

} // namespace

void EditsTest::toggleWritesOnlyEnabled_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("enabled"); // what the click makes of it
    QTest::newRow("unchecking a radio with unknown members") << 0 << false;
    QTest::newRow("checking the second radio") << 1 << true;
}

void EditsTest::toggleWritesOnlyEnabled()
{
    QFETCH(int, row);
    QFETCH(bool, enabled);
    BuiltWindow window(twoRadios());
    Configurator &delegate = window.open();
    delegate.window()->selectRow(row);
    QCOMPARE(includeCheckBox(delegate)->isChecked(), !enabled);

    platform::JsonObject expected = parsedObject(twoRadios());
    platform::JsonArray radios = expected.value("radios").toArray();
    platform::JsonObject radio = radios.at(row).toObject();
    radio.insert("enabled", enabled);
    radios.replace(row, radio);
    expected.insert("radios", radios);

    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    includeCheckBox(delegate)->click();
    // Rewritten by the document writer at once, and the save under way.
    QCOMPARE(delegate.configuration().draft().toUtf8(), written(expected));
    QCOMPARE(statusLine(delegate)->text(), checking);
    QVERIFY(delegate.gate().isClosed());
    QVERIFY(finished.wait(20000));

    QCOMPARE(statusLine(delegate)->text(), saved);
    QVERIFY(window.service.runs("--discover").isEmpty());
    QCOMPARE(parsedObject(window.service.imported()), expected);
    QCOMPARE(window.service.imported(), written(expected));
    QCOMPARE(delegate.window()->selectedRow(), row);
    QCOMPARE(includeCheckBox(delegate)->isChecked(), enabled);
}

void EditsTest::numbersSurviveAToggle_data()
{
    QTest::addColumn<QByteArray>("number");
    for (const char *number : { "18446744073709551615", "123456789012345678901234567890", "-9223372036854775809", "-42", "-0.0",
             "-0", "1.0", "1e2", "1E+2", "0.1", "2.50", "6.02e-23" })
        QTest::newRow(number) << QByteArray(number);
}

void EditsTest::numbersSurviveAToggle()
{
    QFETCH(QByteArray, number);
    const QString n = QString::fromLatin1(number);
    // At the top level, in the toggled entry, and in an array inside it.
    const QByteArray file = QStringLiteral(R"({"broadcastIntervalMs": %1, "radios": [{"ipAddress": "10.8.0.21", "name": "Shack",
        "model": "FLEX-6600", "serialNumber": "1019-4321-6600-7788", "callsign": "G4TWK", "version": "3.7.4",
        "enabled": true, "offset": %1, "steps": [%1]}]})")
                                .arg(n)
                                .toUtf8();
    BuiltWindow window(file);
    Configurator &delegate = window.open();
    delegate.window()->selectRow(0);
    QVERIFY(window.saveAndWait([&] { includeCheckBox(delegate)->click(); }));
    QCOMPARE(statusLine(delegate)->text(), saved);

    const QByteArray committed = window.service.imported();
    QVERIFY2(committed.contains("\"broadcastIntervalMs\": " + number + ",\n"), committed.constData());
    QVERIFY2(committed.contains("\"offset\": " + number + ",\n"), committed.constData());
    const platform::JsonObject radio = parsedObject(committed).value("radios").toArray().at(0).toObject();
    QCOMPARE(radio.value("steps").toArray().at(0).numberText(), number);
    QCOMPARE(radio.value("enabled"), platform::JsonValue(false));
}

void EditsTest::removalKeepsTheRow_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selected");

    const QStringList five { "A", "B", "C", "D", "E" };
    QTest::newRow("third of five") << five << 2 << QStringList { "A", "B", "D", "E" } << 2;
    QTest::newRow("last of five") << five << 4 << QStringList { "A", "B", "C", "D" } << 3;
    QTest::newRow("first of five") << five << 0 << QStringList { "B", "C", "D", "E" } << 0;
    QTest::newRow("the only radio") << QStringList { "A" } << 0 << QStringList {} << -1;
}

void EditsTest::removalKeepsTheRow()
{
    QFETCH(QStringList, names);
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(int, selected);

    BuiltWindow window(configText(radiosNamed(names)));
    Configurator &delegate = window.open();
    delegate.window()->selectRow(row);
    QVERIFY(window.saveAndWait([&] { window.button("Remove Radio")->click(); }));

    QCOMPARE(window.radioNames(), left);
    QCOMPARE(delegate.window()->selectedRow(), selected);
    if (left.isEmpty())
        QCOMPARE(detailTitle(delegate)->text(), QStringLiteral("Add your first radio"));
    else
        QCOMPARE(detailTitle(delegate)->text(), left.at(selected));

    const platform::JsonObject committed = parsedObject(window.service.imported());
    QVERIFY(committed.value("radios").isArray()); // emptied, never dropped
    QCOMPARE(committed.value("radios").toArray().size(), left.size());
    QCOMPARE(committed.value("owner").toString(), QStringLiteral("club"));
    QCOMPARE(statusLine(delegate)->text(), saved);
    QCOMPARE(delegate.configuration().draft().toUtf8(), window.service.imported());
}

void EditsTest::nothingHappensWhileBusy_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : { "toggle", "remove", "delete config", "add", "import" })
        QTest::newRow(action) << QString::fromLatin1(action);
}

void EditsTest::nothingHappensWhileBusy()
{
    QFETCH(QString, action);
    // A save is held while it reads the third radio's details: that is what keeps the gate closed.
    BuiltWindow window(configText(
        { complete("Shack", "10.8.0.21", "1019-4321-6600-7788"), complete("Portable", "10.8.0.35", "2211-0070-8400-1100"),
            R"({"ipAddress": "10.8.0.40", "serialNumber": "0000-0000-0000-0000"})" }));
    window.service.answer("10.8.0.40", R"({"name": "Club", "serialNumber": "3300-1111-6400-0001", "version": "3.7.4"})");
    window.service.holdProbes();
    Configurator &delegate = window.open();
    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    delegate.configuration().save();
    QTRY_VERIFY_WITH_TIMEOUT(window.service.probeHeld(), 20000);

    const QString draft = delegate.configuration().draft();
    const QList<platform::JsonObject> entries = delegate.configuration().radios();
    {
        ModalWatch watch(delegate);
        if (action == "toggle") {
            // Inert while the save runs: neither the click nor the edit behind it does anything.
            QVERIFY(!includeCheckBox(delegate)->isEnabled() && includeCheckBox(delegate)->isChecked());
            includeCheckBox(delegate)->click();
            delegate.configuration().setRadioEnabled(delegate.window()->selectedRow(), false);
        } else if (action == "remove") {
            QVERIFY(!removeRadioButton(delegate)->isEnabled());
            removeRadioButton(delegate)->click();
            delegate.configuration().removeRadio(delegate.window()->selectedRow());
        } else if (action == "delete config") {
            delegate.configuration().deleteConfig();
        } else if (action == "add") {
            delegate.configuration().addRadio();
        } else {
            delegate.configuration().importConfig();
        }
        // A dialog would have been shown, and answered by the watch, before the call returned.
        QVERIFY2(watch.shown().isEmpty(), qPrintable(watch.texts().value(0).join(" | ")));
    }
    QCOMPARE(delegate.configuration().draft(), draft);
    QCOMPARE(delegate.configuration().radios(), entries);
    QVERIFY(includeCheckBox(delegate)->isChecked()); // shows the entry again, not the click
    QCOMPARE(statusLine(delegate)->text(), checking);
    QCOMPARE(window.service.calls().size(), 1);

    window.service.releaseProbes();
    QVERIFY(finished.wait(20000));
    QCOMPARE(statusLine(delegate)->text(), saved);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(parsedObject(window.service.imported()).value("radios").toArray().size(), 3);
}

void EditsTest::nothingSelectedNothingChanged()
{
    BuiltWindow window(twoRadios());
    Configurator &delegate = window.open();
    radioList(delegate)->selectionModel()->clearSelection();
    QCOMPARE(delegate.window()->selectedRow(), -1);
    const QString draft = delegate.configuration().draft();

    QVERIFY(!includeCheckBox(delegate)->isEnabled());
    QVERIFY(!removeRadioButton(delegate)->isEnabled());
    delegate.configuration().setRadioEnabled(delegate.window()->selectedRow(), true);
    delegate.configuration().removeRadio(delegate.window()->selectedRow());

    QCOMPARE(delegate.configuration().draft(), draft);
    QCOMPARE(delegate.configuration().radios().size(), 2);
    QVERIFY(!delegate.gate().isClosed());
    QVERIFY(!includeCheckBox(delegate)->isChecked());
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
}

void EditsTest::editsNeedAnObjectDraft_data()
{
    QTest::addColumn<QString>("draft");
    QTest::newRow("top level is an array") << R"([{"radios": []}])";
    QTest::newRow("not JSON") << R"({"radios": [)";
}

void EditsTest::editsNeedAnObjectDraft()
{
    QFETCH(QString, draft);
    BuiltWindow window(draft.toUtf8());
    Configurator &delegate = window.open();
    QCOMPARE(delegate.configuration().radioCount(), 0);

    delegate.configuration().setRadioEnabled(0, true);
    delegate.configuration().removeRadio(0);

    QCOMPARE(delegate.configuration().draft(), draft);
    QVERIFY(!delegate.gate().isClosed());
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
    QVERIFY(window.service.calls().isEmpty());
}

void EditsTest::anEditRewritesTheDraftAsItStands()
{
    BuiltWindow window(twoRadios());
    Configurator &delegate = window.open();
    platform::JsonObject replaced = parsedObject(twoRadios());
    replaced.insert("note", "written since the list was read");
    window.test.writeConfig(written(replaced)); // the same radios in another document
    delegate.configuration().reload();

    platform::JsonObject expected = replaced;
    platform::JsonArray radios = expected.value("radios").toArray();
    platform::JsonObject radio = radios.at(1).toObject();
    radio.insert("enabled", true);
    radios.replace(1, radio);
    expected.insert("radios", radios);

    delegate.window()->selectRow(1);
    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    includeCheckBox(delegate)->click();
    QCOMPARE(delegate.configuration().draft().toUtf8(), written(expected));
    QVERIFY(finished.wait(20000));
    QCOMPARE(window.service.imported(), written(expected));
}

void EditsTest::deleteConfig_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancelled") << false;
    QTest::newRow("accepted") << true;
}

void EditsTest::deleteConfig()
{
    QFETCH(bool, accept);
    BuiltWindow window(twoRadios());
    Configurator &delegate = window.open();
    const QString draft = delegate.configuration().draft();

    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    accept ? pressOk() : pressCancel();
    window.button("Delete Config")->click();
    QCOMPARE(lastDialogTexts(),
        (QStringList { "Delete configuration?", "This will remove all configured radios immediately.", "Are you sure?" }));
    if (!accept) {
        QCOMPARE(delegate.configuration().draft(), draft);
        QCOMPARE(delegate.configuration().radios().size(), 2);
        QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
        QVERIFY(!delegate.gate().isClosed());
        QVERIFY(window.service.calls().isEmpty());
        return;
    }
    const platform::JsonObject empty = parsedObject(R"({"broadcastIntervalMs": 3000, "radios": []})");
    QCOMPARE(delegate.configuration().draft().toUtf8(), written(empty));
    QVERIFY(delegate.configuration().radios().isEmpty());
    QCOMPARE(statusLine(delegate)->text(), checking);
    QVERIFY(finished.wait(20000));
    QCOMPARE(statusLine(delegate)->text(), saved);
    QCOMPARE(window.service.imported(), written(empty));
    QCOMPARE(window.service.runs("--import").size(), 1);
}

QTEST_MAIN(EditsTest)
#include "platform/Json.h"
#include "test_edits.moc"
