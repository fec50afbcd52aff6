// The listen job in network namespaces of its own: the user's LAN, the host
// that runs the service, and behind a routed VPN link the radios. A radio on
// the LAN announces itself, as a radio that needs no relay does.

#include "AnnouncementPacket.h"
#include "DiscoveryListener.h"
#include "JobLines.h"
#include "NetLab.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using joblines::events;
using joblines::objects;

namespace {

const QString kUser = QStringLiteral("user");
const QString kHost = QStringLiteral("host");
const QString kRadio = QStringLiteral("radio");
constexpr int kLong = 30000;

struct Job {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QList<QJsonObject> lines;
    qint64 elapsedMs = 0;
};

// A child process that is ended when it goes away.
class Child {
public:
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void start(const QStringList &command)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { m_out += m_process.readAllStandardOutput(); });
        m_process.start(command.first(), command.mid(1));
    }
    const QByteArray &out() const { return m_out; }

private:
    QProcess m_process;
    QByteArray m_out;
};

// Another program on port 4992 that shares it, as SmartSDR does.
class SharingListener {
public:
    ~SharingListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listen()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(4992);
        return m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
            && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) == 0
            && ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    // The serials of what arrived so far.
    QStringList serials()
    {
        char buffer[4096];
        for (ssize_t size; (size = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0;)
            if (const auto packet = decodePacket(QByteArray(buffer, size)))
                m_serials << packet->values.value(QStringLiteral("serial"));
        return m_serials;
    }

private:
    int m_fd = -1;
    QStringList m_serials;
};

QJsonObject entry(const QString &address, const QString &serial, bool enabled)
{
    return QJsonObject { { "ipAddress", address }, { "serialNumber", serial }, { "name", "Radio " + serial },
        { "enabled", enabled } };
}

QJsonObject radioLine(const QList<QJsonObject> &lines, const QString &serial)
{
    for (const QJsonObject &line : events(lines, QStringLiteral("radio")))
        if (line.value(QStringLiteral("serialNumber")).toString() == serial)
            return line;
    return {};
}

} // namespace

class ListenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_lab.reset(); }
    void init();
    void cleanup();

    void checksEachConfiguredRadio_data();
    void checksEachConfiguredRadio();
    void keepsItsOutputBounded();
    void endsAtOnceOnASignal();
    void refusesWhatItCannotDo_data();
    void refusesWhatItCannotDo();

private:
    Job run(
        const QString &role, const QStringList &args, const std::function<void(const QByteArray &, QProcess &)> &meanwhile = {});
    bool startService();
    static QByteArray datagram(const QByteArray &payload) { return announcementpacket::datagram(payload); }

    std::unique_ptr<NetLab> m_lab;
    QString m_skip;
    QTemporaryDir m_folder;
    QString m_config;
    std::unique_ptr<Child> m_radios;
    std::unique_ptr<Child> m_service;
    std::unique_ptr<QUdpSocket> m_lanRadio; // in the user's namespace, at 10.78.1.3
    QTimer m_lanRadioClock;
};

void ListenTest::initTestCase()
{
    QString error;
    m_lab = NetLab::create({ kUser, kHost, kRadio }, &error);
    if (!m_lab) {
        m_skip = QStringLiteral("cannot make network namespaces here (run as root): ") + error;
        return;
    }
    // user 10.78.1.2/24, LAN radio 10.78.1.3 --- 10.78.1.1/24 host 10.78.2.1 ==VPN== radio 10.78.2.2, 10.78.2.4
    const QList<std::pair<QString, QStringList>> steps {
        { kHost, { "link", "add", "lan", "type", "veth", "peer", "name", "lan", "netns", m_lab->name(kUser) } },
        { kHost, { "link", "add", "vpn", "type", "veth", "peer", "name", "vpn", "netns", m_lab->name(kRadio) } },
        { kUser, { "addr", "add", "10.78.1.2/24", "brd", "+", "dev", "lan" } },
        { kUser, { "addr", "add", "10.78.1.3/24", "brd", "+", "dev", "lan" } },
        { kHost, { "addr", "add", "10.78.1.1/24", "brd", "+", "dev", "lan" } },
        { kHost, { "addr", "add", "10.78.2.1", "peer", "10.78.2.2", "dev", "vpn" } },
        { kRadio, { "addr", "add", "10.78.2.2", "peer", "10.78.2.1", "dev", "vpn" } },
        { kRadio, { "addr", "add", "10.78.2.4/32", "dev", "vpn" } },
        { kUser, { "link", "set", "lan", "up" } },
        { kHost, { "link", "set", "lan", "up" } },
        { kHost, { "link", "set", "vpn", "up" } },
        { kRadio, { "link", "set", "vpn", "up" } },
        { kUser, { "route", "add", "default", "via", "10.78.1.1" } },
        { kHost, { "route", "add", "10.78.2.0/24", "dev", "vpn" } },
        { kRadio, { "route", "add", "10.78.1.0/24", "via", "10.78.2.1" } },
    };
    for (const auto &[role, args] : steps)
        QVERIFY2(m_lab->ip(role, args, &error), qPrintable(error));
    QVERIFY2(m_lab->exec(kHost, { "sysctl", "-qw", "net.ipv4.ip_forward=1" }, &error), qPrintable(error));

    m_radios = std::make_unique<Child>();
    m_radios->start(m_lab->execPrefix(kRadio)
        + QStringList { QStringLiteral(TARNWICK_RADIO_SIM_BIN), "--listen", "10.78.2.2:4992", "--listen", "10.78.2.4:4992",
            "--serial", "SIM" });
    QTRY_VERIFY_WITH_TIMEOUT(m_radios->out().count("listening on") == 2, kLong);

    // Radio 1 is relayed, radio 2 is left out of discovery, the LAN radio announces itself.
    QVERIFY(m_folder.isValid());
    m_config = m_folder.filePath(QStringLiteral("config.json"));
    QFile file(m_config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject { { "broadcastIntervalMs", 300 },
                                 { "radios",
                                     QJsonArray { entry("10.78.2.2", "SIM-1", true), entry("10.78.2.4", "SIM-2", false),
                                         entry("10.78.1.3", "4444-D", false) } } })
                   .toJson());
    file.close();

    bool bound = false;
    QVERIFY(m_lab->inside(kUser, [&] {
        m_lanRadio = std::make_unique<QUdpSocket>();
        bound = m_lanRadio->bind(QHostAddress(QStringLiteral("10.78.1.3")), 0);
    }));
    QVERIFY(bound);
    connect(&m_lanRadioClock, &QTimer::timeout, this, [this] {
        m_lanRadio->writeDatagram(
            datagram("model=FLEX-8600 serial=4444-D nickname=Bench ip=10.78.1.3 port=4992 status=Available"),
            QHostAddress(QStringLiteral("10.78.1.255")), 4992);
    });
}

void ListenTest::init()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
}

void ListenTest::cleanup()
{
    m_lanRadioClock.stop();
    m_service.reset();
}

bool ListenTest::startService()
{
    QFile::remove(m_folder.filePath(QStringLiteral("service-status.json"))); // an earlier row's
    m_service = std::make_unique<Child>();
    m_service->start(m_lab->execPrefix(kHost) + QStringList { QStringLiteral(TARNWICK_SERVICE_BIN), "--config", m_config });
    // Announced once the status file says so.
    return QTest::qWaitFor(
        [&] {
            QFile status(m_folder.filePath(QStringLiteral("service-status.json")));
            return status.open(QIODevice::ReadOnly) && status.readAll().contains("\"announced\"");
        },
        kLong);
}

// Runs a job in a role's namespace; `meanwhile` sees its output as it comes, on the test's event loop.
Job ListenTest::run(
    const QString &role, const QStringList &args, const std::function<void(const QByteArray &, QProcess &)> &meanwhile)
{
    Job job;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process, &QProcess::readyRead, &process, [&] {
        job.output += process.readAll();
        if (meanwhile)
            meanwhile(job.output, process);
    });
    const QStringList command = m_lab->execPrefix(role) + QStringList { QStringLiteral(TARNWICK_SERVICE_BIN) } + args;
    QElapsedTimer clock;
    clock.start();
    process.start(command.first(), command.mid(1));
    job.finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kLong);
    job.elapsedMs = clock.elapsed();
    if (!job.finished) {
        process.kill();
        process.waitForFinished();
    }
    job.output += process.readAll();
    job.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    job.lines = objects(job.output);
    return job;
}

void ListenTest::checksEachConfiguredRadio_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("serviceRuns");
    QTest::addColumn<bool>("vpnRouted");
    QTest::addColumn<QString>("verdict"); // for the relayed radio
    QTest::addColumn<QString>("text");

    QTest::newRow("on the LAN") << kUser << true << true << "reachable"
                                << "heard from 10.78.1.1, reachable at 10.78.2.2:4992";
    QTest::newRow("on the service host") << kHost << true << true << "reachable"
                                         << "heard from 10.78.1.1, reachable at 10.78.2.2:4992";
    QTest::newRow("on the LAN without a route to the VPN") << kUser << true << false << "notAnswering"
                                                           << "heard, but 10.78.2.2:4992 does not answer: is the VPN connected?";
    QTest::newRow("service stopped") << kUser << false << true << "notHeard"
                                     << "not heard on this computer: is the service running, or is a firewall blocking UDP "
                                        "port 4992?";
}

void ListenTest::checksEachConfiguredRadio()
{
    QFETCH(QString, role);
    QFETCH(bool, serviceRuns);
    QFETCH(bool, vpnRouted);
    QFETCH(QString, verdict);
    QFETCH(QString, text);
    if (serviceRuns)
        QVERIFY(startService());
    QString error;
    const QStringList blackhole { "route", "add", "blackhole", "10.78.2.0/24" };
    if (!vpnRouted)
        QVERIFY2(m_lab->ip(role, blackhole, &error), qPrintable(error));
    const auto restore = qScopeGuard([&] {
        if (!vpnRouted)
            m_lab->ip(role, { "route", "del", "blackhole", "10.78.2.0/24" }, &error);
    });
    // Another program holds the port, sharing it; both hear everything.
    SharingListener other;
    QVERIFY(m_lab->inside(role, [&] { QVERIFY(other.listen()); }));
    m_lanRadioClock.start(100);

    const Job job = run(role, { "--config", m_config, "--listen", "1.5" });
    QVERIFY(job.finished);
    QVERIFY2(job.exitCode == 0, job.output.constData());
    QVERIFY2(job.elapsedMs >= 1500 && job.elapsedMs < 6000, qPrintable(QString::number(job.elapsedMs)));
    QCOMPARE(job.lines.first(),
        (QJsonObject { { "event", "listening" }, { "port", 4992 }, { "milliseconds", 1500 }, { "radios", 3 } }));

    // What was heard: each sender and radio once, with the announcement's fields.
    QStringList heard;
    for (const QJsonObject &line : events(job.lines, QStringLiteral("heard"))) {
        const QJsonObject fields = line.value(QStringLiteral("announcement")).toObject();
        heard << line.value(QStringLiteral("from")).toString() + u' ' + fields.value(QStringLiteral("serial")).toString() + u' '
                + fields.value(QStringLiteral("ip")).toString();
    }
    heard.sort();
    QStringList expectedHeard { "10.78.1.3 4444-D 10.78.1.3" };
    if (serviceRuns)
        expectedHeard.prepend("10.78.1.1 SIM-1 10.78.2.2");
    QCOMPARE(heard, expectedHeard);
    QJsonObject lanRadio;
    for (const QJsonObject &line : events(job.lines, QStringLiteral("heard")))
        if (line.value(QStringLiteral("from")).toString() == u"10.78.1.3")
            lanRadio = line.value(QStringLiteral("announcement")).toObject();
    QCOMPARE(lanRadio,
        (QJsonObject { { "model", "FLEX-8600" }, { "serial", "4444-D" }, { "nickname", "Bench" }, { "ip", "10.78.1.3" },
            { "port", "4992" }, { "status", "Available" } }));

    const QJsonObject relayed = radioLine(job.lines, QStringLiteral("SIM-1"));
    QCOMPARE(relayed.value(QStringLiteral("verdict")).toString(), verdict);
    QCOMPARE(relayed.value(QStringLiteral("text")).toString(), text);
    QCOMPARE(relayed.value(QStringLiteral("ipAddress")).toString(), QStringLiteral("10.78.2.2"));
    QCOMPARE(relayed.value(QStringLiteral("enabled")).toBool(), true);
    if (serviceRuns) {
        QCOMPARE(relayed.value(QStringLiteral("heardFrom")).toString(), QStringLiteral("10.78.1.1"));
        QCOMPARE(relayed.value(QStringLiteral("announced")).toString(), QStringLiteral("10.78.2.2:4992"));
        QCOMPARE(relayed.value(QStringLiteral("answers")).toBool(), vpnRouted);
        QCOMPARE(relayed.contains(QStringLiteral("error")), !vpnRouted);
    }
    const QJsonObject leftOut = radioLine(job.lines, QStringLiteral("SIM-2"));
    QCOMPARE(leftOut.value(QStringLiteral("verdict")).toString(), QStringLiteral("notHeard"));
    QVERIFY(!leftOut.contains(QStringLiteral("answers")));
    QCOMPARE(radioLine(job.lines, QStringLiteral("4444-D")).value(QStringLiteral("text")).toString(),
        QStringLiteral("heard from the radio itself: it is on this network, and the relay is not needed"));

    QCOMPARE(job.lines.last().value(QStringLiteral("event")).toString(), QStringLiteral("done"));
    QCOMPARE(job.lines.last().value(QStringLiteral("heard")).toInt(), expectedHeard.size());
    QCOMPARE(job.lines.last().value(QStringLiteral("radios")).toInt(), 3);
    QCOMPARE(job.lines.size(), 1 + expectedHeard.size() + 3 + 1);

    const QStringList shared = other.serials();
    QVERIFY(shared.contains(QStringLiteral("4444-D")));
    QCOMPARE(shared.contains(QStringLiteral("SIM-1")), serviceRuns);
}

void ListenTest::keepsItsOutputBounded()
{
    // 400 radios and other traffic once it listens: the first 256 radios are printed, the rest counted.
    // Sent ten at a time, so the socket's buffer (some 200 datagrams) never overflows while the job prints.
    int next = 0;
    QTimer sender;
    connect(&sender, &QTimer::timeout, this, [&] {
        const QHostAddress job(QStringLiteral("10.78.1.2"));
        for (const int end = next + 10; next < end && next < 400; ++next) {
            m_lanRadio->writeDatagram(datagram("serial=R" + QByteArray::number(next) + " ip=10.78.1.3"), job, 4992);
            if (next % 40 == 0) {
                m_lanRadio->writeDatagram("not an announcement", job, 4992);
                m_lanRadio->writeDatagram(datagram("serial=big ip=10.78.1.3 x=" + QByteArray(5000, 'x')), job, 4992);
            }
        }
    });
    const Job job = run(kUser, { "--listen", "3" }, [&](const QByteArray &output, QProcess &) {
        if (!sender.isActive() && next == 0 && output.contains("\"listening\""))
            sender.start(5);
    });
    const bool sent = next == 400;
    QVERIFY(sent);
    QVERIFY(job.finished);
    QVERIFY2(job.exitCode == 0, job.output.constData());
    QCOMPARE(events(job.lines, QStringLiteral("heard")).size(), 256);
    const QJsonObject done = job.lines.last();
    QCOMPARE(done.value(QStringLiteral("heard")).toInt(), 256);
    QCOMPARE(done.value(QStringLiteral("announcements")).toInt(), 400);
    QCOMPARE(done.value(QStringLiteral("unlisted")).toInt(), 400 - 256);
    QCOMPARE(done.value(QStringLiteral("ignored")).toInt(), 20);
    QCOMPARE(done.value(QStringLiteral("radios")).toInt(), 0);
    QVERIFY(!job.output.contains("serial\":\"big"));
}

void ListenTest::endsAtOnceOnASignal()
{
    QElapsedTimer sinceSignal;
    const Job job = run(kUser, { "--config", m_config, "--listen", "10" }, [&](const QByteArray &output, QProcess &process) {
        if (!sinceSignal.isValid() && output.contains("\"listening\"")) {
            sinceSignal.start();
            ::kill(pid_t(process.processId()), SIGTERM); // ip netns exec became the job
        }
    });
    QVERIFY(job.finished);
    QVERIFY(sinceSignal.isValid());
    QCOMPARE(job.exitCode, -1); // died of the signal
    QVERIFY2(sinceSignal.elapsed() < 500, qPrintable(QString::number(sinceSignal.elapsed())));
    QVERIFY(events(job.lines, QStringLiteral("done")).isEmpty());
}

void ListenTest::refusesWhatItCannotDo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("portTaken"); // by a listener that does not share it
    QTest::addColumn<QString>("message");

    const QString seconds = QStringLiteral(" is not a time to listen for: give the seconds, more than 0 and at most 10.");
    QTest::newRow("zero") << QStringList { "--listen", "0" } << false << "\"0\"" + seconds;
    QTest::newRow("beyond 10 s") << QStringList { "--listen", "10.5" } << false << "\"10.5\"" + seconds;
    QTest::newRow("a word") << QStringList { "--listen", "long" } << false << "\"long\"" + seconds;
    QTest::newRow("not a number") << QStringList { "--listen", "nan" } << false << "\"nan\"" + seconds;
    QTest::newRow("no configuration") << QStringList { "--config", "/nonexistent/config.json", "--listen", "2" } << false
                                      << "Cannot read /nonexistent/config.json: No such file or directory";
    QTest::newRow("a folder") << QStringList { "--config", "/tmp", "--listen", "2" } << false
                              << "Cannot read /tmp: it is not a configuration file.";
    QTest::newRow("port taken") << QStringList { "--listen", "2" } << true
                                << "Cannot listen on UDP port 4992: Address already in use.";
}

void ListenTest::refusesWhatItCannotDo()
{
    QFETCH(QStringList, args);
    QFETCH(bool, portTaken);
    QFETCH(QString, message);
    DiscoveryListener plain;
    if (portTaken) {
        QString error;
        bool listening = false;
        QVERIFY(m_lab->inside(kUser, [&] { listening = plain.listen(4992, &error); }));
        QVERIFY2(listening, qPrintable(error));
    }
    const Job job = run(kUser, args);
    QVERIFY(job.finished);
    QCOMPARE(job.exitCode, 1);
    QCOMPARE(QString::fromUtf8(job.output), message + u'\n');
    QVERIFY2(job.elapsedMs < 1000, qPrintable(QString::number(job.elapsedMs)));
}

QTEST_GUILESS_MAIN(ListenTest)
#include "test_agent_listen.moc"
