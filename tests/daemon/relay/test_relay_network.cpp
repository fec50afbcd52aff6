// The service executable in network namespaces of its own: the user's network
// with a client program, the host that runs the service, and a VPN link to the
// simulated radios. Nothing here reaches the machine's real interfaces.

#include "DiscoveryListener.h"
#include "FakeRadio.h"
#include "NetLab.h"
#include "ProcessFigures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

QJsonObject statusOf(const QString &statusPath)
{
    QFile file(statusPath);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QJsonObject reportedRadio(const QString &statusPath, const QString &address)
{
    for (const QJsonValue &value : statusOf(statusPath).value(QStringLiteral("radios")).toArray())
        if (value.toObject().value(QStringLiteral("ipAddress")).toString() == address)
            return value.toObject();
    return {};
}

// The view without the packet counts, which go on between states.
QJsonObject withoutCounters(QJsonObject status)
{
    QJsonArray radios;
    for (const QJsonValue &value : status.value(QStringLiteral("radios")).toArray()) {
        QJsonObject radio = value.toObject();
        radio.remove(QStringLiteral("packetsSent"));
        radio.remove(QStringLiteral("lastPacket"));
        radios.append(radio);
    }
    status.insert(QStringLiteral("radios"), radios);
    return status;
}

qint64 medianGapMs(const QList<Received> &packets)
{
    QList<qint64> gaps;
    for (qsizetype i = 2; i < packets.size(); ++i) // the first gap of a radio announced mid-round is shorter
        gaps << (packets[i].atNs - packets[i - 1].atNs) / 1000000;
    std::sort(gaps.begin(), gaps.end());
    return gaps.isEmpty() ? -1 : gaps[gaps.size() / 2];
}

// The API connections a simulator reports ("disconnected" lines aside).
qsizetype connectionsIn(const QByteArray &out)
{
    const QByteArrayList lines = out.split('\n');
    return std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) { return line.startsWith("connected "); });
}

// The distinct serial numbers among the packets received.
std::set<QString> serialsIn(const QList<Received> &packets)
{
    std::set<QString> serials;
    for (const Received &received : packets)
        if (const auto packet = decodePacket(received.bytes))
            serials.insert(packet->values.value(QStringLiteral("serial")));
    return serials;
}

// Counts the renames onto one file name in a folder, as the atomic writer makes them.
class RenameCounter {
public:
    RenameCounter(const QString &folder, QByteArray name)
        : m_name(std::move(name))
        , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    }
    ~RenameCounter() { ::close(m_fd); }
    // Reads what the kernel has queued first: a rename is queued before anyone can read the file it made.
    int count()
    {
        readEvents();
        return m_count;
    }

private:
    void readEvents()
    {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == m_name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
    }

    QByteArray m_name;
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_count = 0;
};

// A radio that renames itself without pause, as one stuck in a loop would.
class RenamingRadio : public QObject {
public:
    bool listen(const QHostAddress &address) { return m_server.listen(address, 4992); }

    RenamingRadio()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_client = m_server.nextPendingConnection();
            m_client->write("V1.4.0.0\nH0000ABCD\n");
            QObject::connect(m_client, &QTcpSocket::readyRead, this, [this] { answer(); });
        });
        m_renames.setInterval(2);
        QObject::connect(&m_renames, &QTimer::timeout, this, [this] {
            if (m_client)
                m_client->write("S0000ABCD|radio nickname=Name" + QByteArray::number(++m_count) + "\n");
        });
    }
    void startRenaming() { m_renames.start(); }
    void hangUp()
    {
        m_server.close();
        m_client->abort();
    }
    void stopRenaming() { m_renames.stop(); }
    int renames() const { return m_count; }

private:
    void answer()
    {
        while (m_client->canReadLine()) {
            const QByteArray line = m_client->readLine().trimmed();
            const QByteArray sequence = line.mid(1, line.indexOf('|') - 1);
            const QByteArray command = line.mid(line.indexOf('|') + 1);
            QByteArray reply = "R" + sequence + "|0|";
            if (command == "info")
                reply += R"(model="FLEX-6600",chassis_serial="4444-D",name="Name0",callsign="N0CALL")";
            else if (command == "version")
                reply += "SmartSDR-MB=3.3.32.8203";
            m_client->write(reply + "\n");
        }
    }

    QTcpServer m_server;
    QTcpSocket *m_client = nullptr;
    QTimer m_renames;
    int m_count = 0;
};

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
    void noRadioStallsTheOthersWhateverItSends();
    void boundsEveryValueAndTheDatagram_data();
    void boundsEveryValueAndTheDatagram();
    void aFailedSendIsLoggedOnceAndShown();
    void announcesGuiClientsAsAMultiClientRadioDoes_data();
    void announcesGuiClientsAsAMultiClientRadioDoes();
    void announcesAnotherPortAndWarnsOnce();
    void simulatorEndsCleanlyWhileSubscribersAreConnected();
    void publishesEachRadiosDiscoveryState();
    void followsAFolderThatIsRemovedAndMadeAgain();
    void refusesWhatIsNotAConfigurationFile_data();
    void refusesWhatIsNotAConfigurationFile();
    void keepsTheIntervalInRange_data();
    void keepsTheIntervalInRange();
    void takesUpAChangeWhileRewritesKeepComing();
    void hangUpReadsTheConfigurationAgain();
    void removesItsOwnStaleTemporariesAtStart();
    void logsEachNewReasonAndClearsItOnAnswer();
    void connectsOncePerAddress();
    void runsOncePerConfiguration();
    void writesTheStatusAtMostOncePerSecond();
    void raisesTheOpenFileLimitAndReportsRadiosBeyondIt_data();
    void raisesTheOpenFileLimitAndReportsRadiosBeyondIt();
    void followsAddressesAddedToTheNetwork();

private:
    bool listenIn(const QString &role, DiscoveryListener &listener);
    std::unique_ptr<Child> startSimulator(
        const QString &address, const QString &serial, const QString &name, const QStringList &options = {}, quint16 port = 4992);
    // A GUI client on the user's network, as SmartSDR connects: program, station, then "client gui".
    std::unique_ptr<QTcpSocket> connectGuiClient(const QString &address, const QByteArray &station);
    void startService(const QByteArray &config, const QStringList &wrapper = {});
    std::unique_ptr<Child> startAnotherService(const QStringList &wrapper = {});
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
    const QString &address, const QString &serial, const QString &name, const QStringList &options, quint16 port)
{
    auto sim = std::make_unique<Child>();
    sim->start(m_lab->execPrefix(kRadio)
        + QStringList { QStringLiteral(TARNWICK_RADIO_SIM_BIN), "--listen", address + ':' + QString::number(port), "--serial",
            serial, "--name", name }
        + options);
    if (!QTest::qWaitFor([&] { return sim->out().contains("listening on"); }, kLong))
        qWarning().noquote() << "simulator did not start:" << sim->err();
    return sim;
}

std::unique_ptr<QTcpSocket> RelayNetworkTest::connectGuiClient(const QString &address, const QByteArray &station)
{
    auto client = std::make_unique<QTcpSocket>();
    m_lab->inside(kUser, [&] { client->connectToHost(QHostAddress(address), 4992); });
    if (!client->waitForConnected(kLong))
        return nullptr;
    client->write("C1|client program TestClient\nC2|client station " + station + "\nC3|client gui\n");
    QByteArray heard;
    // Answered, whether with a slot or without one.
    if (!QTest::qWaitFor(
            [&] {
                heard += client->readAll();
                return heard.contains("\nR3|");
            },
            kLong))
        return nullptr;
    return client;
}

void RelayNetworkTest::startService(const QByteArray &config, const QStringList &wrapper)
{
    QVERIFY(replaceFile(m_config, config));
    m_service = startAnotherService(wrapper);
    QVERIFY(m_service->process().waitForStarted(kLong));
}

// `wrapper` comes between entering the namespace and the service, as prlimit does.
std::unique_ptr<Child> RelayNetworkTest::startAnotherService(const QStringList &wrapper)
{
    auto service = std::make_unique<Child>();
    service->start(
        m_lab->execPrefix(kHost) + wrapper + QStringList { QStringLiteral(TARNWICK_SERVICE_BIN), "--config", m_config });
    return service;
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
    const auto listed = [&] {
        const QList<Received> now = user.forSerial(kSerialA);
        const DecodedPacket packet = *decodePacket(now.last().bytes);
        // One of the radio's two GUI clients: still available to a second station.
        return packet.values.value("status") == u"Available" && packet.values.value("gui_client_programs") == u"TestClient"
            && packet.values.value("gui_client_stations") == u"Desk\x7fTop"
            && packet.values.value("gui_client_ips") == u"10.77.1.2" && packet.values.value("inuse_ip").isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(listed(), kLong);
    client.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(
        decodePacket(user.forSerial(kSerialA).last().bytes)->values.value("gui_client_programs"), QString(), kLong);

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

    const QJsonObject statusBefore = withoutCounters(statusOf(m_status));
    for (const QByteArray &broken : { QByteArray("{\"radios\": ["), QByteArray("{\"radios\": 5}"), QByteArray("[]") }) {
        const qsizetype refusals = m_service->err().count("configuration refused");
        QVERIFY(replaceFile(m_config, broken));
        QTRY_VERIFY_WITH_TIMEOUT(m_service->err().count("configuration refused") > refusals, kLong);
        const qsizetype seenA = user.forSerial(kSerialA).size(), seenB = user.forSerial(kSerialB).size();
        QTRY_VERIFY_WITH_TIMEOUT(
            user.forSerial(kSerialA).size() >= seenA + 2 && user.forSerial(kSerialB).size() >= seenB + 2, kLong);
    }
    QCOMPARE(withoutCounters(statusOf(m_status)), statusBefore); // the refusals changed nothing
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

void RelayNetworkTest::noRadioStallsTheOthersWhateverItSends()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto healthy = startSimulator(QStringLiteral("10.77.2.3"), kSerialB, QStringLiteral("Healthy"));
    FakeRadio flooding;
    flooding.info = "model=\"FLEX-6600\",chassis_serial=\"" + kSerialA.toLatin1() + "\",name=\"Flood\",callsign=\"N0CALL\"";
    QTimer stream;
    int next = 0;
    flooding.onClientsSubscribed = [&](QTcpSocket &socket) {
        // 20,000 clients at once, then 10,000 lines a second of clients coming and going.
        socket.write(FakeRadio::clientLines(0, 20000));
        next = 20000;
        QObject::connect(&stream, &QTimer::timeout, &socket, [&next, &socket] {
            socket.write(FakeRadio::disconnectLines(next - 20000, 100) + FakeRadio::clientLines(next, 100));
            next += 100;
        });
        stream.start(20);
    };
    QVERIFY(flooding.listen(*m_lab, kRadio, QStringLiteral("10.77.2.2")));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true), radio(QStringLiteral("10.77.2.3"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(next > 20000 && !user.forSerial(kSerialA).isEmpty() && !user.forSerial(kSerialB).isEmpty(), kLong);

    // While the stream runs, the healthy radio keeps its interval.
    const qsizetype seen = user.forSerial(kSerialB).size();
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialB).size() >= seen + 10, 6000);
    const QList<Received> healthyPackets = user.forSerial(kSerialB).mid(seen);
    QVERIFY2(qAbs(medianGapMs(healthyPackets) - 500) <= 60, qPrintable(QString::number(medianGapMs(healthyPackets))));
    QCOMPARE(reported(m_status, "10.77.2.3"), QStringLiteral("announced"));
    QCOMPARE(reported(m_status, "10.77.2.2"), QStringLiteral("announced"));

    const qsizetype floodSeen = user.forSerial(kSerialA).size();
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= floodSeen + 3, 6000);
    const Received last = user.forSerial(kSerialA).last();
    QVERIFY2(last.bytes.size() <= 1400, qPrintable(QString::number(last.bytes.size())));
    const DecodedPacket packet = *decodePacket(last.bytes);
    const qsizetype listed = packet.values.value("gui_client_handles").split(u',', Qt::SkipEmptyParts).size();
    QVERIFY2(listed >= 1 && listed <= 8, qPrintable(QString::number(listed)));

    qint64 elapsed = 0;
    QVERIFY(stopService(SIGTERM, &elapsed));
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
}

// What the window tells of each radio, from the file alone: where its packets go, how
// many went, who uses it, why it is away and when it is tried again, and which file the
// service took up.
void RelayNetworkTest::publishesEachRadiosDiscoveryState()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Shack"), { "--gui-slots", "2" });
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    startService(document(500,
        { radio(QStringLiteral("10.77.2.2"), true), radio(QStringLiteral("10.77.2.3"), false),
            radio(QStringLiteral("10.77.2.4"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(!user.forSerial(kSerialA).isEmpty(), kLong);
    const auto client = connectGuiClient(QStringLiteral("10.77.2.2"), "Shack PC");
    QVERIFY(client);
    const QJsonArray expectedClients { QJsonObject { { "program", "TestClient" }, { "station", "Shack PC" } } };
    QTRY_COMPARE_WITH_TIMEOUT(reportedRadio(m_status, "10.77.2.2").value("guiClients").toArray(), expectedClients, kLong);

    const QJsonObject status = statusOf(m_status);
    QCOMPARE(status.value("version").toInt(), 2);
    QCOMPARE(status.value("broadcastIntervalMs").toInt(), 500);
    const QDateTime started = QDateTime::fromString(status.value("started").toString(), Qt::ISODate);
    QVERIFY2(started >= before && started <= QDateTime::currentDateTimeUtc(), qPrintable(status.value("started").toString()));
    const QJsonObject configuration = status.value("configuration").toObject();
    const QFileInfo file(m_config);
    QCOMPARE(QDateTime::fromString(configuration.value("modified").toString(), Qt::ISODateWithMs), file.lastModified().toUTC());
    QCOMPARE(configuration.value("size").toInteger(), file.size());
    QVERIFY(QDateTime::fromString(configuration.value("takenUp").toString(), Qt::ISODate) >= started.addSecs(-1));

    const QJsonObject announced = reportedRadio(m_status, "10.77.2.2");
    QCOMPARE(announced.value("state").toString(), QStringLiteral("announced"));
    QCOMPARE(announced.value("broadcastTo").toArray(),
        QJsonArray({ QJsonObject { { "interface", "lan" }, { "address", "10.77.1.255" } } }));
    QVERIFY(announced.value("packetsSent").toInteger() >= 1);
    QVERIFY(QDateTime::fromString(announced.value("lastPacket").toString(), Qt::ISODate) >= started.addSecs(-1));
    QVERIFY(announced.value("nextTry").isNull());

    QCOMPARE(reportedRadio(m_status, "10.77.2.3").value("state").toString(), QStringLiteral("disabled"));
    QCOMPARE(reportedRadio(m_status, "10.77.2.3").value("broadcastTo").toArray(), QJsonArray());

    // Nothing listens there: refused, and tried again within the back-off's longest wait.
    const QJsonObject away = reportedRadio(m_status, "10.77.2.4");
    QCOMPARE(away.value("state").toString(), QStringLiteral("unreachable"));
    QCOMPARE(away.value("lastError").toString(), QStringLiteral("Connection refused"));
    const QDateTime nextTry = QDateTime::fromString(away.value("nextTry").toString(), Qt::ISODateWithMs);
    QVERIFY2(nextTry.isValid() && nextTry >= started && nextTry <= QDateTime::currentDateTimeUtc().addSecs(31),
        qPrintable(away.value("nextTry").toString()));
    QCOMPARE(away.value("packetsSent").toInteger(), 0);

    // The counts go on with the rounds, within the refresh of the counters.
    const qint64 sent = announced.value("packetsSent").toInteger();
    QTRY_VERIFY_WITH_TIMEOUT(reportedRadio(m_status, "10.77.2.2").value("packetsSent").toInteger() >= sent + 3, 15000);

    // The same text written again is still the configuration in force, now that file's.
    QFile current(m_config);
    QVERIFY(current.open(QIODevice::ReadOnly));
    QVERIFY(replaceFile(m_config, current.readAll()));
    const QDateTime rewritten = QFileInfo(m_config).lastModified().toUTC();
    QTRY_COMPARE_WITH_TIMEOUT(
        QDateTime::fromString(
            statusOf(m_status).value("configuration").toObject().value("modified").toString(), Qt::ISODateWithMs),
        rewritten, kLong);
}

void RelayNetworkTest::followsAFolderThatIsRemovedAndMadeAgain()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Before"));
    const auto b = startSimulator(QStringLiteral("10.77.2.3"), kSerialB, QStringLiteral("After"));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 2, kLong);

    QVERIFY(QDir(m_folder->path()).removeRecursively());
    // A missing configuration is no reason to go on announcing the radios it named.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->err().contains("configuration missing"), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(a->out().contains("disconnected"), kLong);
    const qsizetype seenA = user.forSerial(kSerialA).size();

    QVERIFY(QDir().mkpath(m_folder->path()));
    QVERIFY(replaceFile(m_config, document(500, { radio(QStringLiteral("10.77.2.3"), true) })));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialB).size() >= 3, kLong);
    QCOMPARE(user.forSerial(kSerialA).size(), seenA);
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.3"), QStringLiteral("announced"), kLong);
    QCOMPARE(reported(m_status, "10.77.2.2"), QString());
}

// A FIFO would block the read, a device never ends, a sparse file is mostly nothing:
// each is refused before it is read, and the radios go on as before.
void RelayNetworkTest::refusesWhatIsNotAConfigurationFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("FIFO") << "fifo" << QByteArray("is not a regular file");
    QTest::newRow("link to /dev/zero") << "zero" << QByteArray("is not a regular file");
    QTest::newRow("5 GB sparse file") << "sparse" << QByteArray("is larger than 4 MiB");
}

void RelayNetworkTest::refusesWhatIsNotAConfigurationFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Stays"));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 2, kLong);

    const QString made = m_folder->filePath(QStringLiteral("made"));
    const QByteArray madeName = QFile::encodeName(made);
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(madeName.constData(), 0600), 0);
    } else if (kind == u"zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), made));
    } else {
        QFile file(made);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(5LL * 1000 * 1000 * 1000));
    }
    QCOMPARE(::rename(madeName.constData(), QFile::encodeName(m_config).constData()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_service->err().contains("configuration refused (" + QFile::encodeName(m_config) + ' ' + reason), 10000);
    const qsizetype seen = user.forSerial(kSerialA).size();
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= seen + 3, kLong);
    QVERIFY2(medianGapMs(user.forSerial(kSerialA).mid(seen - 1)) <= 550, "the refusal held up the broadcasts");
    const qint64 resident = netlab::residentKiB(m_service->process().processId());
    QVERIFY2(resident > 0 && resident < 64 * 1024, qPrintable(QString::number(resident)));
    qint64 elapsed = 0;
    QVERIFY(stopService(SIGTERM, &elapsed));
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
}

void RelayNetworkTest::boundsEveryValueAndTheDatagram_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("1,000 characters: would fragment") << 1000;
    QTest::newRow("40,000 characters: beyond what one datagram can carry") << 40000;
}

void RelayNetworkTest::boundsEveryValueAndTheDatagram()
{
    QFETCH(int, length);
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const QByteArray longText(length, 'x');
    FakeRadio outsize;
    // One outsize value to a line, as a radio's lines are far shorter than what the service takes.
    outsize.info = "model=\"FLEX-6600\",chassis_serial=\"" + kSerialA.toLatin1() + "\",name=\"" + longText + "\"";
    outsize.onClientsSubscribed = [&](QTcpSocket &socket) {
        socket.write(QByteArray("S") + FakeRadio::kHandle + "|radio callsign=" + longText + '\n');
        for (int i = 0; i < 8; ++i)
            socket.write(FakeRadio::clientLines(i, 1, longText));
    };
    QVERIFY(outsize.listen(*m_lab, kRadio, QStringLiteral("10.77.2.2")));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true) }));

    // Sent, whole, within a VPN's MTU, with every field a client needs.
    const auto withClients = [&] {
        const QList<Received> packets = user.forSerial(kSerialA);
        return !packets.isEmpty() && !decodePacket(packets.last().bytes)->values.value("gui_client_handles").isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(withClients(), kLong);
    const Received last = user.forSerial(kSerialA).last();
    QVERIFY2(last.bytes.size() <= 1400, qPrintable(QString::number(last.bytes.size())));
    const DecodedPacket packet = *decodePacket(last.bytes);
    QCOMPARE(packet.keys.mid(0, 9),
        QStringList(
            { "discovery_protocol_version", "model", "serial", "version", "nickname", "callsign", "ip", "port", "status" }));
    QCOMPARE(packet.values.value("nickname"), QString(64, u'x'));
    QCOMPARE(packet.values.value("callsign"), QString(64, u'x'));
    QCOMPARE(packet.values.value("serial"), kSerialA);
    QCOMPARE(packet.values.value("ip"), QStringLiteral("10.77.2.2"));
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("announced"), kLong);
}

void RelayNetworkTest::aFailedSendIsLoggedOnceAndShown()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Behind A Wall"));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 2, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("announced"), kLong);

    // The host refuses to route to the LAN's broadcast address: every send fails.
    struct Rules {
        const NetLab &lab;
        bool run(const QStringList &args) const
        {
            QString error;
            const bool ok = lab.ip(kHost, args, &error);
            if (!ok)
                qWarning().noquote() << error;
            return ok;
        }
        ~Rules()
        {
            run({ "rule", "del", "pref", "10" });
            run({ "rule", "add", "pref", "0", "lookup", "local" });
            run({ "rule", "del", "pref", "100" });
        }
    } rules { *m_lab };
    const qsizetype logBefore = m_service->err().size();
    QVERIFY(rules.run({ "rule", "add", "pref", "100", "lookup", "local" }));
    QVERIFY(rules.run({ "rule", "del", "pref", "0" }));
    QVERIFY(rules.run({ "rule", "add", "pref", "10", "to", "10.77.1.255", "prohibit" }));

    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("not announced"), kLong);
    const QString why = reported(m_status, "10.77.2.2", "lastError");
    QVERIFY2(why.startsWith("sending to 10.77.1.255 failed: "), qPrintable(why));
    const qsizetype seen = user.forSerial(kSerialA).size();
    QTest::qWait(2500); // five rounds, each failing the same way
    QCOMPARE(user.forSerial(kSerialA).size(), seen);
    const QByteArray log = m_service->err().mid(logBefore);
    QCOMPARE(log.count("sending to 10.77.1.255 failed"), 1);
    QCOMPARE(log.count("not announced"), 1);

    QVERIFY(rules.run({ "rule", "del", "pref", "10" }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() > seen, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("announced"), kLong);
    QCOMPARE(reported(m_status, "10.77.2.2", "lastError"), QString());
}

void RelayNetworkTest::announcesGuiClientsAsAMultiClientRadioDoes_data()
{
    QTest::addColumn<QByteArrayList>("stations");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("inuseIp");
    QTest::addColumn<QString>("available");
    QTest::addColumn<QString>("listed");
    // The simulated radio serves two GUI clients.
    QTest::newRow("no client") << QByteArrayList {} << "Available"
                               << ""
                               << "2"
                               << "";
    QTest::newRow("one client and a free slot") << QByteArrayList { "Desk Top" } << "Available"
                                                << ""
                                                << "1"
                                                << "Desk\x7fTop";
    QTest::newRow("a full radio, a comma in a station") << QByteArrayList { "Desk Top", "Lap, Top" } << "In_Use"
                                                        << "10.77.1.2"
                                                        << "0"
                                                        << "Desk\x7fTop,Lap\x7f\x7fTop";
    QTest::newRow("a third client is turned away") << QByteArrayList { "One", "Two", "Three" } << "In_Use"
                                                   << "10.77.1.2"
                                                   << "0"
                                                   << "One,Two";
}

void RelayNetworkTest::announcesGuiClientsAsAMultiClientRadioDoes()
{
    QFETCH(QByteArrayList, stations);
    QFETCH(QString, status);
    QFETCH(QString, inuseIp);
    QFETCH(QString, available);
    QFETCH(QString, listed);
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Shared"), { "--gui-slots", "2" });
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(!user.forSerial(kSerialA).isEmpty(), kLong);

    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (const QByteArray &station : stations) {
        clients.push_back(connectGuiClient(QStringLiteral("10.77.2.2"), station));
        QVERIFY(clients.back());
    }
    const auto current = [&] { return decodePacket(user.forSerial(kSerialA).last().bytes)->values; };
    QTRY_COMPARE_WITH_TIMEOUT(current().value("available_clients"), available, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(current().value("gui_client_stations"), listed, kLong);
    const QHash<QString, QString> values = current();
    QCOMPARE(values.value("status"), status);
    QCOMPARE(values.value("licensed_clients"), QStringLiteral("2"));
    QCOMPARE(values.value("inuse_ip"), inuseIp);
    const qsizetype count = listed.isEmpty() ? 0 : listed.count(u',') + 1;
    QCOMPARE(values.value("gui_client_ips"), QStringList(count, QStringLiteral("10.77.1.2")).join(u','));
    QCOMPARE(values.value("gui_client_programs"), QStringList(count, QStringLiteral("TestClient")).join(u','));
    QCOMPARE(values.value("gui_client_handles").isEmpty() ? 0 : values.value("gui_client_handles").count(u',') + 1, count);

    // The first one leaves: the radio has a free slot again.
    if (!clients.empty()) {
        clients.front()->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(current().value("status"), QStringLiteral("Available"), kLong);
    }
}

void RelayNetworkTest::announcesAnotherPortAndWarnsOnce()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.4"), kSerialC, QStringLiteral("Odd Port"), {}, 5002);
    startService(document(500, { radio(QStringLiteral("10.77.2.4:5002"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialC).size() >= 5, kLong);
    QCOMPARE(decodePacket(user.forSerial(kSerialC).last().bytes)->values.value("port"), QStringLiteral("5002"));
    QCOMPARE(m_service->err().count("port 5002 is announced, but clients built on FlexRadio's library dial 4992 anyway"), 1);
}

void RelayNetworkTest::simulatorEndsCleanlyWhileSubscribersAreConnected()
{
    Child sim;
    sim.start(m_lab->execPrefix(kRadio)
        + QStringList { QStringLiteral(TARNWICK_RADIO_SIM_BIN), "--listen", "10.77.2.2:4992", "--listen", "10.77.2.3:4992" });
    QTRY_COMPARE_WITH_TIMEOUT(sim.out().count("listening on"), 2, kLong);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (const char *address : { "10.77.2.2", "10.77.2.3", "10.77.2.3" }) {
        clients.push_back(std::make_unique<QTcpSocket>());
        m_lab->inside(kHost, [&] { clients.back()->connectToHost(QHostAddress(QString::fromLatin1(address)), 4992); });
        QVERIFY(clients.back()->waitForConnected(kLong));
    }
    clients[0]->write("C1|sub client all\n");
    clients[1]->write("C1|sub client all\n");
    clients[2]->write("C1|client gui\n"); // a GUI client beside a subscriber, both there at the end
    QByteArray heard[3];
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = 0; i < 3; ++i)
                heard[i] += clients[i]->readAll();
            return heard[0].contains("\nR1|0|") && heard[1].contains("client 0x") && heard[2].contains("\nR1|0|");
        }(),
        kLong);

    sim.signal(SIGTERM);
    QVERIFY(sim.process().waitForFinished(5000));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
}

void RelayNetworkTest::keepsTheIntervalInRange_data()
{
    QTest::addColumn<qint64>("written");
    QTest::addColumn<int>("kept");
    QTest::newRow("a flood") << qint64(1) << 500;
    QTest::newRow("days of silence") << qint64(1000000000) << 10000;
}

void RelayNetworkTest::keepsTheIntervalInRange()
{
    QFETCH(qint64, written);
    QFETCH(int, kept);
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Paced"));
    const QJsonObject config { { QStringLiteral("broadcastIntervalMs"), written },
        { QStringLiteral("radios"), QJsonArray { radio(QStringLiteral("10.77.2.2"), true) } } };
    startService(QJsonDocument(config).toJson());
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 4, 3 * kept + kLong);
    const qint64 gap = medianGapMs(user.forSerial(kSerialA));
    QVERIFY2(qAbs(gap - kept) <= kept / 10, qPrintable(QString::number(gap)));
    QVERIFY(m_service->err().contains(QStringLiteral("\"broadcastIntervalMs\" %1 is out of range").arg(written).toUtf8()));
    const QByteArray text = [&] {
        QFile file(m_config);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(text.contains(QByteArray::number(written))); // the file keeps what was written
}

void RelayNetworkTest::takesUpAChangeWhileRewritesKeepComing()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto b = startSimulator(QStringLiteral("10.77.2.3"), kSerialB, QStringLiteral("Wanted"));
    startService(document(500, { radio(QStringLiteral("10.77.2.3"), false) }));
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.3"), QStringLiteral("disabled"), kLong);

    // A program that rewrites the file every 10 ms, without end.
    const QByteArray wanted = document(500, { radio(QStringLiteral("10.77.2.3"), true) });
    QTimer rewrites;
    int rewritten = 0;
    QObject::connect(&rewrites, &QTimer::timeout, [&] { rewritten += replaceFile(m_config, wanted) ? 1 : 0; });
    rewrites.start(10);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!user.forSerial(kSerialB).isEmpty(), 10000);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(rewrites.isActive() && rewritten > 10);
}

void RelayNetworkTest::hangUpReadsTheConfigurationAgain()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Steady"));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 2, kLong);
    const qsizetype takenUp = m_service->err().count("configuration taken up");

    m_service->signal(SIGHUP);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->err().count("configuration taken up") > takenUp, kLong);
    QVERIFY(m_service->err().contains("SIGHUP: reading the configuration again"));
    const qsizetype seen = user.forSerial(kSerialA).size();
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= seen + 2, kLong);
    QCOMPARE(m_service->process().state(), QProcess::Running);
    QCOMPARE(a->out().count("connected 10.77.2.1"), 1); // nothing changed, so nothing was reconnected
    qint64 elapsed = 0;
    QVERIFY(stopService(SIGTERM, &elapsed));
}

void RelayNetworkTest::removesItsOwnStaleTemporariesAtStart()
{
    const QStringList names { ".service-status.json.tmp-0badc0de", ".config.json.tmp-12345678", "notes.tmp-0badc0de" };
    for (const QString &name : names) {
        QFile file(m_folder->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{") == 1);
    }
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), false) }));
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("disabled"), kLong);
    QVERIFY(!QFile::exists(m_folder->filePath(names[0])));
    // Only the status file's are the service's own: the import job keeps its own.
    QVERIFY(QFile::exists(m_folder->filePath(names[1])));
    QVERIFY(QFile::exists(m_folder->filePath(names[2])));
}

void RelayNetworkTest::logsEachNewReasonAndClearsItOnAnswer()
{
    // Nothing listens at first: the connection is refused.
    startService(document(500, { radio(QStringLiteral("10.77.2.4"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(m_service->err().contains("radio 10.77.2.4: unreachable: Connection refused"), kLong);

    auto mute = startSimulator(QStringLiteral("10.77.2.4"), kSerialC, QStringLiteral("Mute"), { "--mode", "silent" });
    QTRY_VERIFY_WITH_TIMEOUT(m_service->err().contains("radio 10.77.2.4: unreachable: the radio did not answer"), kLong);
    QCOMPARE(m_service->err().count("unreachable: the radio did not answer"), 1); // each reason once
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.4", "lastError"), QStringLiteral("the radio did not answer"), kLong);

    mute.reset();
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto c = startSimulator(QStringLiteral("10.77.2.4"), kSerialC, QStringLiteral("Speaks"));
    QTRY_VERIFY_WITH_TIMEOUT(!user.forSerial(kSerialC).isEmpty(), 45000);
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.4"), QStringLiteral("announced"), kLong);
    QCOMPARE(reported(m_status, "10.77.2.4", "lastError"), QString());
}

void RelayNetworkTest::connectsOncePerAddress()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Listed Thrice"));
    QJsonObject named = radio(QStringLiteral("10.77.2.2"), true);
    named.insert(QStringLiteral("name"), QStringLiteral("Again"));
    startService(
        document(500, { radio(QStringLiteral("10.77.2.2"), true), radio(QStringLiteral("10.77.2.2:4992"), true), named }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 6, kLong);
    QCOMPARE(a->out().count("connected 10.77.2.1"), 1);
    const qint64 gap = medianGapMs(user.forSerial(kSerialA));
    QVERIFY2(qAbs(gap - 500) <= 50, qPrintable(QString::number(gap)));
    QCOMPARE(m_service->err().count("the same address and port as radio 10.77.2.2"), 2);
    for (const QString &address : { QStringLiteral("10.77.2.2"), QStringLiteral("10.77.2.2:4992") })
        QCOMPARE(reported(m_status, address), QStringLiteral("announced"));
}

void RelayNetworkTest::runsOncePerConfiguration()
{
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Once"));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true) }));
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.2"), QStringLiteral("announced"), kLong);

    const auto second = startAnotherService();
    QVERIFY(second->process().waitForFinished(kLong));
    QCOMPARE(second->process().exitCode(), 1);
    QVERIFY(second->err().contains("another TarnwickPro service is running for " + QFile::encodeName(m_config)));
    QCOMPARE(a->out().count("connected 10.77.2.1"), 1);

    // A restart that starts the new service before the old one is gone: the new one waits for it.
    const auto successor = startAnotherService();
    QTRY_VERIFY_WITH_TIMEOUT(successor->err().contains("waiting for the service already running"), kLong);
    qint64 elapsed = 0;
    QVERIFY(stopService(SIGTERM, &elapsed));
    QTRY_VERIFY_WITH_TIMEOUT(successor->err().contains("configuration taken up"), kLong);
    QTRY_COMPARE_WITH_TIMEOUT(connectionsIn(a->out()), 2, kLong);
    QCOMPARE(successor->process().state(), QProcess::Running);
}

void RelayNetworkTest::writesTheStatusAtMostOncePerSecond()
{
    RenamingRadio renaming;
    bool listening = false;
    m_lab->inside(kRadio, [&] { listening = renaming.listen(QHostAddress(QStringLiteral("10.77.2.4"))); });
    QVERIFY(listening);
    startService(document(500, { radio(QStringLiteral("10.77.2.4"), true) }));
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.4"), QStringLiteral("announced"), kLong);

    RenameCounter writes(m_folder->path(), "service-status.json");
    QElapsedTimer clock;
    clock.start();
    renaming.startRenaming();
    QTRY_VERIFY_WITH_TIMEOUT(renaming.renames() >= 1000 && clock.elapsed() >= 3000, kLong);
    renaming.stopRenaming();
    const qint64 seconds = (clock.elapsed() + 999) / 1000;
    QVERIFY2(writes.count() >= 2 && writes.count() <= seconds + 1, qPrintable(QString::number(writes.count())));
    // The last name still reaches the file.
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.4", "name"), QStringLiteral("Name%1").arg(renaming.renames()), kLong);

    // A change of state is not held back by the once-a-second rule.
    const int before = writes.count();
    clock.restart();
    renaming.hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(reported(m_status, "10.77.2.4"), QStringLiteral("unreachable"), kLong);
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(writes.count(), before + 1);
}

void RelayNetworkTest::raisesTheOpenFileLimitAndReportsRadiosBeyondIt_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("announced");
    // The service's own needs take 32 of the open files; each radio takes one more.
    QTest::newRow("soft limit below the hard one") << "--nofile=40:4096" << 40;
    QTest::newRow("hard limit reached") << "--nofile=40:40" << 8;
}

void RelayNetworkTest::raisesTheOpenFileLimitAndReportsRadiosBeyondIt()
{
    QFETCH(QString, limit);
    QFETCH(int, announced);
    constexpr int kRadios = 40;
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    QStringList listens;
    QJsonArray radios;
    for (int i = 1; i <= kRadios; ++i) {
        listens << "--listen" << QStringLiteral("10.77.2.2:%1").arg(5000 + i);
        radios.append(radio(QStringLiteral("10.77.2.2:%1").arg(5000 + i), true));
    }
    auto sim = std::make_unique<Child>();
    sim->start(m_lab->execPrefix(kRadio) + QStringList { QStringLiteral(TARNWICK_RADIO_SIM_BIN), "--serial", "5555" } + listens);
    QTRY_COMPARE_WITH_TIMEOUT(sim->out().count("listening on"), kRadios, kLong);
    startService(document(500, radios), { QStringLiteral("prlimit"), limit, QStringLiteral("--") });

    const auto states = [&](const QString &state) {
        int count = 0;
        for (int i = 1; i <= kRadios; ++i)
            count += reported(m_status, QStringLiteral("10.77.2.2:%1").arg(5000 + i)) == state ? 1 : 0;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(states(QStringLiteral("announced")), announced, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(int(serialsIn(user.received()).size()), announced, kLong);
    int short_ = 0;
    for (int i = 1; i <= kRadios; ++i)
        short_ += reported(m_status, QStringLiteral("10.77.2.2:%1").arg(5000 + i), "lastError")
                      .startsWith(u"no file descriptor left for its connection")
            ? 1
            : 0;
    QCOMPARE(short_, kRadios - announced);
    // Those announced go on being announced.
    const qsizetype seen = user.received().size();
    QTRY_VERIFY_WITH_TIMEOUT(user.received().size() >= seen + 2 * announced, kLong);
}

void RelayNetworkTest::followsAddressesAddedToTheNetwork()
{
    DiscoveryListener user;
    QVERIFY(listenIn(kUser, user));
    const auto a = startSimulator(QStringLiteral("10.77.2.2"), kSerialA, QStringLiteral("Everywhere"));
    startService(document(500, { radio(QStringLiteral("10.77.2.2"), true) }));
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= 2, kLong);

    QString error;
    QVERIFY2(m_lab->ip(kUser, { "addr", "add", "10.77.3.2/24", "brd", "+", "dev", "lan" }, &error), qPrintable(error));
    QVERIFY2(m_lab->ip(kHost, { "addr", "add", "10.77.3.1/24", "brd", "+", "dev", "lan" }, &error), qPrintable(error));
    const auto toNewNetwork = [&] {
        const QList<Received> packets = user.forSerial(kSerialA);
        return std::count_if(packets.begin(), packets.end(),
            [](const Received &received) { return received.destination == QHostAddress(QStringLiteral("10.77.3.255")); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(toNewNetwork() >= 2, 5000);

    QVERIFY2(m_lab->ip(kHost, { "addr", "del", "10.77.3.1/24", "dev", "lan" }, &error), qPrintable(error));
    const qsizetype before = toNewNetwork();
    const qsizetype seen = user.forSerial(kSerialA).size();
    QTRY_VERIFY_WITH_TIMEOUT(user.forSerial(kSerialA).size() >= seen + 3, kLong);
    QVERIFY(toNewNetwork() <= before + 1); // one may have been on its way
    QVERIFY2(m_lab->ip(kUser, { "addr", "del", "10.77.3.2/24", "dev", "lan" }, &error), qPrintable(error));
}

QTEST_GUILESS_MAIN(RelayNetworkTest)
#include "test_relay_network.moc"
