#include "EditsFixture.h"
#include "Modal.h"

using namespace edits;

// The whole road of a change, as the user takes it: Add Radio…, the address, the radio's
// details read through the discover job, the entry appended, the identity check, and the
// commit through the import job.
class ChangeRoadTest : public QObject {
    Q_OBJECT
private slots:
    void addedRadioIsCommitted();
};

void ChangeRoadTest::addedRadioIsCommitted()
{
    const QByteArray file = configText({ complete("Portable", "10.8.0.35", "2211-0070-8400-1100") });
    BuiltWindow window(file);
    const QString details = QStringLiteral(R"({"name": "Shack", "model": "FLEX-6600", "serialNumber": "1019-4321-6600-7788",
        "callsign": "G4TWK", "version": "3.7.4", "ipAddress": "10.8.0.21", "enabled": true, "nickname": "big rig"})");
    window.service.answer("10.8.0.21", details);
    Configurator &delegate = window.open();

    QSignalSpy discovered(&delegate.configuration(), &ConfigurationController::discoveryFinished);
    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    typeAndOk(QStringLiteral(" 10.8.0.21\n"));
    window.button(QStringLiteral("Add Radio\u2026"))->click();
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Reading radio details from 10.8.0.21\u2026"));
    QVERIFY(delegate.gate().isClosed());

    QVERIFY(discovered.wait(20000));
    QCOMPARE(window.radioNames(), (QStringList { "Portable", "Shack" }));
    QCOMPARE(statusLine(delegate)->text(), checking);
    QVERIFY(finished.wait(20000));
    QCOMPARE(statusLine(delegate)->text(), saved);
    QVERIFY(!delegate.gate().isClosed());

    // One probe for the new radio; the check asks no radio whose details are on record.
    const QList<QStringList> calls = window.service.calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0], (QStringList { "--discover", "10.8.0.21" }));
    QCOMPARE(calls[1].mid(0, 3), (QStringList { "--config", window.test.configPath(), "--import" }));
    QVERIFY(!QFileInfo::exists(calls[1].value(3))); // the document handed over is gone

    platform::JsonObject expected = parsedObject(file);
    platform::JsonArray radios = expected.value("radios").toArray();
    radios.append(parsedObject(details.toUtf8()));
    expected.insert("radios", radios);
    QCOMPARE(window.service.imported(), written(expected));
    QCOMPARE(delegate.configuration().draft().toUtf8(), window.service.imported());
    QCOMPARE(delegate.window()->selectedRow(), 0);
}

QTEST_MAIN(ChangeRoadTest)
#include "platform/Json.h"
#include "test_change_road.moc"
