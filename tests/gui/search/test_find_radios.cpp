#include "BuiltWindow.h"
#include "FixtureData.h"
#include "Modal.h"
#include "Render.h"
#include "WindowParts.h"
#include "core/Adding.h"
#include "gui/dialog/DialogLayout.h"
#include "gui/search/FindRadiosDialog.h"
#include "gui/search/RadioSearch.h"
#include "gui/style/AppStyle.h"
#include "gui/widgets/ElidingLabel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtTest>

#include <cerrno>
#include <csignal>

// Finding radios behind the VPN: what the dialog refuses to search, the search as it goes through
// the fake scan job, ending it, and adding what it found in one save.
class FindRadiosTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rangesRefusedSendNothing_data();
    void rangesRefusedSendNothing();
    void publicRangeNeedsConfirming_data();
    void publicRangeNeedsConfirming();
    void prefillOrHint_data();
    void prefillOrHint();
    void progressAndResults_data();
    void progressAndResults();
    void radiosWordsShownAsWritten();
    void endings_data();
    void endings();
    void missingExecutableSaysSo();
    void cancelEndsTheJobAtOnce_data();
    void cancelEndsTheJobAtOnce();
    void withRadios_data();
    void withRadios();
    void addAppendsCheckedRadiosInOneSave();
    void addRadioPromptSuggestsFinding();
    void nothingOpensWhileAnotherOperationRuns();
};

namespace {

const QString shackSerial = QStringLiteral("1019-4321-6600-7788");

// The scan job's lines for the radio, as it prints them.
QString radioLine(const QString &name, const QString &address, const QString &serial)
{
    return QStringLiteral(R"({"event":"radio","radio":{"callsign":"G4TWK","enabled":true,"ipAddress":"%2",)"
                          R"("model":"FLEX-6600","name":"%1","serialNumber":"%3","version":"3.7.4"}})")
        .arg(name, address, serial);
}

QString triedLine(int tried, int total, const QString &outcome = QStringLiteral("noAnswer"))
{
    return QStringLiteral(R"({"address":"10.8.0.%1","event":"tried","outcome":"%3","total":%2,"tried":%1})")
        .arg(tried)
        .arg(total)
        .arg(outcome);
}

const QString scanning
    = QStringLiteral(R"({"event":"scanning","first":"10.8.0.1","last":"10.8.0.254","range":"10.8.0.0/24","total":254})");

QString doneLine(int found)
{
    return QStringLiteral(R"({"elapsedMs":1204,"event":"done","found":%1,"range":"10.8.0.0/24","total":254,"tried":254})")
        .arg(found);
}

// Bash that prints the lines, one each.
QString printing(const QStringList &lines)
{
    QString bash;
    for (const QString &line : lines)
        bash += QStringLiteral("printf '%s\\n' ") + shellQuoted(line) + u'\n';
    return bash;
}

// A search finding two radios, one of them listed already, that holds before its last line.
QString heldSearch()
{
    return printing({ scanning, radioLine("Shack", "10.8.0.10", "3300-1111-6400-0001"), triedLine(1, 254, "radio"),
               radioLine("Old Shack", "10.8.0.11", shackSerial), triedLine(2, 254, "radio"), triedLine(3, 254) })
        + QStringLiteral("gate scan\n") + printing({ doneLine(2) });
}

struct Parts {
    QComboBox *range;
    QPushButton *search;
    ElidingLabel *message;
    QProgressBar *progress;
    QLabel *progressText;
    QTreeWidget *results;
    QPushButton *add;
};

Parts partsOf(QWidget *dialog)
{
    return { dialog->findChild<QComboBox *>("range"), dialog->findChild<QPushButton *>("search"),
        dialog->findChild<ElidingLabel *>("message"), dialog->findChild<QProgressBar *>("progress"),
        dialog->findChild<QLabel *>("progressText"), dialog->findChild<QTreeWidget *>("results"),
        dialog->findChild<QPushButton *>("add") };
}

// The dialog over the fake service, shown without its modal loop: the test drives it directly.
struct ShownDialog {
    BuiltWindow window { configText({ complete("Old Shack", "10.8.0.21", shackSerial) }) };
    std::unique_ptr<FindRadiosDialog> dialog;
    Parts parts {};

    explicit ShownDialog(const QStringList &suggested = {})
    {
        Configurator &delegate = window.open();
        dialog = std::make_unique<FindRadiosDialog>(window.test.places.resource("TarnwickPro"), suggested,
            delegate.configuration().radios(), delegate.dialogs(), delegate.window());
        dialog->show();
        parts = partsOf(dialog.get());
    }

    void searchFor(const QString &typed, bool byReturn = false) const
    {
        parts.range->setEditText(typed);
        if (byReturn)
            QTest::keyClick(parts.range->lineEdit(), Qt::Key_Return);
        else
            parts.search->click();
    }
    qsizetype scanRuns() const { return window.service.runs("--scan").size(); }
};

// Ended: no such process, or one that has died and waits only to be reaped (on a busy machine
// that may come after the test looks).
bool processGone(qint64 pid)
{
    if (pid <= 0)
        return false;
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    const qsizetype end = stat.lastIndexOf(')'); // the name in brackets may hold anything
    return end >= 0 && stat.mid(end + 2, 1) == "Z";
}

QStringList rowTexts(const QTreeWidget *results, int row)
{
    QStringList texts;
    for (int column = 0; column < results->columnCount(); ++column)
        texts.append(results->topLevelItem(row)->text(column));
    return texts;
}

// As a dark desktop theme hands it to Qt (Adwaita's dark variant), as the dark appearance test does.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(53, 53, 53), text(238, 238, 236), base(45, 45, 45), disabled(145, 145, 145);
    for (const auto &[role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>> {
             { QPalette::Window, window }, { QPalette::WindowText, text }, { QPalette::Base, base },
             { QPalette::AlternateBase, QColor(60, 60, 60) }, { QPalette::Text, text }, { QPalette::Button, QColor(60, 60, 60) },
             { QPalette::ButtonText, text }, { QPalette::Highlight, QColor(21, 83, 158) },
             { QPalette::HighlightedText, Qt::white }, { QPalette::Light, QColor(80, 80, 80) },
             { QPalette::Midlight, QColor(66, 66, 66) }, { QPalette::Mid, QColor(40, 40, 40) },
             { QPalette::Dark, QColor(30, 30, 30) }, { QPalette::PlaceholderText, disabled } })
        palette.setColor(role, colour);
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace

void FindRadiosTest::initTestCase()
{
    AppStyle::install();
}

void FindRadiosTest::rangesRefusedSendNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "  "
                           << QStringLiteral("Enter an address range to search, like 10.8.0.0/24 or 10.8.0.1\u201310.8.0.254.");
    QTest::newRow("IPv6") << "fd00:8::/120" << QStringLiteral("Only IPv4 ranges can be searched; \"fd00:8::/120\" is IPv6.");
    QTest::newRow("too large") << "10.8.0.0/21"
                               << QStringLiteral("10.8.0.0/21 holds 2,046 addresses; at most 1,024 can be searched at once.");
    QTest::newRow("one over, as first-last")
        << "10.8.0.0-10.8.4.0"
        << QStringLiteral("10.8.0.0-10.8.4.0 holds 1,025 addresses; at most 1,024 can be searched at once.");
    QTest::newRow("a name")
        << "radio.local"
        << QStringLiteral("\"radio.local\" is not an address range. Enter one like 10.8.0.0/24 or 10.8.0.1\u201310.8.0.254.");
}

void FindRadiosTest::rangesRefusedSendNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ShownDialog shown;
    shown.searchFor(typed);
    QCOMPARE(shown.parts.message->value(), message);
    QVERIFY(!shown.dialog->search().isRunning());
    QCOMPARE(shown.scanRuns(), 0);
    QVERIFY(shown.parts.search->isEnabled()); // the user may correct it and search again
}

void FindRadiosTest::publicRangeNeedsConfirming_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("not confirmed") << false;
}

void FindRadiosTest::publicRangeNeedsConfirming()
{
    QFETCH(bool, confirmed);
    ShownDialog shown;
    shown.window.service.scanRuns(printing({ doneLine(0) }));
    confirmed ? pressOk() : pressCancel();
    shown.searchFor("203.0.113.0/28");
    const QString refusal
        = QStringLiteral("203.0.113.0/28 is not a private network range; search it only if it is the radios' network.");
    QCOMPARE(lastDialogTexts(), QStringList({ refusal, QStringLiteral("Search this range anyway?") }));
    if (confirmed) {
        QTRY_COMPARE_WITH_TIMEOUT(shown.scanRuns(), 1, 20000);
        QCOMPARE(shown.window.service.runs("--scan").constFirst(), QStringList({ "--scan", "203.0.113.0/28", "--allow-public" }));
    } else {
        QCOMPARE(shown.parts.message->value(), refusal);
        QCOMPARE(shown.scanRuns(), 0);
    }
}

void FindRadiosTest::prefillOrHint_data()
{
    QTest::addColumn<QStringList>("suggested");
    QTest::newRow("two VPN networks") << QStringList { "10.8.0.0/24", "10.20.0.0/24" };
    QTest::newRow("no VPN") << QStringList {};
}

void FindRadiosTest::prefillOrHint()
{
    QFETCH(QStringList, suggested);
    ShownDialog shown(suggested);
    QCOMPARE(shown.parts.range->currentText(), suggested.value(0));
    QCOMPARE(shown.parts.range->count(), suggested.size()); // the others one choice away
    if (suggested.isEmpty())
        QCOMPARE(shown.parts.range->lineEdit()->placeholderText(), QStringLiteral("Connect your VPN first"));
    else // a VPN is connected: the hint shows the forms a range takes
        QCOMPARE(shown.parts.range->lineEdit()->placeholderText(), QStringLiteral("10.8.0.0/24 or 10.8.0.1\u201310.8.0.254"));
    if (suggested.isEmpty())
        saveRendering(shown.dialog.get(), "find-radios-no-vpn");
}

void FindRadiosTest::progressAndResults_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void FindRadiosTest::progressAndResults()
{
    QFETCH(bool, dark);
    const QPalette light = QApplication::palette();
    if (dark)
        QApplication::setPalette(darkPalette());
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    ShownDialog shown({ "10.8.0.0/24" });
    QVERIFY(!shown.parts.progress->isVisible()); // nothing tried yet
    shown.window.service.scanRuns(heldSearch());
    shown.parts.search->click();

    // While the job holds, what it has printed is shown: three of 254 tried, two radios.
    QTRY_VERIFY_WITH_TIMEOUT(shown.window.test.service->waitingAt("scan"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(shown.parts.progress->value(), 3, 20000);
    QCOMPARE(shown.parts.progress->maximum(), 254);
    QCOMPARE(shown.parts.progressText->text(), QStringLiteral("Tried 3 of 254 addresses"));
    QCOMPARE(shown.parts.message->value(), QStringLiteral("Searching 10.8.0.0/24\u2026"));
    QVERIFY(!shown.parts.search->isEnabled());
    QTreeWidget *results = shown.parts.results;
    QCOMPARE(results->topLevelItemCount(), 2);
    QCOMPARE(rowTexts(results, 0), QStringList({ "Shack", "FLEX-6600", "3300-1111-6400-0001", "10.8.0.10", "" }));
    QCOMPARE(results->topLevelItem(0)->checkState(0), Qt::Checked);
    // Same serial number as the listed radio at another address: the same radio.
    QCOMPARE(rowTexts(results, 1),
        QStringList({ "Old Shack", "FLEX-6600", shackSerial, "10.8.0.11", QStringLiteral("Already in the list") }));
    QCOMPARE(results->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QVERIFY(!(results->topLevelItem(1)->flags() & Qt::ItemIsUserCheckable));
    QVERIFY(shown.parts.add->isEnabled());

    shown.window.test.service->open("scan");
    QTRY_COMPARE_WITH_TIMEOUT(shown.parts.message->value(), QStringLiteral("Found 2 radios in 10.8.0.0/24."), 20000);
    QCOMPARE(shown.parts.progress->value(), 254); // the last line counts every address
    QVERIFY(shown.parts.search->isEnabled());
    QCOMPARE(shown.window.service.runs("--scan"), QList<QStringList>({ { "--scan", "10.8.0.0/24" } }));
    saveRendering(shown.dialog.get(), dark ? "find-radios-dark" : "find-radios-light");

    // Unchecking the only new radio leaves nothing to add.
    results->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!shown.parts.add->isEnabled());
    QVERIFY(shown.dialog->chosenRadios().isEmpty());
}

void FindRadiosTest::radiosWordsShownAsWritten()
{
    const QString name = QStringLiteral("<b>Shack</b> &amp; <img src=x>");
    ShownDialog shown;
    shown.window.service.scanRuns(printing({ radioLine(name, "10.8.0.10", "1"), doneLine(1) })); // valid JSON as it is
    shown.searchFor("10.8.0.0/24");
    QTRY_COMPARE_WITH_TIMEOUT(shown.parts.results->topLevelItemCount(), 1, 20000);
    const QTreeWidgetItem *item = shown.parts.results->topLevelItem(0);
    QCOMPARE(item->text(0), name);
    QTextDocument tip; // as the tool tip draws it
    tip.setHtml(item->toolTip(0));
    QCOMPARE(tip.toPlainText(), name);
}

void FindRadiosTest::endings_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("bash");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing answered") << " 10.8.0.0/24 " << printing({ scanning, triedLine(1, 254), doneLine(0) })
                                      << "No radio answered in 10.8.0.0/24. Is the VPN connected?";
    QTest::newRow("nothing answered, first-last as typed") << "10.8.0.1 - 10.8.0.20" << printing({ doneLine(0) })
                                                           << "No radio answered in 10.8.0.1 - 10.8.0.20. Is the VPN connected?";
    QTest::newRow("one radio") << "10.8.0.0/24" << printing({ radioLine("Shack", "10.8.0.10", "1"), doneLine(1) })
                               << "Found 1 radio in 10.8.0.0/24.";
    QTest::newRow("the job's own refusal") << "10.8.0.0/24" << printing({ "Cannot search: no route to 10.8.0.0/24." }) + "exit 1"
                                           << "Cannot search: no route to 10.8.0.0/24.";
    QTest::newRow("the job ends without its last line")
        << "10.8.0.0/24" << printing({ scanning, triedLine(1, 254) }) + "kill -9 $$"
        << "The search ended before it went through the range.";
}

void FindRadiosTest::endings()
{
    QFETCH(QString, typed);
    QFETCH(QString, bash);
    QFETCH(QString, message);
    ShownDialog shown;
    shown.window.service.scanRuns(bash);
    shown.searchFor(typed, QTest::currentDataTag() == QByteArray("nothing answered")); // Return in the field searches
    QTRY_COMPARE_WITH_TIMEOUT(shown.parts.message->value(), message, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.dialog->search().isRunning(), 20000);
    QVERIFY(shown.parts.search->isEnabled());
    QVERIFY(shown.dialog->isVisible()); // Return searched; it neither added nor closed
    if (QTest::currentDataTag() == QByteArray("nothing answered"))
        saveRendering(shown.dialog.get(), "find-radios-nothing");
}

void FindRadiosTest::missingExecutableSaysSo()
{
    BuiltWindow window(configText({}));
    Configurator &delegate = window.open();
    FindRadiosDialog dialog(window.test.root() + "/nowhere/TarnwickPro", {}, {}, delegate.dialogs(), delegate.window());
    dialog.show();
    const Parts parts = partsOf(&dialog);
    parts.range->setEditText("10.8.0.0/24");
    parts.search->click();
    QTRY_VERIFY_WITH_TIMEOUT(parts.message->value().startsWith(u"The search could not start: "), 20000);
    QVERIFY(parts.search->isEnabled());
}

void FindRadiosTest::cancelEndsTheJobAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Quit") << "Quit";
}

// Through the window's menu and the dialog's modal loop, as the user meets it.
void FindRadiosTest::cancelEndsTheJobAtOnce()
{
    QFETCH(QString, how);
    BuiltWindow window(configText({ complete("Old Shack", "10.8.0.21", shackSerial) }));
    window.service.scanRuns(heldSearch());
    Configurator &delegate = window.open();
    const QByteArray before = readFile(window.test.configPath());

    qint64 pid = 0;
    bool held = false, gone = false, gateClosed = false;
    whenModal([&](QWidget *modal) {
        gateClosed = delegate.gate().isClosed(); // an update waits for the search
        const Parts parts = partsOf(modal);
        parts.range->setEditText("10.8.0.0/24");
        parts.search->click();
        held = QTest::qWaitFor([&] { return window.test.service->waitingAt("scan"); }, 20000);
        pid = window.service.scanProcessId();
        if (how == u"Cancel")
            buttonTitled(modal, "Cancel")->click();
        else if (how == u"Escape")
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            QTest::keyClick(modal, Qt::Key_Q, Qt::ControlModifier);
        gone = processGone(pid); // at once: before anything else runs
    });
    delegate.configuration().findRadios();

    QVERIFY(held);
    QVERIFY(gateClosed);
    QVERIFY(!delegate.gate().isClosed());
    QVERIFY2(gone, qPrintable(QStringLiteral("the scan job %1 still runs").arg(pid)));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(window.service.runs("--config").size(), 0);
    QCOMPARE(readFile(window.test.configPath()), before);
    QCOMPARE(window.radioNames(), QStringList({ "Old Shack" }));
}

void FindRadiosTest::withRadios_data()
{
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("expected"); // the document's radios, "listed", or the error's domain after "error: "

    const QString a = R"({"ipAddress": "10.8.0.10", "serialNumber": "A"})";
    const QString b = R"({"ipAddress": "10.8.0.11", "serialNumber": "B", "extra": [1]})";
    QTest::newRow("into an empty list, in the order found")
        << R"({"radios": []})" << QStringList { a, b } << QStringLiteral("[%1, %2]").arg(a, b);
    QTest::newRow("after those listed; other members kept")
        << R"({"owner": "club", "radios": [{"ipAddress": "10.8.0.2", "serialNumber": "Z"}]})" << QStringList { b }
        << QStringLiteral(R"([{"ipAddress": "10.8.0.2", "serialNumber": "Z"}, %1])").arg(b);
    QTest::newRow("one listed by address is left out")
        << R"({"radios": [{"ipAddress": "10.8.0.10", "serialNumber": "other"}]})" << QStringList { a, b }
        << QStringLiteral(R"([{"ipAddress": "10.8.0.10", "serialNumber": "other"}, %1])").arg(b);
    QTest::newRow("one radio answering at two addresses, added once")
        << R"({"radios": []})" << QStringList { a, R"({"ipAddress": "10.8.0.99", "serialNumber": "A"})" }
        << QStringLiteral("[%1]").arg(a);
    QTest::newRow("none new") << R"({"radios": [{"serialNumber": "A"}]})" << QStringList { a } << "listed";
    QTest::newRow("not JSON") << "{\"radios\": [" << QStringList { a } << "error: JSONParseError";
    QTest::newRow("no radios array") << R"({"radios": {}})" << QStringList { a } << "error: Invalid configuration";
}

void FindRadiosTest::withRadios()
{
    QFETCH(QString, snapshot);
    QFETCH(QStringList, found);
    QFETCH(QString, expected);
    QList<platform::JsonObject> radios;
    for (const QString &radio : std::as_const(found))
        radios.append(parsedObject(radio.toUtf8()));
    const adding::Outcome outcome = adding::withRadios(snapshot, radios);
    if (expected == u"listed") {
        QVERIFY(std::holds_alternative<adding::AlreadyListed>(outcome));
    } else if (expected.startsWith(u"error: ")) {
        const auto *error = std::get_if<platform::Failure>(&outcome);
        QVERIFY(error);
        QCOMPARE(error->domain, expected.mid(7));
    } else {
        const auto *document = std::get_if<platform::JsonObject>(&outcome);
        QVERIFY(document);
        QCOMPARE(document->value("radios"), parsedObject(QStringLiteral(R"({"r": %1})").arg(expected).toUtf8()).value("r"));
        QCOMPARE(document->size(), parsedObject(snapshot.toUtf8()).size()); // other members kept
    }
}

void FindRadiosTest::addAppendsCheckedRadiosInOneSave()
{
    BuiltWindow window(configText({ complete("Old Shack", "10.8.0.21", shackSerial) }));
    window.service.scanRuns(printing({ scanning, radioLine("Shack", "10.8.0.10", "3300-1111-6400-0001"),
        radioLine("Old Shack", "10.8.0.11", shackSerial), radioLine("Portable", "10.8.0.12", "3300-1111-6400-0002"),
        radioLine("Spare", "10.8.0.13", "3300-1111-6400-0003"), doneLine(4) }));
    Configurator &delegate = window.open();
    const platform::JsonObject before = parsedObject(readFile(window.test.configPath()));

    // From the Radios menu.
    QAction *find = nullptr;
    for (QAction *menu : delegate.window()->menuBar()->actions())
        if (menu->text() == u"Radios")
            for (QAction *item : menu->menu()->actions())
                if (item->text() == QStringLiteral("Find Radios\u2026"))
                    find = item;
    QVERIFY(find);

    bool found = false;
    whenModal([&](QWidget *modal) {
        const Parts parts = partsOf(modal);
        parts.range->setEditText("10.8.0.0/24");
        parts.search->click();
        found = QTest::qWaitFor([&] { return parts.message->value() == u"Found 4 radios in 10.8.0.0/24."; }, 20000);
        parts.results->topLevelItem(3)->setCheckState(0, Qt::Unchecked); // not the spare
        parts.add->click();
    });
    QVERIFY(window.saveAndWait([&] { find->trigger(); }));
    QVERIFY(found);

    // One import, so config.json changed once, with both radios after the one listed, as found.
    QCOMPARE(window.service.runs("--config").size(), 1);
    QVERIFY(window.service.probedAddresses().isEmpty()); // the search read their details already
    platform::JsonObject expected = before;
    platform::JsonArray radios = expected.value("radios").toArray();
    radios.append(parsedObject(
        QStringLiteral(R"({"callsign":"G4TWK","enabled":true,"ipAddress":"10.8.0.10","model":"FLEX-6600","name":"Shack",)"
                       R"("serialNumber":"3300-1111-6400-0001","version":"3.7.4"})")
            .toUtf8()));
    radios.append(parsedObject(
        QStringLiteral(R"({"callsign":"G4TWK","enabled":true,"ipAddress":"10.8.0.12","model":"FLEX-6600","name":"Portable",)"
                       R"("serialNumber":"3300-1111-6400-0002","version":"3.7.4"})")
            .toUtf8()));
    expected.insert("radios", radios);
    QCOMPARE(parsedObject(window.service.imported()), expected);
    QCOMPARE(window.radioNames(), QStringList({ "Old Shack", "Shack", "Portable" }));
    QCOMPARE(statusLine(delegate)->text(), saved);
}

void FindRadiosTest::addRadioPromptSuggestsFinding()
{
    BuiltWindow window(configText({}));
    window.open();
    QString opened;
    QRect field, link, ok;
    int height = 0;
    whenModal([&](QWidget *prompt) {
        auto *suggestion = prompt->findChild<QPushButton *>("dialogSuggestion");
        if (!suggestion)
            qFatal("the prompt has no suggestion");
        saveRendering(prompt, "add-radio-prompt-suggestion");
        height = prompt->height();
        field = prompt->findChild<QLineEdit *>()->geometry();
        link = suggestion->geometry();
        ok = buttonTitled(prompt, "OK")->geometry();
        whenModal([&](QWidget *finder) {
            opened = finder->objectName();
            buttonTitled(finder, "Cancel")->click();
        });
        suggestion->click();
    });
    window.button(QStringLiteral("Add Radio\u2026"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(opened, QStringLiteral("findRadios"), 20000);
    // The prompt's own layout with one more stacked item, 22 high and 12 after it, under the field.
    const QString detail
        = QStringLiteral("Connect your VPN and enter the radio\u2019s IP address. Its details will be read automatically.");
    QCOMPARE(height, DialogLayout::compute("Add Radio", detail, {}, true, true).height + 22 + 12);
    QCOMPARE(field.size(), QSize(364, 26));
    QCOMPARE(link.top(), field.bottom() + 1 + 12);
    QCOMPARE(link.height(), 22);
    QCOMPARE(link.center().x(), 229); // centred on the 460-wide panel, as the field
    QCOMPARE(ok.top(), link.bottom() + 1 + 12);
    QVERIFY(window.service.probedAddresses().isEmpty()); // chosen in place of OK: nothing probed
}

void FindRadiosTest::nothingOpensWhileAnotherOperationRuns()
{
    BuiltWindow window(configText({}));
    Configurator &delegate = window.open();
    QAction *find = nullptr;
    for (QAction *menu : delegate.window()->menuBar()->actions())
        if (menu->text() == u"Radios")
            find = menu->menu()->actions().value(1);
    QVERIFY(find);
    QVERIFY(find->isEnabled());
    QVERIFY(delegate.gate().tryClose()); // as a save does
    QVERIFY(!find->isEnabled());
    bool opened = false;
    whenModal(
        [&](QWidget *modal) {
            opened = true;
            modal->close();
        },
        500);
    delegate.configuration().findRadios(); // dropped, not queued
    QVERIFY(!opened);
    delegate.gate().open();
}

QTEST_MAIN(FindRadiosTest)
#include "test_find_radios.moc"
