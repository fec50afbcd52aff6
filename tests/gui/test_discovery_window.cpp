// Each radio's discovery in the window: the DISCOVERY value of the detail panel and the dot
// and tip of its row, from a status file the service's own writer makes, in the light and the
// dark appearance; and the file taken up as the service replaces it.
#include "BuiltWindow.h"
#include "FixtureData.h"
#include "Render.h"
#include "WindowParts.h"
#include "daemon/relay/StatePublisher.h"
#include "gui/RadioList.h"
#include "gui/style/AppStyle.h"
#include "gui/style/Styles.h"
#include "platform/Files.h"
#include "platform/Identifiers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHelpEvent>
#include <QListView>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <cmath>

namespace {

const QString serial = QStringLiteral("1019-4321-6600-7788");

relay::RadioReport report(const QString &state)
{
    relay::RadioReport radio;
    radio.ipAddress = QStringLiteral("10.8.0.21");
    radio.serialNumber = serial;
    radio.name = QStringLiteral("Shack");
    radio.state = state;
    radio.since = QDateTime::currentDateTime().addSecs(-60);
    return radio;
}

// The status file as the service writes it, having taken up the configuration at `config`.
void writeStatus(const QString &config, const QList<relay::RadioReport> &radios, bool tookUpThisFile = true)
{
    const QFileInfo file(config);
    relay::ConfigurationReport taken { QDateTime::currentDateTimeUtc(), { file.lastModified().toUTC(), file.size() } };
    if (!tookUpThisFile)
        taken.file.modified = taken.file.modified.addSecs(-60);
    const QByteArray text = relay::statusDocument({ QDateTime::currentDateTimeUtc().addSecs(-600), 3000, taken }, radios);
    QVERIFY(!platform::writeFileAtomically(file.absoluteDir().filePath(QStringLiteral("service-status.json")), text));
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(53, 53, 53), text(238, 238, 236);
    for (const auto role : { QPalette::Window, QPalette::Button, QPalette::Base })
        palette.setColor(role, window);
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(role, text);
    palette.setColor(QPalette::Highlight, QColor(21, 83, 158));
    return palette;
}

} // namespace

class DiscoveryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showsEachState_data();
    void showsEachState();
    void takesUpTheReplacedFileAtOnce();
    void eachRowItsOwnAndEditsAtOnce();
};

void DiscoveryWindowTest::initTestCase()
{
    AppStyle::install();
    styles::useControlFont();
}

void DiscoveryWindowTest::showsEachState_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dark");
    // A regular expression: times move on, and a time before midnight carries its date.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dot");
    for (const bool dark : { false, true }) {
        const QString look = dark ? QStringLiteral(", dark") : QString();
        QTest::addRow("announced%s", qPrintable(look))
            << "announced" << dark << "Announced on eth0 every 3 s since (\\d{4}-\\d\\d-\\d\\d )?\\d\\d:\\d\\d"
            << "green";
        QTest::addRow("unreachable%s", qPrintable(look))
            << "unreachable" << dark
            << "Not announced: the radio does not answer \\(Connection refused\\)\\. Next try in (\\d+) s\\."
            << "red";
        QTest::addRow("disabled%s", qPrintable(look)) << "disabled" << dark << "Not included in discovery"
                                                      << "grey";
        QTest::addRow("stale configuration%s", qPrintable(look))
            << "stale" << dark << "Waiting for the service to take up the latest configuration"
            << "grey";
        QTest::addRow("service stopped%s", qPrintable(look)) << "stopped" << dark << "The service is not running"
                                                             << "grey";
    }
}

void DiscoveryWindowTest::showsEachState()
{
    QFETCH(QString, kind);
    QFETCH(bool, dark);
    QFETCH(QString, text);
    QFETCH(QString, dot);
    QApplication::setPalette(dark ? darkPalette() : QPalette());
    BuiltWindow built(
        configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), serial, kind != u"disabled") }));
    // The stale case: the configuration was changed well after the service took it up.
    QVERIFY(setModified(built.test.configPath(), QDateTime::currentDateTime().addSecs(kind == u"stale" ? -10 : -3600)));
    QElapsedTimer sinceWritten;
    relay::RadioReport radio = report(kind == u"unreachable" ? QStringLiteral("unreachable")
            : kind == u"disabled"                            ? QStringLiteral("disabled")
                                                             : QStringLiteral("announced"));
    if (kind == u"unreachable") {
        radio.lastError = QStringLiteral("Connection refused");
        sinceWritten.start(); // before the time it counts from, so it never runs short
        radio.nextTry = QDateTime::currentDateTimeUtc().addMSecs(8500);
    } else if (kind != u"disabled") {
        radio.broadcastTo = { { QStringLiteral("eth0"), QStringLiteral("192.168.1.255") } };
    }
    writeStatus(built.test.configPath(), { radio }, kind != u"stale");
    if (kind == u"stale") // as if the service had taken up the file of an hour ago
        QVERIFY(setModified(built.test.configPath(), QDateTime::currentDateTime().addSecs(-10)));
    built.test.serviceManager->setBehaviour(
        kind == u"stopped" ? built.test.notLoaded() : built.test.runningUnder(identifiers::serviceLabel()));

    Configurator &configurator = built.open();
    QSignalSpy checked(&configurator.service(), &ServiceController::serviceChecked);
    configurator.service().refreshService();
    QVERIFY(checked.wait(20000));
    const QRegularExpression expected(QRegularExpression::anchoredPattern(text));
    const auto *value = configurator.window()->findChild<ElidingLabel *>(QStringLiteral("detail.discovery"));
    QVERIFY(value);
    // The file is read on a thread of its own once the check is back.
    QTRY_VERIFY2_WITH_TIMEOUT(expected.match(value->value()).hasMatch(), qPrintable(value->value()), 5000);
    if (sinceWritten.isValid()) {
        // The next try comes closer while the window starts and checks the service.
        const qint64 shown = expected.match(value->value()).captured(1).toLongLong();
        const qint64 lowest = qint64(std::ceil(double(8500 - sinceWritten.elapsed()) / 1000.0));
        QVERIFY2(shown >= lowest && shown <= 9, qPrintable(value->value()));
    }
    QCOMPARE(value->textFormat(), Qt::PlainText);
    QListView *list = radioList(configurator);
    const QModelIndex row = list->model()->index(0, 0);
    QCOMPARE(list->model()->data(row, Qt::ToolTipRole).toString(), value->value());

    configurator.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(configurator.window(), 20000));
    saveRendering(configurator.window(), QStringLiteral("discovery-%1%2").arg(kind, dark ? QStringLiteral("-dark") : QString()));
    // The dot at the row's right edge, in the status colour of this palette.
    const QRect cell = list->visualRect(row);
    const QImage picture = list->viewport()->grab().toImage();
    const QColor drawn = picture.pixelColor(cell.right() - 12 - 4 + 1, cell.center().y());
    const QPalette palette = list->palette();
    const QColor wanted = dot == u"green" ? styles::successColour(palette)
        : dot == u"red"                   ? styles::failureColour(palette)
                                          : styles::secondaryTextColour(palette);
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= 24;
    };
    // The grey is the text colour at half strength, laid over the row's background (it is selected).
    const QColor base = picture.pixelColor(cell.right() - 30, cell.top() + 6);
    const QColor over = QColor::fromRgbF(wanted.redF() * wanted.alphaF() + base.redF() * (1 - wanted.alphaF()),
        wanted.greenF() * wanted.alphaF() + base.greenF() * (1 - wanted.alphaF()),
        wanted.blueF() * wanted.alphaF() + base.blueF() * (1 - wanted.alphaF()));
    QVERIFY2(near(drawn, over), qPrintable(drawn.name() + QStringLiteral(" for ") + over.name()));
    QApplication::setPalette(QPalette());
}

// The service replaces the file by a rename: the window takes it up without waiting for a tick.
void DiscoveryWindowTest::takesUpTheReplacedFileAtOnce()
{
    BuiltWindow built(configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), serial) }));
    QVERIFY(setModified(built.test.configPath(), QDateTime::currentDateTime().addSecs(-3600)));
    relay::RadioReport radio = report(QStringLiteral("unreachable"));
    radio.lastError = QStringLiteral("no connection within 5 seconds");
    radio.nextTry = QDateTime::currentDateTimeUtc().addSecs(20);
    writeStatus(built.test.configPath(), { radio });
    built.test.serviceManager->setBehaviour(built.test.runningUnder(identifiers::serviceLabel()));
    Configurator &configurator = built.open();
    QSignalSpy checked(&configurator.service(), &ServiceController::serviceChecked);
    configurator.service().refreshService();
    QVERIFY(checked.wait(20000));
    const auto *value = configurator.window()->findChild<ElidingLabel *>(QStringLiteral("detail.discovery"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        value->value().startsWith(QStringLiteral("Not announced: the radio does not answer (no connection within 5 seconds).")),
        qPrintable(value->value()), 5000);

    radio = report(QStringLiteral("announced"));
    radio.guiClients = { { QStringLiteral("SmartSDR-Win"), QStringLiteral("<b>Shack PC</b>") } };
    writeStatus(built.test.configPath(), { radio });
    QTRY_COMPARE_WITH_TIMEOUT(value->value(), QStringLiteral("In use by SmartSDR-Win on <b>Shack PC</b>"), 5000);
    QCOMPARE(checked.size(), 1); // no status check came between
}

// Every row tells its own radio's state from the one file, and an edit shows in the rows at once,
// before the service has written anything new.
void DiscoveryWindowTest::eachRowItsOwnAndEditsAtOnce()
{
    BuiltWindow built(configText({ complete(QStringLiteral("Shack"), QStringLiteral("10.8.0.21"), serial),
        complete(QStringLiteral("Attic"), QStringLiteral("10.8.0.22"), "1019-4321-6600-7799") }));
    QVERIFY(setModified(built.test.configPath(), QDateTime::currentDateTime().addSecs(-3600)));
    relay::RadioReport attic = report(QStringLiteral("unreachable"));
    attic.ipAddress = QStringLiteral("10.8.0.22");
    attic.serialNumber = QStringLiteral("1019-4321-6600-7799");
    attic.lastError = QStringLiteral("Connection refused");
    relay::RadioReport shack = report(QStringLiteral("announced"));
    shack.broadcastTo = { { QStringLiteral("eth0"), QStringLiteral("192.168.1.255") } };
    writeStatus(built.test.configPath(), { attic, shack });
    built.test.serviceManager->setBehaviour(built.test.runningUnder(identifiers::serviceLabel()));
    Configurator &configurator = built.open();
    QSignalSpy checked(&configurator.service(), &ServiceController::serviceChecked);
    configurator.service().refreshService();
    QVERIFY(checked.wait(20000));
    const QAbstractItemModel *rows = radioList(configurator)->model();
    const auto tip = [rows](int row) { return rows->data(rows->index(row, 0), Qt::ToolTipRole).toString(); };
    QTRY_VERIFY2_WITH_TIMEOUT(tip(0).startsWith(QStringLiteral("Announced on eth0 every 3 s since ")), qPrintable(tip(0)), 5000);
    QCOMPARE(tip(1), QStringLiteral("Not announced: Connection refused."));

    configurator.window()->selectRow(0);
    includeCheckBox(configurator)->click(); // left out of discovery
    QCOMPARE(tip(0), QStringLiteral("Not included in discovery"));
    QCOMPARE(configurator.window()->findChild<ElidingLabel *>(QStringLiteral("detail.discovery"))->value(),
        QStringLiteral("Not included in discovery"));
    QCOMPARE(tip(1), QStringLiteral("Not announced: Connection refused."));
}

QTEST_MAIN(DiscoveryWindowTest)
#include "test_discovery_window.moc"
