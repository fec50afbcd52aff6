#include "EditsFixture.h"
#include "Modal.h"
#include "Render.h"
#include "core/Document.h"

#include <QFileDialog>
#include <QJsonArray>
#include <sys/stat.h>

using namespace edits;

// Importing a configuration file on a real window: the open panel, the files it
// refuses, and the imported document taking the draft's place before the save.
class ImportTest : public QObject {
    Q_OBJECT
private slots:
    void panelCancelledChangesNothing();
    void refusedFiles_data();
    void refusedFiles();
    void importedDocumentReplacesTheDraft_data();
    void importedDocumentReplacesTheDraft();
    void radioWithAnotherSerialBringsThePreviousBack();
};

namespace {

const QString title = QStringLiteral("Import Tarnwick config.json");

struct PanelSeen {
    bool shown = false;
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool native = true;
    QStringList filters;
};

// Answers the open panel: chooses the file, or cancels when there is none. What the
// panel showed is recorded; `afterChoosing` runs once the choice is made.
void answerPanel(PanelSeen &seen, const QString &path, std::function<void()> afterChoosing = {})
{
    whenModal([&seen, path, afterChoosing](QWidget *modal) {
        auto *panel = qobject_cast<QFileDialog *>(modal);
        if (!panel)
            qFatal("the modal window is not the open panel");
        seen = { true, panel->windowTitle(), panel->fileMode(), !panel->testOption(QFileDialog::DontUseNativeDialog),
            panel->nameFilters() };
        if (path.isEmpty()) {
            saveRendering(panel, "import-panel");
            panel->reject();
            return;
        }
        panel->selectFile(path);
        static_cast<QDialog *>(panel)->accept(); // QFileDialog::accept, which checks the choice
        if (afterChoosing)
            afterChoosing();
    });
}

QString importFile(const BuiltWindow &window, const QByteArray &bytes)
{
    // Any name will do: the panel restricts no file type.
    const QString path = window.test.root() + QStringLiteral("/exported radios.txt");
    writeFile(path, bytes);
    return path;
}

const QByteArray previous = configText({ complete("Portable", "10.8.0.35", "2211-0070-8400-1100") });

} // namespace

void ImportTest::panelCancelledChangesNothing()
{
    BuiltWindow window(previous);
    Configurator &delegate = window.open();
    const QString draft = delegate.configuration().draft();
    PanelSeen seen;
    answerPanel(seen, {});
    window.button(QStringLiteral("Import\u2026"))->click();

    QVERIFY(seen.shown);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.mode, QFileDialog::ExistingFile); // one existing file, no folder
    QVERIFY(!seen.native);
    QVERIFY2(seen.filters.size() == 1 && seen.filters.first().endsWith("(*)"), qPrintable(seen.filters.join(", ")));
    QCOMPARE(delegate.configuration().draft(), draft);
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
    QVERIFY(!delegate.gate().isClosed());
    QVERIFY(window.service.calls().isEmpty());
}

void ImportTest::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // null: the file is gone by the time it is read
    QTest::addColumn<QString>("message"); // a pattern for the whole title
    QTest::addColumn<bool>("fifo"); // the chosen path is a named pipe nobody writes to

    const QString invalid = QRegularExpression::escape(
        QStringLiteral("Cannot read file: Error Domain=Invalid configuration Code=1 \"") + invalidConfiguration + "\"");
    QTest::newRow("top level is an array") << QByteArray(R"([{"radios": []}])") << "^" + invalid + "$" << false;
    QTest::newRow("empty object") << QByteArray("{}") << "^" + invalid + "$" << false;
    QTest::newRow("object without radios") << QByteArray(R"({"broadcastIntervalMs": 3000, "owner": "club"})")
                                           << "^" + invalid + "$" << false;
    QTest::newRow("a radio that is not an object") << QByteArray(R"({"radios": [{}, 7]})") << "^" + invalid + "$" << false;
    QTest::newRow("not JSON") << QByteArray("radios = 10.8.0.21\n")
                              << R"(^Cannot read file: Error Domain=JSONParseError Code=\d+ "JSON text is not valid: .+"$)"
                              << false;
    QTest::newRow("a raw control character")
        << QByteArray("{\"radios\": [{\"name\": \"a\x01"
                      "b\"}]}")
        << R"(^Cannot read file: Error Domain=JSONParseError Code=\d+ "JSON text is not valid: .+"$)" << false;
    QTest::newRow("file cannot be read") << QByteArray() << R"(^Cannot read file: Error Domain=QFileDevice Code=\d+ ".+"$)"
                                         << false;
    QTest::newRow("a named pipe") << QByteArray("{}") << R"(^Cannot read file: Error Domain=Not a regular file Code=1 ".+"$)"
                                  << true;
    const QByteArray huge = QByteArray(R"({"radios": [], "pad": ")") + QByteArray(document::maxBytes, 'x') + "\"}";
    QTest::newRow("larger than any configuration")
        << huge << R"(^Cannot read file: Error Domain=Larger than 4 MiB, far more than any configuration Code=1 ".+"$)" << false;
}

void ImportTest::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(bool, fifo);
    BuiltWindow window(previous);
    Configurator &delegate = window.open();
    const QString draft = delegate.configuration().draft();
    const QString path = importFile(window, content);
    if (fifo) {
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    PanelSeen seen;
    std::unique_ptr<ModalWatch> watch;
    answerPanel(seen, path, [&] {
        if (content.isNull())
            QFile::remove(path); // chosen while it existed, gone when it is read
        watch = std::make_unique<ModalWatch>(delegate); // the failure dialog comes next
    });
    delegate.configuration().importConfig();

    QVERIFY(seen.shown);
    QVERIFY(watch);
    QCOMPARE(watch->texts().size(), 1);
    const QStringList texts = watch->texts().first();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(QRegularExpression(message).match(texts.first()).hasMatch(), qPrintable(texts.first()));
    QCOMPARE(delegate.configuration().draft(), draft);
    QCOMPARE(delegate.configuration().radios().size(), 1);
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Configuration loaded"));
    QVERIFY(!delegate.gate().isClosed());
    QVERIFY(window.service.calls().isEmpty());
}

void ImportTest::importedDocumentReplacesTheDraft_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("probed");
    QTest::addColumn<QByteArray>("committed");

    // The current configuration lists 10.8.0.35 too: imported radios replace, never join, the current ones.
    QTest::newRow("placeholder serials read by the save")
        << QByteArray(R"({"owner": "contest group", "radios": [
             {"ipAddress": "10.8.0.21", "serialNumber": "0000-0000-0000-0000", "enabled": true, "antenna": "beam"},
             {"ipAddress": "10.8.0.35", "name": "Portable"}]})")
        << QStringList { "10.8.0.21", "10.8.0.35" } << QByteArray(R"({"owner": "contest group", "radios": [
             {"ipAddress": "10.8.0.21", "name": "Shack", "model": "FLEX-6600", "serialNumber": "1019-4321-6600-7788",
              "callsign": "G4TWK", "version": "3.7.4", "enabled": true, "antenna": "beam"},
             {"ipAddress": "10.8.0.35", "name": "Portable", "model": "FLEX-6400", "serialNumber": "2211-0070-8400-1100",
              "version": "3.6.8"}]})");
    const QByteArray onRecord = QStringLiteral(R"({"radios": [%1], "notes": {"by": "G4TWK"}})")
                                    .arg(complete("Club", "10.8.0.40", "3300-1111-6400-0001"))
                                    .toUtf8();
    QTest::newRow("all on record, no radio asked") << onRecord << QStringList {} << onRecord;
    QTest::newRow("no radios") << QByteArray(R"({"radios": [], "owner": "nobody"})") << QStringList {}
                               << QByteArray(R"({"owner": "nobody", "radios": []})");
}

void ImportTest::importedDocumentReplacesTheDraft()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, probed);
    QFETCH(QByteArray, committed);

    BuiltWindow window(previous);
    window.service.answer("10.8.0.21", R"({"name": "Shack", "model": "FLEX-6600", "serialNumber": "1019-4321-6600-7788",
                                   "callsign": "G4TWK", "version": "3.7.4"})");
    window.service.answer("10.8.0.35", R"({"name": "Portable", "model": "FLEX-6400", "serialNumber": "2211-0070-8400-1100",
                                   "version": "3.6.8"})");
    Configurator &delegate = window.open();

    PanelSeen seen;
    answerPanel(seen, importFile(window, file));
    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    delegate.configuration().importConfig();

    // The file's document whole, through the writer, before any radio is asked: no default added.
    QCOMPARE(delegate.configuration().draft().toUtf8(), written(parsedObject(file)));
    QCOMPARE(delegate.configuration().radios().size(), parsedObject(file).value("radios").toArray().size());
    QCOMPARE(statusLine(delegate)->text(), checking);
    QVERIFY(delegate.gate().isClosed());
    QVERIFY(finished.wait(20000));

    QCOMPARE(statusLine(delegate)->text(), saved);
    QCOMPARE(window.service.probedAddresses(), probed);
    QCOMPARE(window.service.imported(), written(parsedObject(committed)));
    QCOMPARE(delegate.configuration().draft().toUtf8(), window.service.imported());
}

void ImportTest::radioWithAnotherSerialBringsThePreviousBack()
{
    BuiltWindow window(previous);
    window.service.answer("10.8.0.21", R"({"name": "Shack", "serialNumber": "9999-0000-0000-0001", "version": "3.7.4"})");
    Configurator &delegate = window.open();

    PanelSeen seen;
    answerPanel(seen, importFile(window, R"({"radios": [{"ipAddress": "10.8.0.21", "serialNumber": "1019-4321-6600-7788"}]})"));
    QSignalSpy finished(&delegate.configuration(), &ConfigurationController::saveFinished);
    delegate.configuration().importConfig();
    QCOMPARE(delegate.configuration().radios().first().value("ipAddress").toString(), QStringLiteral("10.8.0.21"));
    ModalWatch watch(delegate);
    QVERIFY(finished.wait(20000));

    QCOMPARE(watch.texts(),
        QList<QStringList> { { QStringLiteral(u"Cannot save until radio details are resolved: The operation "
                                              u"couldn\u2019t be completed. (Radio serial does not match at "
                                              u"10.8.0.21 error 1.)") } });
    QCOMPARE(delegate.configuration().draft().toUtf8(), previous);
    QCOMPARE(delegate.configuration().radios().first().value("ipAddress").toString(), QStringLiteral("10.8.0.35"));
    QCOMPARE(statusLine(delegate)->text(), notSaved);
    QVERIFY(window.service.runs("--import").isEmpty());
    QCOMPARE(readFile(window.test.configPath()), previous);
}

QTEST_MAIN(ImportTest)
#include "test_import.moc"
