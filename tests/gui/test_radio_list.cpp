#include "Modal.h"
#include "Render.h"
#include "TestPlaces.h"
#include "WindowParts.h"
#include "core/Document.h"
#include "gui/RadioList.h"
#include "gui/widgets/ServiceButton.h"
#include "platform/Identifiers.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

// The radio list, the detail panel and the draft, on a real controller and
// real widgets: the configuration file in a temporary home is the input.
class RadioListTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutAFile();
    void unreadableFiles_data();
    void unreadableFiles();
    void unusableDocuments_data();
    void unusableDocuments();
    void oneEntryShown_data();
    void oneEntryShown();
    void selectionDrivesTheDetails();
    void anotherPortIsNoted();
    void selectionAfterARefresh_data();
    void selectionAfterARefresh();
    void editsTellTheListWhatMoved_data();
    void editsTellTheListWhatMoved();
    void serviceButtonFollowsTheList_data();
    void serviceButtonFollowsTheList();
    void reloadKeepsTheTextUntilARewrite();
    void rewriteKeepsWhatItDoesNotOwn();
    void failedRewriteKeepsTheDraft();
    void showFilesOpensTheDataFolder_data();
    void showFilesOpensTheDataFolder();
    void threeRadiosRendered();
    void tenThousandRadiosDrawnOnDemand();
};

// Records what the desktop was asked to open instead of opening it.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

const QString dash = QStringLiteral("\u2014");
const QString noRadiosTip = QStringLiteral("Add or import a radio before enabling the service.");

// A launched controller whose first service check has come back, with the
// timer stopped so that no later check touches the service button.
struct Launched {
    TestPlaces test;
    Configurator d { test.places };

    Launched()
    {
        d.launch();
        if (!QTest::qWaitFor([this] { return !d.service().isChecking(); }, 20000))
            qFatal("the first service check did not come back");
        serviceMonitor(d)->stop();
    }

    void load(const QByteArray &bytes)
    {
        test.writeConfig(bytes);
        d.configuration().reload();
    }

    int rows() const { return radioList(d)->model()->rowCount(); }
    QString title(int row) const { return radioList(d)->model()->index(row, 0).data(Qt::DisplayRole).toString(); }
    QString detail(int row) const { return radioList(d)->model()->index(row, 0).data(RadioListModel::DetailLineRole).toString(); }
    QStringList fields() const
    {
        QStringList shown;
        for (const char *key : { "model", "ipAddress", "serialNumber", "callsign", "version" })
            shown.append(detailValues(d).value(QString::fromLatin1(key))->text());
        return shown;
    }
    QModelIndexList selection() const { return radioList(d)->selectionModel()->selectedRows(); }
};

QByteArray radios(int count)
{
    platform::JsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(platform::JsonObject { { "name", QStringLiteral("Radio %1").arg(i) },
            { "ipAddress", QStringLiteral("10.8.%1.%2").arg(i / 250).arg(i % 250 + 1) },
            { "serialNumber", QStringLiteral("1000-0000-0000-%1").arg(i, 4, 10, QLatin1Char('0')) }, { "enabled", i % 2 == 0 } });
    return *platform::writeJson(platform::JsonObject { { "broadcastIntervalMs", 3000 }, { "radios", list } });
}

QString emptyDocumentText()
{
    return *document::draftText(document::emptyDocument());
}

bool showsNoRadio(const Launched &app)
{
    return app.rows() == 0 && app.d.configuration().radios().isEmpty()
        && detailTitle(app.d)->text() == QStringLiteral("Add your first radio") && app.fields() == QStringList(5, dash)
        && !includeCheckBox(app.d)->isChecked() && !includeCheckBox(app.d)->isEnabled() && !removeRadioButton(app.d)->isEnabled();
}

} // namespace

void RadioListTest::firstStartWithoutAFile()
{
    Launched app;
    QVERIFY(showsNoRadio(app));
    QCOMPARE(statusLine(app.d)->text(), QStringLiteral("No radios configured"));
    QCOMPARE(app.d.configuration().draft(), emptyDocumentText());
    QVERIFY(!serviceButton(app.d)->isEnabled());
    QCOMPARE(serviceButton(app.d)->toolTip(), noRadiosTip);

    buttonTitled(app.d.window(), QStringLiteral("Reload"))->click();
    QCOMPARE(statusLine(app.d)->text(), QStringLiteral("No radios configured"));
    QVERIFY(!QFileInfo::exists(app.test.configPath()));
}

void RadioListTest::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: a folder stands where the file should be

    QTest::newRow("Latin-1 name") << QByteArray("{\"radios\": [{\"name\": \"K\xf6ln\"}]}");
    QTest::newRow("overlong slash") << QByteArray("{\"radios\": [{\"name\": \"a\xc0\xaf\"}]}");
    QTest::newRow("encoded surrogate") << QByteArray("{\"radios\": [{\"name\": \"\xed\xa0\x80\"}]}");
    QTest::newRow("cut-off sequence") << QByteArray("{\"radios\": [{\"name\": \"\xe2\x97\"}]}");
    QTest::newRow("a folder") << QByteArray();
}

void RadioListTest::unreadableFiles()
{
    QFETCH(QByteArray, bytes);

    Launched app;
    app.load(radios(2));
    QCOMPARE(app.rows(), 2);

    if (bytes.isEmpty()) {
        QVERIFY(QFile::remove(app.test.configPath()));
        QVERIFY(QDir().mkpath(app.test.configPath()));
    } else {
        app.test.writeConfig(bytes);
    }
    app.d.configuration().reload();

    QVERIFY(showsNoRadio(app));
    QCOMPARE(app.d.configuration().draft(), emptyDocumentText());
    QCOMPARE(statusLine(app.d)->text(), QStringLiteral("No radios configured"));
    if (!bytes.isEmpty()) {
        QFile file(app.test.configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
}

void RadioListTest::unusableDocuments_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("an object and a number") << QByteArray(R"({"radios": [{"name": "A", "ipAddress": "10.0.0.1"}, 7]})");
    QTest::newRow("top level is an array") << QByteArray(R"([{"name": "A", "ipAddress": "10.0.0.1"}])");
    QTest::newRow("radios is an object") << QByteArray(R"({"radios": {"name": "A"}})");
    QTest::newRow("no radios member") << QByteArray(R"({"broadcastIntervalMs": 3000})");
    QTest::newRow("not JSON") << QByteArray("radios = 10.0.0.1\n");
    QTest::newRow("empty file") << QByteArray();
}

void RadioListTest::unusableDocuments()
{
    QFETCH(QByteArray, text);

    Launched app;
    app.load(radios(3));
    radioList(app.d)->selectionModel()->clearSelection();
    app.load(text);

    QVERIFY(showsNoRadio(app));
    QCOMPARE(app.d.configuration().draft(), QString::fromUtf8(text));
    QCOMPARE(statusLine(app.d)->text(), QStringLiteral("Configuration loaded"));
    QVERIFY(app.selection().isEmpty());
    QVERIFY(!serviceButton(app.d)->isEnabled());
    QCOMPARE(serviceButton(app.d)->toolTip(), noRadiosTip);
}

void RadioListTest::oneEntryShown_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("fields"); // model, IP address, serial number, callsign, firmware
    QTest::addColumn<bool>("checked");

    QTest::newRow("every member") << QByteArray(
        R"({"name": "Shack 6600", "model": "FLEX-6600", "ipAddress": "10.8.0.20", "serialNumber": "1219-4107-6600-7718",
                          "callsign": "W1AW", "version": "3.5.8.100", "enabled": true})")
                                  << "Shack 6600"
                                  << "10.8.0.20  \u00b7  Enabled"
                                  << "Shack 6600"
                                  << QStringList { "FLEX-6600", "10.8.0.20", "1219-4107-6600-7718", "W1AW", "3.5.8.100" } << true;
    QTest::newRow("no name") << QByteArray(R"({"ipAddress": "10.8.0.21", "enabled": false})") << "Radio"
                             << "10.8.0.21  \u00b7  Disabled"
                             << "Select a radio" << QStringList { dash, "10.8.0.21", dash, dash, dash } << false;
    QTest::newRow("no address") << QByteArray(R"({"name": "Portable", "enabled": true})") << "Portable"
                                << "  \u00b7  Enabled"
                                << "Portable" << QStringList(5, dash) << true;
    QTest::newRow("nothing but unknown members") << QByteArray(R"({"relay": "yes"})") << "Radio"
                                                 << "  \u00b7  Disabled"
                                                 << "Select a radio" << QStringList(5, dash) << false;
    QTest::newRow("other types in text members") << QByteArray(
        R"({"name": 6600, "model": null, "ipAddress": ["10.8.0.22"], "serialNumber": true, "callsign": {"call": "W1AW"},
                          "version": 3.5, "enabled": true})")
                                                 << "Radio"
                                                 << "  \u00b7  Enabled"
                                                 << "Select a radio" << QStringList(5, dash) << true;
    QTest::newRow("firmware as a number") << QByteArray(R"({"name": "Club", "version": 358100, "enabled": true})") << "Club"
                                          << "  \u00b7  Enabled"
                                          << "Club" << QStringList(5, dash) << true;
    QTest::newRow("enabled missing") << QByteArray(R"({"name": "Attic", "ipAddress": "10.8.0.23"})") << "Attic"
                                     << "10.8.0.23  \u00b7  Disabled"
                                     << "Attic" << QStringList { dash, "10.8.0.23", dash, dash, dash } << false;
    QTest::newRow("enabled as the string true") << QByteArray(R"({"name": "Attic", "enabled": "true"})") << "Attic"
                                                << "  \u00b7  Disabled"
                                                << "Attic" << QStringList(5, dash) << false;
    QTest::newRow("enabled as the number 1") << QByteArray(R"({"name": "Attic", "enabled": 1})") << "Attic"
                                             << "  \u00b7  Disabled"
                                             << "Attic" << QStringList(5, dash) << false;
}

void RadioListTest::oneEntryShown()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QString, heading);
    QFETCH(QStringList, fields);
    QFETCH(bool, checked);

    Launched app;
    app.load(R"({"broadcastIntervalMs": 3000, "radios": [)" + entry + "]}");

    QCOMPARE(app.rows(), 1);
    QCOMPARE(app.title(0), title);
    QCOMPARE(app.detail(0), detail);
    QCOMPARE(app.selection().size(), 1);
    QCOMPARE(detailTitle(app.d)->text(), heading);
    QCOMPARE(app.fields(), fields);
    QCOMPARE(includeCheckBox(app.d)->isChecked(), checked);
    QVERIFY(includeCheckBox(app.d)->isEnabled());
    QVERIFY(removeRadioButton(app.d)->isEnabled());
}

void RadioListTest::selectionDrivesTheDetails()
{
    Launched app;
    app.load(radios(3));
    QCOMPARE(detailTitle(app.d)->text(), QStringLiteral("Radio 0"));

    radioList(app.d)->selectionModel()->clearSelection();
    QCOMPARE(detailTitle(app.d)->text(), QStringLiteral("Select a radio"));
    QCOMPARE(app.fields(), QStringList(5, dash));
    QVERIFY(!includeCheckBox(app.d)->isEnabled());
    QVERIFY(!includeCheckBox(app.d)->isChecked());
    QVERIFY(!removeRadioButton(app.d)->isEnabled());

    // A click on the second row, as the user makes it.
    const QRect second = radioList(app.d)->visualRect(radioList(app.d)->model()->index(1, 0));
    QTest::mouseClick(radioList(app.d)->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(detailTitle(app.d)->text(), QStringLiteral("Radio 1"));
    QCOMPARE(app.fields(), (QStringList { dash, "10.8.0.2", "1000-0000-0000-0001", dash, dash }));
    QVERIFY(!includeCheckBox(app.d)->isChecked());
    QVERIFY(includeCheckBox(app.d)->isEnabled());
    QVERIFY(removeRadioButton(app.d)->isEnabled());
}

// Clients built on FlexRadio's library dial 4992 whatever is announced: the panel says so for the
// radio whose address names another port, and for no other.
void RadioListTest::anotherPortIsNoted()
{
    platform::JsonArray list;
    list.append(platform::JsonObject { { "name", "Elsewhere" }, { "ipAddress", "10.8.0.5:5002" }, { "enabled", true } });
    list.append(platform::JsonObject { { "name", "Standard" }, { "ipAddress", "10.8.0.6" }, { "enabled", true } });
    Launched app;
    app.load(*platform::writeJson(platform::JsonObject { { "broadcastIntervalMs", 3000 }, { "radios", list } }));
    auto *note = windowPart<QLabel>(app.d, QStringLiteral("detail.portNote"));
    QCOMPARE(detailTitle(app.d)->text(), QStringLiteral("Elsewhere"));
    QVERIFY(note->isVisible());
    QCOMPARE(
        note->text(), QStringLiteral("Port 5002 is announced, but clients built on FlexRadio\u2019s library dial 4992 anyway."));
    QCOMPARE(note->textFormat(), Qt::PlainText);
    saveRendering(app.d.window(), QStringLiteral("main-window-another-port"));

    radioList(app.d)->setCurrentIndex(radioList(app.d)->model()->index(1, 0));
    QCOMPARE(detailTitle(app.d)->text(), QStringLiteral("Standard"));
    QVERIFY(!note->isVisible());
}

void RadioListTest::selectionAfterARefresh_data()
{
    QTest::addColumn<int>("before"); // radios in the first load
    QTest::addColumn<int>("selected"); // row selected then; -1: none
    QTest::addColumn<int>("after"); // radios in the second load
    QTest::addColumn<int>("expected"); // row selected afterwards; -1: none

    QTest::newRow("nothing selected") << 3 << -1 << 3 << 0;
    QTest::newRow("row kept") << 3 << 1 << 3 << 1;
    QTest::newRow("last of a longer list") << 5 << 4 << 3 << 2;
    QTest::newRow("list grew") << 2 << 1 << 6 << 1;
    QTest::newRow("list emptied") << 3 << 2 << 0 << -1;
    QTest::newRow("first radio arrives") << 0 << -1 << 1 << 0;
}

void RadioListTest::selectionAfterARefresh()
{
    QFETCH(int, before);
    QFETCH(int, selected);
    QFETCH(int, after);
    QFETCH(int, expected);

    Launched app;
    app.load(radios(before));
    if (selected < 0)
        radioList(app.d)->selectionModel()->clearSelection();
    else
        radioList(app.d)->setCurrentIndex(radioList(app.d)->model()->index(selected, 0));

    app.test.writeConfig(radios(after));
    buttonTitled(app.d.window(), QStringLiteral("Reload"))->click();

    QCOMPARE(app.rows(), after);
    const QModelIndexList selection = app.selection();
    if (expected < 0) {
        QVERIFY(selection.isEmpty());
        QVERIFY(showsNoRadio(app));
    } else {
        QCOMPARE(selection.size(), 1);
        QCOMPARE(selection.first().row(), expected);
        QCOMPARE(detailTitle(app.d)->text(), QStringLiteral("Radio %1").arg(expected));
    }
}

// An edit tells the list which rows moved, so that a long list is not laid out again for one
// radio; what the rows show afterwards is the draft's list either way.
void RadioListTest::editsTellTheListWhatMoved_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("told"); // "changed R-S", "removed R", "reset"
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("a radio left out") << "toggle 2"
                                      << "changed 2-2" << QStringList { "Radio 0", "Radio 1", "Radio 2", "Radio 3" };
    QTest::newRow("the first removed") << "remove 0"
                                       << "removed 0" << QStringList { "Radio 1", "Radio 2", "Radio 3" };
    QTest::newRow("one in the middle removed") << "remove 2"
                                               << "removed 2" << QStringList { "Radio 0", "Radio 1", "Radio 3" };
    QTest::newRow("the last removed") << "remove 3"
                                      << "removed 3" << QStringList { "Radio 0", "Radio 1", "Radio 2" };
    QTest::newRow("another file reloaded") << "reload"
                                           << "reset" << QStringList { "Radio 0", "Radio 1" };
}

void RadioListTest::editsTellTheListWhatMoved()
{
    QFETCH(QString, edit);
    QFETCH(QString, told);
    QFETCH(QStringList, titles);
    Launched app;
    app.load(radios(4));
    const QAbstractItemModel *model = radioList(app.d)->model();
    QStringList said;
    connect(model, &QAbstractItemModel::dataChanged, this,
        [&said](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
            if (roles.isEmpty()) // not the dots and tips, drawn again whenever the discovery moves
                said.append(QStringLiteral("changed %1-%2").arg(from.row()).arg(to.row()));
        });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [&said](const QModelIndex &, int from, int to) {
        said.append(from == to ? QStringLiteral("removed %1").arg(from) : QStringLiteral("removed %1-%2").arg(from).arg(to));
    });
    connect(model, &QAbstractItemModel::rowsInserted, this,
        [&said](const QModelIndex &, int from) { said.append(QStringLiteral("inserted %1").arg(from)); });
    connect(model, &QAbstractItemModel::modelReset, this, [&said] { said.append(QStringLiteral("reset")); });

    const int row = edit.section(u' ', 1).toInt();
    if (edit.startsWith(u"toggle"))
        app.d.configuration().setRadioEnabled(row, false);
    else if (edit.startsWith(u"remove"))
        app.d.configuration().removeRadio(row);
    else
        app.load(radios(2));

    QCOMPARE(said, QStringList { told });
    QStringList shown;
    for (int i = 0; i < app.rows(); ++i)
        shown.append(app.title(i));
    QCOMPARE(shown, titles);
    if (edit.startsWith(u"toggle"))
        QCOMPARE(app.detail(row), QStringLiteral("10.8.0.%1  \u00B7  Disabled").arg(row + 1));
}

void RadioListTest::serviceButtonFollowsTheList_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("no radios, stopped") << 0 << false << false << false;
    QTest::newRow("no radios, running") << 0 << false << true << true;
    QTest::newRow("no radios, running, busy") << 0 << true << true << false;
    QTest::newRow("radios, stopped") << 2 << false << false << true;
    QTest::newRow("radios, busy") << 2 << true << false << false;
    QTest::newRow("radios, running, busy") << 2 << true << true << false;
}

void RadioListTest::serviceButtonFollowsTheList()
{
    QFETCH(int, count);
    QFETCH(bool, busy);
    QFETCH(bool, active);
    QFETCH(bool, enabled);

    Launched app;
    app.load(radios(2 - count)); // the opposite state first, so both properties must change
    if (active) {
        app.test.serviceManager->setBehaviour(app.test.runningUnder(identifiers::serviceLabel()));
        QSignalSpy checked(&app.d.service(), &ServiceController::serviceChecked);
        app.d.service().refreshService();
        QVERIFY(checked.wait(20000));
        QVERIFY(serviceButton(app.d)->active());
    }
    if (busy)
        QVERIFY(app.d.gate().tryClose());
    app.load(radios(count));

    QCOMPARE(app.rows(), count); // reload does not wait for the busy gate
    QCOMPARE(serviceButton(app.d)->isEnabled(), enabled);
    QCOMPARE(serviceButton(app.d)->toolTip(), count == 0 ? noRadiosTip : QString());
}

void RadioListTest::reloadKeepsTheTextUntilARewrite()
{
    const QByteArray file = "{\r\n  \"radios\" : [ { \"name\" : \"Shack\", \"enabled\" : true } ],\r\n"
                            "\t\"broadcastIntervalMs\":1500.0 }\r\n";
    Launched app;
    app.load(file);
    QCOMPARE(app.d.configuration().draft(), QString::fromUtf8(file));
    QCOMPARE(app.title(0), QStringLiteral("Shack"));
    QCOMPARE(statusLine(app.d)->text(), QStringLiteral("Configuration loaded"));

    app.d.configuration().writeDocument(
        std::get<platform::JsonValue>(platform::parseJson(app.d.configuration().draft().toUtf8())));
    // Laid out anew, but the number as it was written.
    QCOMPARE(app.d.configuration().draft(), QStringLiteral(R"({
    "broadcastIntervalMs": 1500.0,
    "radios": [
        {
            "enabled": true,
            "name": "Shack"
        }
    ]
}
)"));
}

void RadioListTest::rewriteKeepsWhatItDoesNotOwn()
{
    Launched app;
    app.load(R"({"radios": [
        {"name": "Zulu", "ipAddress": "10.8.0.30", "enabled": true, "relayPort": 4992, "tags": ["b", "a"],
         "route": {"via": "wg0", "metric": 9223372036854775807}},
        {"name": "Alpha", "ipAddress": "10.8.0.31", "enabled": false, "notes": null}
    ], "broadcastIntervalMs": 2500, "vpn": {"peer": "home", "keepalive": 25, "mtu": 1420.5}, "Version": 2})");
    QCOMPARE(app.rows(), 2);

    // A rewrite as the radio edits make one: the list, changed, goes back into the document.
    QList<platform::JsonObject> radios = app.d.configuration().radios();
    radios[1].insert(QStringLiteral("enabled"), true);
    platform::JsonObject document
        = std::get<platform::JsonValue>(platform::parseJson(app.d.configuration().draft().toUtf8())).toObject();
    document.insert(QStringLiteral("radios"), document::toArray(radios));
    app.d.configuration().writeDocument(document);

    QCOMPARE(app.d.configuration().draft(), QStringLiteral(R"({
    "Version": 2,
    "broadcastIntervalMs": 2500,
    "radios": [
        {
            "enabled": true,
            "ipAddress": "10.8.0.30",
            "name": "Zulu",
            "relayPort": 4992,
            "route": {
                "metric": 9223372036854775807,
                "via": "wg0"
            },
            "tags": [
                "b",
                "a"
            ]
        },
        {
            "enabled": true,
            "ipAddress": "10.8.0.31",
            "name": "Alpha",
            "notes": null
        }
    ],
    "vpn": {
        "keepalive": 25,
        "mtu": 1420.5,
        "peer": "home"
    }
}
)"));
    QCOMPARE(app.detail(1), QStringLiteral("10.8.0.31  \u00b7  Enabled"));
    QCOMPARE(statusLine(app.d)->text(), QStringLiteral("Configuration loaded"));
}

void RadioListTest::failedRewriteKeepsTheDraft()
{
    Launched app;
    app.load(radios(2));
    const QString before = app.d.configuration().draft();
    radioList(app.d)->setCurrentIndex(radioList(app.d)->model()->index(1, 0));

    app.d.configuration().writeDocument(platform::JsonValue(QStringLiteral("not a document")));
    QCOMPARE(app.d.configuration().draft(), before);
    QCOMPARE(app.rows(), 2);
    QCOMPARE(app.selection().first().row(), 1);
    QCOMPARE(statusLine(app.d)->text(), QStringLiteral("Configuration loaded"));
}

void RadioListTest::showFilesOpensTheDataFolder_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("folder present") << true;
    QTest::newRow("folder not made yet") << false;
}

void RadioListTest::showFilesOpensTheDataFolder()
{
    QFETCH(bool, folderExists);

    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    Launched app;
    const QString folder = app.test.places.configFolder;
    if (folderExists)
        app.load(radios(1));
    const QString statusBefore = statusLine(app.d)->text();

    buttonTitled(app.d.window(), QStringLiteral("Show Files"))->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(opened.urls, QList<QUrl> { QUrl::fromLocalFile(folder) });
    QCOMPARE(statusLine(app.d)->text(), statusBefore);
    QCOMPARE(statusLine(app.d)->toolTip(), QString());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(QFileInfo::exists(folder), folderExists);
}

void RadioListTest::threeRadiosRendered()
{
    Launched app;
    app.load(R"({"broadcastIntervalMs": 3000, "radios": [
        {"name": "Shack FLEX-6600", "model": "FLEX-6600", "ipAddress": "10.8.0.20", "serialNumber": "1219-4107-6600-7718",
         "callsign": "W1AW", "version": "3.5.8.100", "enabled": true},
        {"name": "Remote 8600 at the club station with a long name", "model": "FLEX-8600", "ipAddress": "10.8.0.21",
         "serialNumber": "2318-1102-8600-0042", "callsign": "K1TTT", "version": "3.6.1.27", "enabled": false},
        {"model": "FLEX-6400", "ipAddress": "10.8.0.22", "serialNumber": "0000-0000-0000-0000", "enabled": true}
    ]})");
    QVERIFY(QTest::qWaitForWindowExposed(app.d.window(), 20000));
    QCOMPARE(app.rows(), 3);
    QCOMPARE(app.detail(1), QStringLiteral("10.8.0.21  \u00b7  Disabled"));
    QCOMPARE(app.title(2), QStringLiteral("Radio"));
    saveRendering(app.d.window(), QStringLiteral("main-window-three-radios"));

    radioList(app.d)->setCurrentIndex(radioList(app.d)->model()->index(2, 0));
    radioList(app.d)->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(radioList(app.d)->hasFocus(), 20000);
    QCOMPARE(detailTitle(app.d)->text(), QStringLiteral("Select a radio"));
    saveRendering(app.d.window(), QStringLiteral("main-window-unnamed-radio-selected"));
}

void RadioListTest::tenThousandRadiosDrawnOnDemand()
{
    Launched app;
    app.load(radios(10000));
    QVERIFY(QTest::qWaitForWindowExposed(app.d.window(), 20000));
    QCOMPARE(app.rows(), 10000);
    QCOMPARE(app.title(9999), QStringLiteral("Radio 9999"));
    // Rows are painted by the list's delegate, not built as widgets.
    QVERIFY(radioList(app.d)->viewport()->findChildren<QWidget *>().size() < 5);

    radioList(app.d)->setCurrentIndex(radioList(app.d)->model()->index(9999, 0));
    radioList(app.d)->scrollTo(radioList(app.d)->currentIndex());
    QCOMPARE(detailTitle(app.d)->text(), QStringLiteral("Radio 9999"));
    QVERIFY(radioList(app.d)->viewport()->rect().intersects(radioList(app.d)->visualRect(radioList(app.d)->currentIndex())));
}

QTEST_MAIN(RadioListTest)
#include "platform/Json.h"
#include "test_radio_list.moc"
