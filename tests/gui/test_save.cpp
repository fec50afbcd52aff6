#include "BuiltWindow.h"
#include "FixtureData.h"
#include "Modal.h"
#include "Render.h"
#include "Stalls.h"
#include "WindowParts.h"
#include "platform/Json.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

// A save on a real controller: the check in the background against the fake
// service executable, then the commit through its import job.
class SaveTest : public QObject {
    Q_OBJECT
private slots:
    void completeConfigurationCommitsWithoutProbing_data();
    void completeConfigurationCommitsWithoutProbing();
    void missingDetailsAreReadBeforeTheCommit_data();
    void missingDetailsAreReadBeforeTheCommit();
    void failedCheckReloadsTheDraft_data();
    void failedCheckReloadsTheDraft();
    void reloadDuringTheCheck_data();
    void reloadDuringTheCheck();
    void failedCommitReloadsTheDraftAndRemovesTheFile_data();
    void failedCommitReloadsTheDraftAndRemovesTheFile();
    void saveWhileBusyDoesNothing();
    void controlsAreInertWhileASaveRuns();
    void slowCommitKeepsTheWindowTurning();
    void documentForTheImportJobIsTheUsersAlone();
};

namespace {

const QString cannotSave = QStringLiteral("Cannot save until radio details are resolved: ");

QStringList tempFiles(const BuiltWindow &saving)
{
    return QDir(saving.test.places.temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What the user saw when a dialog opened, and the state behind it at that moment.
struct Seen {
    bool shown = false;
    QStringList texts;
    QString status;
    QString draft;
    bool busy = true;
};

void answerOk(Configurator &delegate, Seen &seen, const QString &rendering = {})
{
    whenModal([&delegate, &seen, rendering](QWidget *modal) {
        seen.shown = true;
        for (const QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                seen.texts.append(label->text());
        seen.status = statusLine(delegate)->text();
        seen.draft = delegate.configuration().draft();
        seen.busy = delegate.gate().isClosed();
        if (!rendering.isEmpty())
            saveRendering(modal, rendering);
        for (QPushButton *button : modal->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("OK"))
                button->click();
    });
}

} // namespace

void SaveTest::completeConfigurationCommitsWithoutProbing_data()
{
    QTest::addColumn<QStringList>("radios");
    QTest::newRow("two radios on record") << QStringList { complete("Shack", "10.8.0.21", "1019-4321-6600-7788"),
        complete("Shack", "10.8.0.35", "2211-0070-8400-1100") };
    QTest::newRow("no radios") << QStringList {};
}

void SaveTest::completeConfigurationCommitsWithoutProbing()
{
    QFETCH(QStringList, radios);
    BuiltWindow saving(configText(radios));
    Configurator &delegate = saving.open();

    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    delegate.configuration().save();
    QCOMPARE(statusLine(delegate)->text(), checking);
    QVERIFY(delegate.gate().isClosed());
    QVERIFY(finished.wait(20000));
    QVERIFY(!delegate.gate().isClosed());
    QCOMPARE(statusLine(delegate)->text(), saved);

    QVERIFY(saving.service.runs(QStringLiteral("--discover")).isEmpty());
    const QList<QStringList> imports = saving.service.runs(QStringLiteral("--import"));
    QCOMPARE(saving.service.calls().size(), 1);
    QCOMPARE(imports.size(), 1);
    const QStringList &arguments = imports.first();
    QCOMPARE(arguments.size(), 4);
    QCOMPARE(arguments.mid(0, 3), (QStringList { "--config", saving.test.configPath(), "--import" }));
    const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(saving.test.places.temp)
        + QStringLiteral("/TarnwickPro-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$"));
    QVERIFY2(name.match(arguments[3]).hasMatch(), qPrintable(arguments[3]));
    QVERIFY(tempFiles(saving).isEmpty());

    // The draft is what was committed: the file's document through the writer, keys sorted.
    const QByteArray written = platform::writeJson(parsedObject(configText(radios))).value();
    QCOMPARE(saving.service.imported(), written);
    QCOMPARE(delegate.configuration().draft().toUtf8(), written);
    QCOMPARE(delegate.configuration().radios().size(), radios.size());
}

void SaveTest::missingDetailsAreReadBeforeTheCommit_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("placeholder serial taken without comparison")
        << R"({"ipAddress": "10.8.0.21", "serialNumber": "0000-0000-0000-0000", "enabled": true})"
        << R"({"name": "Shack", "model": "FLEX-6600", "serialNumber": "1019-4321-6600-7788", "callsign": "G4TWK", "version": "3.7.4"})"
        << complete("Shack", "10.8.0.21", "1019-4321-6600-7788");
    QTest::newRow("empty version refreshed")
        << R"({"ipAddress": "10.8.0.21", "name": "Old name", "serialNumber": "1019-4321-6600-7788", "callsign": "G4OLD",
               "version": "", "enabled": true})"
        << R"({"name": "Shack", "model": "FLEX-6600", "serialNumber": "1019-4321-6600-7788", "callsign": "G4TWK", "version": "3.7.4",
               "enabled": false})"
        << complete("Shack", "10.8.0.21", "1019-4321-6600-7788");
}

void SaveTest::missingDetailsAreReadBeforeTheCommit()
{
    QFETCH(QString, entry);
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    BuiltWindow saving(configText({ complete("Shack", "10.8.0.35", "2211-0070-8400-1100"), entry }));
    saving.service.answer(QStringLiteral("10.8.0.21"), answer);
    Configurator &delegate = saving.open();
    QVERIFY(saving.saveAndWait());

    QCOMPARE(statusLine(delegate)->text(), saved);
    QCOMPARE(saving.service.probedAddresses(), QStringList { "10.8.0.21" });
    const platform::JsonObject committed = parsedObject(saving.service.imported());
    QCOMPARE(committed.value("radios").toArray().at(1).toObject(), parsedObject(expected.toUtf8()));
    QCOMPARE(committed.value("broadcastIntervalMs").toInteger(), 1500);
    QCOMPARE(delegate.configuration().draft().toUtf8(), saving.service.imported());
    QCOMPARE(delegate.configuration().radios().value(1).value("name").toString(), QStringLiteral("Shack"));
}

void SaveTest::failedCheckReloadsTheDraft_data()
{
    QTest::addColumn<QStringList>("radios"); // the draft's radios; the file holds one radio on record
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("probed");

    const QString stale = QStringLiteral(R"({"ipAddress": "10.8.0.21", "serialNumber": "1019-4321-6600-7788", "version": ""})");
    QTest::newRow("radio reports another serial") << QStringList { stale }
                                                  << cannotSave
            + QStringLiteral(u"The operation couldn\u2019t be completed. (Radio serial does not match at 10.8.0.21 error 1.)")
                                                  << QStringList { "10.8.0.21" };
    QTest::newRow("radio without an address")
        << QStringList { R"({"serialNumber": "0000-0000-0000-0000", "name": "Nowhere"})" }
        << cannotSave + QStringLiteral(u"The operation couldn\u2019t be completed. (Missing radio address error 1.)")
        << QStringList {};
    QTest::newRow("second of three fails, the third is never probed")
        << QStringList { R"({"ipAddress": "10.8.0.1", "version": ""})", R"({"ipAddress": "10.8.0.2", "version": ""})",
               R"({"ipAddress": "10.8.0.3", "version": ""})" }
        << cannotSave + QStringLiteral("No radio answers at 10.8.0.2\n") << QStringList { "10.8.0.1", "10.8.0.2" };
}

void SaveTest::failedCheckReloadsTheDraft()
{
    QFETCH(QStringList, radios);
    QFETCH(QString, title);
    QFETCH(QStringList, probed);

    const QByteArray file = configText({ complete("Shack", "10.8.0.9", "1019-4321-6600-7788") });
    BuiltWindow saving(file);
    for (const QString address : { "10.8.0.1", "10.8.0.3" })
        saving.service.answer(address, R"({"name": "A", "serialNumber": "1", "version": "1"})");
    saving.service.answer(QStringLiteral("10.8.0.21"), R"({"serialNumber": "9999-0000-0000-0001", "version": "3.7.4"})");
    Configurator &delegate = saving.open();
    delegate.configuration().writeDocument(parsedObject(configText(radios))); // an edit the check will refuse

    Seen seen;
    answerOk(
        delegate, seen, QString::fromLatin1(QTest::currentDataTag()).startsWith("radio reports") ? "save-refused" : QString());
    QVERIFY(saving.saveAndWait());

    QVERIFY(seen.shown);
    QCOMPARE(seen.texts, QStringList { title });
    QVERIFY(!seen.busy);
    // Reloaded before the dialog, as read, and the status set after it.
    QCOMPARE(seen.draft.toUtf8(), file);
    QCOMPARE(seen.status, QStringLiteral("Configuration loaded"));
    QCOMPARE(statusLine(delegate)->text(), notSaved);
    QCOMPARE(delegate.configuration().draft().toUtf8(), file);
    QCOMPARE(delegate.configuration().radios().size(), 1);

    QCOMPARE(saving.service.probedAddresses(), probed);
    QVERIFY(saving.service.runs(QStringLiteral("--import")).isEmpty());
    QCOMPARE(readFile(saving.test.configPath()), file);
}

void SaveTest::reloadDuringTheCheck_data()
{
    QTest::addColumn<bool>("fileChanged");
    QTest::newRow("with a different file") << true;
    QTest::newRow("with an identical file") << false;
}

void SaveTest::reloadDuringTheCheck()
{
    QFETCH(bool, fileChanged);
    const QByteArray file
        = configText({ R"({"ipAddress": "10.8.0.21", "serialNumber": "0000-0000-0000-0000", "enabled": true})" });
    BuiltWindow saving(file);
    saving.service.holdProbes();
    saving.service.answer(QStringLiteral("10.8.0.21"),
        R"({"name": "Shack", "model": "FLEX-6600", "serialNumber": "1019-4321-6600-7788",
                              "callsign": "G4TWK", "version": "3.7.4"})");
    Configurator &delegate = saving.open();
    QPushButton *reloadButton = saving.button(QStringLiteral("Reload"));

    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    delegate.configuration().save();
    QTRY_VERIFY_WITH_TIMEOUT(saving.service.probeHeld(), 20000);

    const QByteArray changed = configText({ complete("Shack", "10.8.0.35", "2211-0070-8400-1100") });
    if (fileChanged)
        saving.test.writeConfig(changed);
    // The press goes through the event loop while the probe is held: the window answers meanwhile.
    QTimer::singleShot(0, reloadButton, &QPushButton::click);
    QTRY_COMPARE_WITH_TIMEOUT(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"), 20000);
    QVERIFY(delegate.gate().isClosed());
    QVERIFY(finished.isEmpty());

    Seen seen;
    if (fileChanged)
        answerOk(delegate, seen);
    saving.service.releaseProbes();
    QVERIFY(finished.wait(20000));
    QVERIFY(!delegate.gate().isClosed());

    if (fileChanged) {
        QCOMPARE(seen.texts, QStringList { "The draft changed. Please Save again." });
        QVERIFY(!seen.busy);
        QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
        QCOMPARE(delegate.configuration().draft().toUtf8(), changed);
        QVERIFY(saving.service.runs(QStringLiteral("--import")).isEmpty());
    } else {
        QVERIFY(!seen.shown);
        QCOMPARE(statusLine(delegate)->text(), saved);
        QCOMPARE(saving.service.runs(QStringLiteral("--import")).size(), 1);
        QCOMPARE(parsedObject(saving.service.imported()).value("radios").toArray().at(0).toObject(),
            parsedObject(complete("Shack", "10.8.0.21", "1019-4321-6600-7788").toUtf8()));
        QCOMPARE(delegate.configuration().draft().toUtf8(), saving.service.imported());
    }
}

void SaveTest::failedCommitReloadsTheDraftAndRemovesTheFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("title"); // a pattern for the dialog's one text
    QTest::addColumn<int>("imports");

    const QString output = QStringLiteral(u"Checking the new configuration\u2026\nRadio 10.8.0.21: serial number is not valid\n");
    QTest::newRow("import job fails") << output << "^" + QRegularExpression::escape(output) + "$" << 1;
    QTest::newRow("executable cannot be started") << "not executable"
                                                  << R"(^Save failed: Error Domain=POSIX Code=\d+ ".+"$)" << 0;
    QTest::newRow("document file cannot be written") << "no temporary folder"
                                                     << R"(^Save failed: Error Domain=QFileDevice Code=\d+ ".+"$)" << 0;
}

void SaveTest::failedCommitReloadsTheDraftAndRemovesTheFile()
{
    QFETCH(QString, failure);
    QFETCH(QString, title);
    QFETCH(int, imports);

    const QByteArray file = configText({ complete("Shack", "10.8.0.21", "1019-4321-6600-7788") });
    BuiltWindow saving(file);
    if (failure == "not executable") {
        QVERIFY(QFile::setPermissions(saving.test.service->path(), QFile::ReadOwner | QFile::WriteOwner));
    } else if (failure == "no temporary folder") {
        saving.test.places.temp = saving.test.root() + QStringLiteral("/gone");
    } else {
        saving.service.failImports(failure);
    }
    Configurator &delegate = saving.open();
    platform::JsonObject edited = parsedObject(file);
    platform::JsonArray radios = edited.value("radios").toArray();
    platform::JsonObject radio = radios.at(0).toObject();
    radio.insert("enabled", false);
    radios.replace(0, radio);
    edited.insert("radios", radios);
    delegate.configuration().writeDocument(edited);
    const QByteArray draft = delegate.configuration().draft().toUtf8();

    Seen seen;
    answerOk(delegate, seen);
    QVERIFY(saving.saveAndWait());

    QCOMPARE(seen.texts.size(), 1);
    QVERIFY2(QRegularExpression(title).match(seen.texts.first()).hasMatch(), qPrintable(seen.texts.first()));
    QCOMPARE(seen.draft.toUtf8(), file); // reloaded before the dialog
    QCOMPARE(delegate.configuration().draft().toUtf8(), file);
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
    QCOMPARE(readFile(saving.test.configPath()), file);

    QCOMPARE(saving.service.runs(QStringLiteral("--import")).size(), imports);
    if (imports)
        QCOMPARE(saving.service.imported(), draft); // the job was handed the checked draft
    QVERIFY(tempFiles(saving).isEmpty());
    QVERIFY(!QFileInfo::exists(saving.test.root() + QStringLiteral("/gone")));
}

void SaveTest::saveWhileBusyDoesNothing()
{
    BuiltWindow saving(configText({ R"({"ipAddress": "10.8.0.21", "version": ""})" }));
    saving.service.holdProbes();
    saving.service.answer(QStringLiteral("10.8.0.21"), R"({"serialNumber": "1019-4321-6600-7788", "version": "3.7.4"})");
    Configurator &delegate = saving.open();

    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    delegate.configuration().save();
    QTRY_VERIFY_WITH_TIMEOUT(saving.service.probeHeld(), 20000);
    statusLine(delegate)->setText(QStringLiteral("marker"));
    delegate.configuration().save();
    QVERIFY(delegate.gate().isClosed());
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("marker"));

    saving.service.releaseProbes();
    QVERIFY(finished.wait(20000));
    QCOMPARE(statusLine(delegate)->text(), saved);
    QCOMPARE(saving.service.probedAddresses(), QStringList { "10.8.0.21" });
    QCOMPARE(saving.service.runs(QStringLiteral("--import")).size(), 1);
    QCOMPARE(finished.count(), 1);
}

void SaveTest::controlsAreInertWhileASaveRuns()
{
    BuiltWindow saving(configText({ R"({"ipAddress": "10.8.0.21", "version": ""})" }));
    saving.service.holdProbes();
    saving.service.answer(QStringLiteral("10.8.0.21"), R"({"serialNumber": "1019-4321-6600-7788", "version": "3.7.4"})");
    saving.test.serviceManager->setBehaviour(saving.test.notLoaded());
    Configurator &delegate = saving.open();
    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    delegate.service().refreshService();
    QVERIFY(checked.wait(20000));
    const QList<QAbstractButton *> controls = { serviceButton(delegate), includeCheckBox(delegate), removeRadioButton(delegate),
        saving.button(QStringLiteral("Add Radio\u2026")), saving.button(QStringLiteral("Uninstall")) };
    for (const QAbstractButton *control : controls)
        QVERIFY2(control->isEnabled(), qPrintable(control->text()));

    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    QSignalSpy actions(&delegate.service(), &ServiceController::serviceActionFinished);
    delegate.configuration().save();
    QTRY_VERIFY_WITH_TIMEOUT(saving.service.probeHeld(), 20000);
    for (QAbstractButton *control : controls) {
        QVERIFY2(!control->isEnabled(), qPrintable(control->text()));
        control->click();
    }
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(statusLine(delegate)->text(), checking);

    saving.service.releaseProbes();
    QVERIFY(finished.wait(20000));
    QCOMPARE(statusLine(delegate)->text(), saved);
    for (const QAbstractButton *control : controls)
        QVERIFY2(control->isEnabled(), qPrintable(control->text()));
    QCOMPARE(actions.count(), 0);
    QCOMPARE(saving.service.runs(QStringLiteral("--import")).size(), 1);
}

void SaveTest::slowCommitKeepsTheWindowTurning()
{
    BuiltWindow saving(configText({ complete("Shack", "10.8.0.21", "1019-4321-6600-7788") }));
    saving.service.slowImports(3);
    Configurator &delegate = saving.open();
    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    const MainThreadStalls stalls;
    delegate.configuration().save();

    QTRY_VERIFY_WITH_TIMEOUT(delegate.gate().isExclusive(), 20000);
    const QString draft = delegate.configuration().draft();
    QPushButton *reload = saving.button(QStringLiteral("Reload"));
    QVERIFY(!reload->isEnabled());
    QVERIFY(!includeCheckBox(delegate)->isEnabled());
    reload->click();
    delegate.configuration().reload();
    QCOMPARE(delegate.configuration().draft(), draft);
    QCOMPARE(statusLine(delegate)->text(), checking);

    QVERIFY(finished.wait(20000));
    QVERIFY2(stalls.longestMs() < 100, qPrintable(QString::number(stalls.longestMs()) + QStringLiteral(" ms")));
    QCOMPARE(statusLine(delegate)->text(), saved);
    QVERIFY(reload->isEnabled());
    QVERIFY(!delegate.gate().isClosed());
    QCOMPARE(saving.service.runs(QStringLiteral("--import")).size(), 1);
}

void SaveTest::documentForTheImportJobIsTheUsersAlone()
{
    BuiltWindow saving(configText({ complete("Shack", "10.8.0.21", "1019-4321-6600-7788") }));
    saving.test.service->setBehaviour(QStringLiteral("stat -c %a \"$4\" > \"$0.mode\""));
    saving.open();
    QVERIFY(saving.saveAndWait());
    QCOMPARE(readFile(saving.test.service->path() + QStringLiteral(".mode")), QByteArray("600\n"));
}

QTEST_MAIN(SaveTest)
#include "test_save.moc"
