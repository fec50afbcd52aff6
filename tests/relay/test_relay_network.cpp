// The service executable in network namespaces of its own: the user's network
// with a client program, the host that runs the service, and a VPN link to the
// simulated radios. Nothing here reaches the machine's real interfaces.

#include "DiscoveryListener.h"
#include "NetLab.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

const QString kUser = QStringLiteral("user");
const QString kHost = QStringLiteral("host");
const QString kRadio = QStringLiteral("radio");
const QString kSerialA = QStringLiteral("1111-A");
const QString kSerialB = QStringLiteral("2222-B");
const QString kSerialC = QStringLiteral("3333-C");
constexpr int kLong = 30000;

// A child process that is ended when it goes away.
class Child {
public:
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start(const QStringList &command)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { m_out += m_process.readAllStandardOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { m_err += m_process.readAllStandardError(); });
        m_process.start(command.first(), command.mid(1));
    }

    void signal(int number) const { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    QProcess &process() { return m_process; }
    const QByteArray &out() const { return m_out; }
    const QByteArray &err() const { return m_err; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

QJsonObject radio(const QString &address, bool enabled)
{
    return QJsonObject { { QStringLiteral("ipAddress"), address }, { QStringLiteral("enabled"), enabled } };
}

// As the import job does it: a whole new file renamed into place.
bool replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray document(int intervalMs, const QJsonArray &radios)
{
    return QJsonDocument(
        QJsonObject { { QStringLiteral("broadcastIntervalMs"), intervalMs }, { QStringLiteral("radios"), radios } })
        .toJson();
}

// What the service publishes about one radio.
QString reported(const QString &statusPath, const QString &address, const QString &member = QStringLiteral("state"))
{
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray radios = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("radios")).toArray();
    for (const QJsonValue &value : radios)
        if (value.toObject().value(QStringLiteral("ipAddress")).toString() == address)
            return value.toObject().value(member).toString();
    return {};
}

qint64 medianGapMs(const QList<Received> &packets)
{
    QList<qint64> gaps;
    for (qsizetype i = 2; i < packets.size(); ++i) // the first gap of a radio announced mid-round is shorter
        gaps << (packets[i].atNs - packets[i - 1].atNs) / 1000000;
    std::sort(gaps.begin(), gaps.end());
    return gaps.isEmpty() ? -1 : gaps[gaps.size() / 2];
}

} // namespace

class RelayNetworkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { m_lab.reset(); }

    void announcesEnabledRadiosToTheUsersNetworkOnly();
    void withdrawsARadioThatStopsAnsweringAndAnnouncesItAgain();
    void takesUpConfigurationChangesAndRefusesBrokenOnes();

private:
    bool listenIn(const QString &role, DiscoveryListener &listener);
    std::unique_ptr<Child> startSimulator(
        const QString &address, const QString &serial, const QString &name, const QStringList &options = {});
    void startService(const QByteArray &config);
    bool stopService(int signal, qint64 *elapsedMs);

    std::unique_ptr<NetLab> m_lab;
    QString m_skip;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_config;
    QString m_status;
    std::unique_ptr<Child> m_service;
};

void RelayNetworkTest::initTestCase()
{
    QString error;
    m_lab = NetLab::create({ kUser, kHost, kRadio }, &error);
    if (!m_lab) {
        m_skip = QStringLiteral("cannot make network namespaces here (run as root with unshare rights): ") + error;
        return;
    }
    // user 10.77.1.2/24 --- 10.77.1.1/24 host 10.77.2.1 ==VPN (peer to peer)== radio 10.77.2.2-4
    const QList<std::pair<QString, QStringList>> steps {
        { kHost, { "link", "add", "lan", "type", "veth", "peer", "name", "lan", "netns", m_lab->name(kUser) } },
        { kHost, { "link", "add", "vpn", "type", "veth", "peer", "name", "vpn", "netns", m_lab->name(kRadio) } },
        { kUser, { "addr", "add", "10.77.1.2/24", "brd", "+", "dev", "lan" } },
        { kHost, { "addr", "add", "10.77.1.1/24", "brd", "+", "dev", "lan" } },
        { kHost, { "addr", "add", "10.77.2.1", "peer", "10.77.2.2", "dev", "vpn" } },
        { kRadio, { "addr", "add", "10.77.2.2", "peer", "10.77.2.1", "dev", "vpn" } },
        { kRadio, { "addr", "add", "10.77.2.3/32", "dev", "vpn" } },
        { kRadio, { "addr", "add", "10.77.2.4/32", "dev", "vpn" } },
        { kUser, { "link", "set", "lan", "up" } },
        { kHost, { "link", "set", "lan", "up" } },
        { kHost, { "link", "set", "vpn", "up" } },
        { kRadio, { "link", "set", "vpn", "up" } },
        { kUser, { "route", "add", "default", "via", "10.77.1.1" } },
        { kHost, { "route", "add", "10.77.2.0/24", "dev", "vpn" } },
        { kRadio, { "route", "add", "10.77.1.0/24", "via", "10.77.2.1" } },
    };
    for (const auto &[role, args] : steps)
        QVERIFY2(m_lab->ip(role, args, &error), qPrintable(error));
    QVERIFY2(m_lab->exec(kHost, { "sysctl", "-qw", "net.ipv4.ip_forward=1" }, &error), qPrintable(error));
}

void RelayNetworkTest::init()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_config = m_folder->filePath(QStringLiteral("config.json"));
    m_status = m_folder->filePath(QStringLiteral("service-status.json"));
}

void RelayNetworkTest::cleanup()
{
    if (m_service && QTest::currentTestFailed())
        qWarning().noquote() << "service log:\n" << m_service->err();
    m_service.reset();
    m_folder.reset();
}

bool RelayNetworkTest::listenIn(const QString &role, DiscoveryListener &listener)
{
    QString error = QStringLiteral("cannot enter the namespace");
    bool ok = false;
    m_lab->inside(role, [&] { ok = listener.listen(4992, &error); });
    if (!ok)
        qWarning().noquote() << "listening on UDP 4992 in" << role << "failed:" << error;
    return ok;
}

std::unique_ptr<Child> RelayNetworkTest::startSimulator(
    const QString &address, const QString &serial, const QString &name, const QStringList &options)
{
    auto sim = std::make_unique<Child>();
    sim->start(m_lab->execPrefix(kRadio)
        + QStringList { QStringLiteral(TARNWICK_RADIO_SIM_BIN), "--listen", address + ":4992", "--serial", serial, "--name",
            name }
        + options);
    if (!QTest::qWaitFor([&] { return sim->out().contains("listening on"); }, kLong))
        qWarning().noquote() << "simulator did not start:" << sim->err();
    return sim;
}

void RelayNetworkTest::startService(const QByteArray &config)
{
    QVERIFY(replaceFile(m_config, config));
    m_service = std::make_unique<Child>();
    m_service->start(m_lab->execPrefix(kHost) + QStringList { QStringLiteral(TARNWICK_SERVICE_BIN), "--config", m_config });
    QVERIFY(m_service->process().waitForStarted(kLong));
}

bool RelayNetworkTest::stopService(int signal, qint64 *elapsedMs)
{
    QElapsedTimer clock;
    clock.start();
    m_service->signal(signal);
    const bool finished = m_service->process().waitForFinished(5000);
    *elapsedMs = clock.elapsed();
    return finished && m_service->process().exitStatus() == QProcess::NormalExit && m_service->process().exitCode() == 0;
}

void RelayNetworkTest::announcesEnabledRadiosToTheUsersNetworkOnly()
{
    DiscoveryListener user, radioSide;
    QVERIFY(listenIn(kUser, user));
    QVERIFY(listenIn(kRadio, radioSide));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Shack Radio"));
    const auto b = startSimulator(QStringLiteral("10.77.2.3"), kSerialB, QStringLiteral("Spare"));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true), radio(QStringLiteral("10.77.2.3"), false) }));

    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 2, kLong);
    // A client program on the service's own host listens on 4992 without address reuse.
    DiscoveryListener sameHost;
    QVERIFY2(listenIn(kHost, sameHost), "the service holds UDP port 4992");
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 8 && sameHost.forSerial(kSerialA).size() >= 2, kLong);

    const QList<Received> packets = user.forSerial(kSerialA);
    for (qsizetype i = 0; i < packets.size(); ++i) {
        const Received &received = packets[i];
        QCOMPARE(received.destination, QHostAddress(QStringLiteral("10.77.1.255"))); // directed, never 255.255.255.255
        QCOMPARE(received.source, QHostAddress(QStringLiteral("10.77.1.1")));
        QVERIFY(received.sourcePort != 4992);
        const DecodedPacket packet = *decodePacket(received.bytes);
        QCOMPARE(packet.words[0] & 0xFFF0FFFF, 0x38D00000u | quint32(received.bytes.size() / 4));
        QCOMPARE(received.bytes.size() % 4, 0);
        QCOMPARE(packet.words[1], 0x00000800u);
        QCOMPARE(packet.words[2], 0x001C2Du);
        QCOMPARE(packet.words[3], 0x534CFFFFu);
        QVERIFY(packet.padding.size() < 4 && packet.padding.count('\0') == packet.padding.size());
        QCOMPARE((packet.payload.size() + packet.padding.size()) % 4, 0);
        if (i > 0) // the packet count runs on, modulo 16
            QCOMPARE((packet.words[0] >> 16) & 0xF, (((decodePacket(packets[i - 1].bytes)->words[0] >> 16) & 0xF) + 1) % 16);
    }
    const DecodedPacket last = *decodePacket(packets.last().bytes);
    QCOMPARE(last.keys.mid(0, 9),
        QStringList(
            { "discovery_protocol_version", "model", "serial", "version", "nickname", "callsign", "ip", "port", "status" }));
    QCOMPARE(last.values.value("nickname"), QStringLiteral("Shack_Radio"));
    QCOMPARE(last.values.value("model"), QStringLiteral("FLEX-6600"));
    QCOMPARE(last.values.value("version"), QStringLiteral("3.3.32.8203"));
    QCOMPARE(last.values.value("callsign"), QStringLiteral("N0CALL"));
    QCOMPARE(last.values.value("ip"), QStringLiteral("10.77.2.2"));
    QCOMPARE(last.values.value("port"), QStringLiteral("4992"));
    QCOMPARE(last.values.value("status"), QStringLiteral("Available"));
    QVERIFY2(qAbs(medianGapMs(packets) - 500) <= 40, qPrintable(QString::number(medianGapMs(packets))));

    QVERIFY(user.forSerial(kSerialB).isEmpty());
    QVERIFY(!b->out().contains("connected")); // a disabled radio is never contacted
    QVERIFY2(radioSide.received().isEmpty(), "a packet went down the VPN link");
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.3"), QStringLiteral("disabled"), kLong);
    QCOMPARE(reported(m_status, "10.77.2.2"), QStringLiteral("announced"));

    // A client program connects where the packet says, through the service host and the VPN.
    QTcpSocket client;
    m_lab->inside(
        kUser, [&] { client.connectToHost(QHostAddress(last.values.value("ip")), last.values.value("port").toUShort()); });
    QVERIFY(client.waitForConnected(kLong));
    QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() > 0 || client.canReadLine(), kLong);
    QVERIFY(client.readLine().startsWith("V"));
    client.write("C1|client program TestClient\nC2|client station Desk Top\nC3|client gui\n");
    const auto inUse = [&] {
        const QList<Received> now = user.forSerial(kSerialA);
        const DecodedPacket packet = *decodePacket(now.last().bytes);
        return packet.values.value("status") == u"In_Use" && packet.values.value("gui_client_programs") == u"TestClient"
            && packet.values.value("gui_client_stations") == u"Desk_Top" && packet.values.value("gui_client_ips") == u"10.77.1.2"
            && packet.values.value("inuse_ip") == u"10.77.1.2";
    };
    QTRY_VERIFY_WITH_TIMEOUT(inUse(), kLong);
    client.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(
        decodePacket(user.forSerial(kSerialA).last().bytes)->values.value("status"), QStringLiteral("Available"), kLong);

    qint64 elapsed = 0;
    QVERIFY(stopService(SIGTERM, &elapsed));
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    QVERIFY(m_service->err().endsWith("stopping\n"));
}

void RelayNetworkTest::withdrawsARadioThatStopsAnsweringAndAnnouncesItAgain()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Goes Away"));
    const auto c = startSimulator(QStringLiteral("10.77.2.4"), kSerialC, QStringLiteral("Stays"));
    // Accepts the connection and never says a word, as a half-open VPN can.
    const auto mute = startSimulator(QStringLiteral("10.77.2.3"), kSerialB, QStringLiteral("Mute"), { "--mode", "silent" });
    startService(document(500,
        { radio(QStringLiteral("10.77.2.2"), true), radio(QStringLiteral("10.77.2.4"), true),
            radio(QStringLiteral("10.77.2.3"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 2 && user.forSerial(kSerialC).size() >= 2, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.3", "lastError"), QStringLiteral("the radio did not answer"), kLong);
    QCOMPARE(reported(m_status, "10.77.2.3"), QStringLiteral("unreachable"));

    a->signal(SIGUSR1); // its VPN goes quiet: open connection ignored, new ones refused
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("unreachable"), kLong);
    QVERIFY2(clock.elapsed() < 10000, "an unanswering radio must be noticed well before clients give up on it");
    QCOMPARE(reported(m_status, "10.77.2.2", "serialNumber"), kSerialA); // still known by what it last said
    QVERIFY(!reported(m_status, "10.77.2.2", "lastError").isEmpty()); // why, as of the latest attempt
    const qsizetype seen = user.forSerial(kSerialA).size();
    const qsizetype clockTicks = user.forSerial(kSerialC).size();
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialC).size() >= clockTicks + 4, kLong);
    QCOMPARE(user.forSerial(kSerialA).size(), seen);
    QVERIFY(m_service->err().contains("unreachable"));

    a->signal(SIGUSR2);
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() > seen + 1, 45000);
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("announced"), kLong);
    QVERIFY(user.forSerial(kSerialB).isEmpty()); // the mute one never was
}

void RelayNetworkTest::takesUpConfigurationChangesAndRefusesBrokenOnes()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Unchanged"));
    const auto b = startSimulator(QStringLiteral("10.77.2.3"), kSerialB, QStringLiteral("Switched On"));
    const QJsonObject radioA = radio(QStringLiteral("10.77.2.2"), true);
    startService(document(500, { radioA, radio(QStringLiteral("10.77.2.3"), false) }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 2, kLong);
    QVERIFY(user.forSerial(kSerialB).isEmpty());

    QVERIFY(replaceFile(m_config, document(500, { radioA, radio(QStringLiteral("10.77.2.3"), true) })));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialB).size() >= 2, kLong);
    QCOMPARE(a->out().count("connected 10.77.2.1"), 1); // the unchanged radio kept its one connection
    QVERIFY(!a->out().contains("disconnected"));

    const QByteArray statusBefore = [&] {
        QFile file(m_status);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (const QByteArray &broken : { QByteArray("{\"radios\": ["), QByteArray("{\"radios\": 5}"), QByteArray("[]") }) {
        const qsizetype refusals = m_service->err().count("configuration refused");
        QVERIFY(replaceFile(m_config, broken));
        QTRY_VERIFY_WITH_TIMEOUT(m_service->err().count("configuration refused") > refusals, kLong);
        const qsizetype seenA = user.forSerial(kSerialA).size(), seenB = user.forSerial(kSerialB).size();
        QTRY_VERIFY_WITH_TIMEOUT(
            user.forSerial(kSerialA).size() >= seenA + 2 && user.forSerial(kSerialB).size() >= seenB + 2, kLong);
    }
    QFile status(m_status);
    QVERIFY(status.open(QIODevice::ReadOnly));
    QCOMPARE(status.readAll(), statusBefore); // nothing changed, nothing written
    QCOMPARE(a->out().count("connected 10.77.2.1"), 1);

    // Leaving a radio out ends its connection and its announcements.
    QVERIFY(replaceFile(
        m_config, document(500, { radio(QStringLiteral("10.77.2.2"), false), radio(QStringLiteral("10.77.2.3"), true) })));
    QTRY_VERIFY_WITH_TIMEOUT(a->out().contains("disconnected"), kLong);
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("disabled"), kLong);
    const qsizetype seenA = user.forSerial(kSerialA).size(), seenB = user.forSerial(kSerialB).size();
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialB).size() >= seenB + 3, kLong);
    QCOMPARE(user.forSerial(kSerialA).size(), seenA);

    qint64 elapsed = 0;
    QVERIFY(stopService(SIGINT, &elapsed));
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(RelayNetworkTest)
#include "test_relay_network.moc"
