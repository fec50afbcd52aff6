// Discovery's whole road in network namespaces of the test's own: the real service on the
// service host announcing a simulated radio behind a routed link, the window reading the
// service's status file, and "Check Discovery…" run from the service host and from the LAN.
//
//   lan 10.77.1.2/24 --- 10.77.1.1/24 host 10.77.2.1 == point to point == radio 10.77.2.2
#include "BuiltWindow.h"
#include "FixtureData.h"
#include "Modal.h"
#include "NetLab.h"
#include "Render.h"
#include "WindowParts.h"
#include "gui/DiscoveryCheckController.h"
#include "gui/widgets/ElidingLabel.h"
#include "platform/Identifiers.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

const QString kLan = QStringLiteral("lan");
const QString kHost = QStringLiteral("host");
const QString kRadio = QStringLiteral("radio");
const QString kSerial = QStringLiteral("1019-4321-6600-7788");
constexpr int kLong = 20000;

const QString reachable = QStringLiteral("Shack: heard from 10.77.1.1, reachable at 10.77.2.2:4992");
const QString leftOut = QStringLiteral("Spare: not included in discovery");

} // namespace

class DiscoveryRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void announcedShownAndCheckedFromBothSides();

private:
    QString check(Configurator &configurator, const QString &role);

    std::unique_ptr<NetLab> m_lab;
    QString m_skip;
};

void DiscoveryRoadTest::initTestCase()
{
    QString error;
    m_lab = NetLab::create({ kLan, kHost, kRadio }, &error);
    if (!m_lab)
        QSKIP(qPrintable(QStringLiteral("cannot make network namespaces here (run as root): ") + error));
    const QList<std::pair<QString, QStringList>> steps {
        { kHost, { "link", "add", "lan", "type", "veth", "peer", "name", "lan", "netns", m_lab->name(kLan) } },
        { kHost, { "link", "add", "vpn", "type", "veth", "peer", "name", "vpn", "netns", m_lab->name(kRadio) } },
        { kLan, { "addr", "add", "10.77.1.2/24", "brd", "+", "dev", "lan" } },
        { kHost, { "addr", "add", "10.77.1.1/24", "brd", "+", "dev", "lan" } },
        { kHost, { "addr", "add", "10.77.2.1", "peer", "10.77.2.2", "dev", "vpn" } },
        { kRadio, { "addr", "add", "10.77.2.2", "peer", "10.77.2.1", "dev", "vpn" } },
        { kLan, { "link", "set", "lan", "up" } },
        { kHost, { "link", "set", "lan", "up" } },
        { kHost, { "link", "set", "vpn", "up" } },
        { kRadio, { "link", "set", "vpn", "up" } },
        { kLan, { "route", "add", "default", "via", "10.77.1.1" } },
        { kRadio, { "route", "add", "10.77.1.0/24", "via", "10.77.2.1" } },
    };
    for (const auto &[role, args] : steps)
        QVERIFY2(m_lab->ip(role, args, &error), qPrintable(error));
    QVERIFY2(m_lab->exec(kHost, { "sysctl", "-qw", "net.ipv4.ip_forward=1" }, &error), qPrintable(error));
}

void DiscoveryRoadTest::cleanupTestCase()
{
    m_lab.reset();
}

// Runs the check as the menu does, with the configurator's process in that namespace.
QString DiscoveryRoadTest::check(Configurator &configurator, const QString &role)
{
    QSignalSpy finished(&configurator.discoveryCheck(), &DiscoveryCheckController::checkFinished);
    whenModal(
        [role](QWidget *modal) {
            saveRendering(modal, QStringLiteral("discovery-check-") + role);
            buttonTitled(modal, QStringLiteral("OK"))->click();
        },
        40000);
    // The job is forked from this thread, so it starts inside the namespace.
    if (!m_lab->inside(role, [&] { configurator.discoveryCheck().checkDiscovery(); }))
        return QStringLiteral("cannot enter ") + role;
    if (!configurator.discoveryCheck().isRunning())
        return QStringLiteral("did not start");
    return finished.wait(40000) ? configurator.discoveryCheck().result() : QStringLiteral("did not finish");
}

void DiscoveryRoadTest::announcedShownAndCheckedFromBothSides()
{
    BuiltWindow built(QByteArray(R"({"broadcastIntervalMs": 500, "radios": [)")
        + complete(QStringLiteral("Shack"), QStringLiteral("10.77.2.2"), kSerial).toUtf8() + ','
        + complete(QStringLiteral("Spare"), QStringLiteral("10.77.2.3"), QStringLiteral("2211-0070-8400-1100"), false).toUtf8()
        + "]}");
    // The real service executable where the window runs it from.
    const QString executable = built.test.places.resource(QStringLiteral("TarnwickPro"));
    QFile::remove(executable);
    QVERIFY(QFile::copy(QStringLiteral(TARNWICK_BUNDLE "/Contents/Resources/TarnwickPro"), executable));

    QProcess radio;
    radio.setProcessChannelMode(QProcess::MergedChannels);
    radio.start(m_lab->execPrefix(kRadio).value(0),
        m_lab->execPrefix(kRadio).mid(1)
            + QStringList {
                QStringLiteral(TARNWICK_RADIO_SIM), "--listen", "10.77.2.2:4992", "--serial", kSerial, "--name", "Shack" });
    QVERIFY(radio.waitForStarted(kLong));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += radio.readAll()).contains("listening on") || radio.state() != QProcess::Running, kLong);
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(m_lab->execPrefix(kHost).value(0),
        m_lab->execPrefix(kHost).mid(1) + QStringList { executable, "--config", built.test.configPath() });
    QVERIFY(service.waitForStarted(kLong));

    built.test.serviceManager->setBehaviour(built.test.runningUnder(identifiers::serviceLabel()));
    Configurator &configurator = built.open();
    QSignalSpy checked(&configurator.service(), &ServiceController::serviceChecked);
    configurator.service().refreshService();
    QVERIFY(checked.wait(kLong));
    const auto *value = configurator.window()->findChild<ElidingLabel *>(QStringLiteral("detail.discovery"));
    // A date only when the announcing began before midnight.
    const QRegularExpression announced(QRegularExpression::anchoredPattern(
        QStringLiteral("Announced on lan every 0.5 s since (\\d{4}-\\d\\d-\\d\\d )?\\d\\d:\\d\\d")));
    // The status file, replaced by the service, is taken up without a status check.
    QTRY_VERIFY2_WITH_TIMEOUT(announced.match(value->value()).hasMatch(), qPrintable(value->value()), kLong);
    QCOMPARE(radioList(configurator)->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
        QStringLiteral("Not included in discovery"));

    QCOMPARE(check(configurator, kHost), reachable + u'\n' + leftOut);
    QCOMPARE(check(configurator, kLan), reachable + u'\n' + leftOut);

    // The service stops: the window says so, and the LAN hears nothing.
    service.terminate();
    QVERIFY(service.waitForFinished(kLong));
    built.test.serviceManager->setBehaviour(built.test.notLoaded());
    configurator.service().refreshService();
    QVERIFY(checked.wait(kLong));
    QCOMPARE(value->value(), QStringLiteral("The service is not running"));
    QCOMPARE(check(configurator, kLan),
        QStringLiteral("Shack: not heard on this computer: is the service running, or is a firewall blocking UDP port 4992?\n")
            + leftOut);

    // Quit ends a check under way at once.
    QVERIFY(m_lab->inside(kLan, [&] { configurator.discoveryCheck().checkDiscovery(); }));
    QVERIFY(configurator.discoveryCheck().isRunning());
    configurator.discoveryCheck().stop();
    QVERIFY(!configurator.discoveryCheck().isRunning());

    radio.terminate();
    radio.waitForFinished(kLong);
}

QTEST_MAIN(DiscoveryRoadTest)
#include "test_discovery_road.moc"
