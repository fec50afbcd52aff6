#include "AgentRun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <sys/resource.h>

using agentrun::Run;
using agentrun::runService;

namespace {

// The simulator in a child process; stopped with SIGTERM when it goes away.
class RadioSim {
public:
    ~RadioSim() { stop(); }

    // Returns the "host:port" it listens on, or an empty string (see error()).
    QString start(const QString &listen, const QStringList &options)
    {
        m_process.setProgram(QStringLiteral(TARNWICK_RADIO_SIM_BIN));
        m_process.setArguments(QStringList { QStringLiteral("--listen"), listen } + options);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000)) {
                m_error = QString::fromUtf8(m_process.readAllStandardError());
                return {};
            }
        }
        const QByteArray line = m_process.readLine().trimmed();
        const QByteArray prefix = "listening on ";
        if (!line.startsWith(prefix)) {
            m_error = QString::fromUtf8(line);
            return {};
        }
        return QString::fromLatin1(line.mid(prefix.size()));
    }

    // Exit status of a clean SIGTERM shutdown, or -1.
    int stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_error;
};

QByteArray lastNonEmptyLine(const QByteArray &output)
{
    const QList<QByteArray> lines = output.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return *it;
    return {};
}

// A peer that greets like a radio and then never stops talking: it keeps its
// output buffer full with one chunk over and over. It runs on its own thread,
// since the test's thread blocks while the service executable runs.
class ChattyRadio {
public:
    explicit ChattyRadio(QByteArray chunk)
    {
        m_server.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_server,
            [this, chunk] {
                QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, chunk] {
                    QTcpSocket *peer = m_server.nextPendingConnection();
                    peer->write("V1.4.0.0\nH5A3F01B2\n");
                    const auto pump = [peer, chunk] {
                        while (peer->state() == QAbstractSocket::ConnectedState && peer->bytesToWrite() < 4 * chunk.size())
                            peer->write(chunk);
                    };
                    QObject::connect(peer, &QTcpSocket::bytesWritten, peer, pump);
                    QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
                    pump();
                });
                m_server.listen(QHostAddress::LocalHost, 0);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ChattyRadio()
    {
        QMetaObject::invokeMethod(
            &m_server,
            [this] {
                m_server.close();
                qDeleteAll(m_server.children());
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QThread m_thread;
    QTcpServer m_server;
};

// The largest resident size of any child this test has waited for, in KiB.
long largestChildKiB()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

QByteArray repeated(const QByteArray &line, qsizetype size)
{
    QByteArray chunk;
    while (chunk.size() < size)
        chunk += line;
    return chunk;
}

quint16 portNobodyListensOn()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort(); // closed again when server goes
}

} // namespace

class DiscoverTest : public QObject {
    Q_OBJECT

private slots:
    void reportsTheRadio_data();
    void reportsTheRadio();
    void reportsFailure_data();
    void reportsFailure();
    void silentRadioFailsWithinTheBound();
    void chattyPeerIsBounded_data();
    void chattyPeerIsBounded();
    void usage_data();
    void usage();
};

void DiscoverTest::reportsTheRadio_data()
{
    QTest::addColumn<bool>("defaultPort");
    QTest::newRow("explicit port") << false;
    QTest::newRow("default port") << true;
}

void DiscoverTest::reportsTheRadio()
{
    QFETCH(bool, defaultPort);
    const QString name = QStringLiteral("Shack, upstairs – Ørsted");
    const QStringList identity = { "--name", name, "--model", "FLEX-6700", "--serial", "0718-1234-5678-9012", "--callsign",
        "N5AC", "--version", "3.3.32.8203" };
    RadioSim sim;
    QString listening;
    QString address;
    if (defaultPort) {
        // Port 4992 on some loopback address nobody else uses; retried if taken.
        for (int attempt = 0; attempt < 20 && listening.isEmpty(); ++attempt) {
            const quint32 host = QRandomGenerator::global()->bounded(2u, 0xFFFFFEu);
            address = QHostAddress((127u << 24) | host).toString();
            listening = sim.start(address + QStringLiteral(":4992"), identity);
        }
        // Someone holds port 4992 on every loopback address (a wildcard bind);
        // parseRadioEndpoint's own test still covers the default port.
        if (listening.isEmpty() && sim.error().contains(u"in use"))
            QSKIP(qPrintable(QStringLiteral("port 4992 is taken: ") + sim.error()));
    } else {
        listening = sim.start(QStringLiteral("127.0.0.1:0"), identity);
        address = listening;
    }
    QVERIFY2(!listening.isEmpty(), qPrintable(sim.error()));

    const Run run = runService({ "--discover", address });
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.output.constData());

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(lastNonEmptyLine(run.output), &error);
    QVERIFY2(json.isObject(), qPrintable(error.errorString() + QStringLiteral(": ") + QString::fromUtf8(run.output)));
    const QJsonObject expected {
        { "name", name },
        { "model", "FLEX-6700" },
        { "serialNumber", "0718-1234-5678-9012" },
        { "callsign", "N5AC" },
        { "version", "3.3.32.8203" },
        { "ipAddress", address },
        { "enabled", true },
    };
    QCOMPARE(json.object(), expected);
    QCOMPARE(sim.stop(), 0);
}

void DiscoverTest::reportsFailure_data()
{
    // "%1" in an address is replaced with where the simulator listens; no
    // simulator is started for a row without options.
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    const QString notIpv4 = QStringLiteral("is not an IPv4 address");
    QTest::newRow("host name") << QStringList() << "radio.local" << notIpv4;
    QTest::newRow("octet above 255") << QStringList() << "300.1.1.1" << notIpv4;
    QTest::newRow("looks like an option") << QStringList() << "-x" << notIpv4;
    QTest::newRow("empty") << QStringList() << "" << notIpv4;
    QTest::newRow("refused") << QStringList() << "closed"
                             << "was refused";
    QTest::newRow("closes after greeting") << QStringList { "--mode", "close-after-greeting" } << "%1"
                                           << "closed the connection";
    QTest::newRow("info error") << QStringList { "--mode", "info-error" } << "%1"
                                << "status 50000016";
    QTest::newRow("garbage") << QStringList { "--mode", "garbage" } << "%1"
                             << "does not speak the radio protocol";
    QTest::newRow("no serial") << QStringList { "--serial", "" } << "%1"
                               << "did not report a serial number";
}

void DiscoverTest::reportsFailure()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QString, address);
    QFETCH(QString, expected);

    RadioSim sim;
    if (!simOptions.isEmpty()) {
        const QString listening = sim.start(QStringLiteral("127.0.0.1:0"), simOptions);
        QVERIFY2(!listening.isEmpty(), qPrintable(sim.error()));
        address = address.arg(listening);
    } else if (address == u"closed") {
        const quint16 port = portNobodyListensOn();
        QVERIFY(port != 0);
        address = QStringLiteral("127.0.0.1:%1").arg(port);
    }

    const Run run = runService({ "--discover", address });
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode != 0, run.output.constData());
    QVERIFY2(QString::fromUtf8(run.output).contains(expected), run.output.constData());
    // One line for a person, and found out at once rather than by waiting for a timeout.
    QVERIFY2(!run.output.trimmed().contains('\n') && !run.output.contains('{'), run.output.constData());
    QVERIFY2(run.elapsedMs < 3000, qPrintable(QString::number(run.elapsedMs)));
}

void DiscoverTest::silentRadioFailsWithinTheBound()
{
    RadioSim sim;
    const QString listening = sim.start(QStringLiteral("127.0.0.1:0"), { "--mode", "silent" });
    QVERIFY2(!listening.isEmpty(), qPrintable(sim.error()));

    const Run run = runService({ "--discover", listening });
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode != 0, run.output.constData());
    QVERIFY2(run.output.contains("VPN"), run.output.constData());
    // It waits for the answer timeout (4 s) but no longer than both timeouts allow (8 s).
    QVERIFY2(run.elapsedMs >= 3900 && run.elapsedMs < 9000, qPrintable(QString::number(run.elapsedMs)));
}

void DiscoverTest::chattyPeerIsBounded_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("waits"); // ends at the answer bound rather than at once

    QTest::newRow("endless messages") << repeated("M10000001|hello\n", 64 * 1024) << "kept sending status messages" << true;
    QTest::newRow("endless status lines") << repeated("S5A3F01B2|radio slices=4 panadapters=4\n", 64 * 1024)
                                          << "kept sending status messages" << true;
    QTest::newRow("replies to another command")
        << repeated("R2|0|model=\"FLEX-6600\",chassis_serial=\"1234\"\n", 64 * 1024)
        << "replied to another request (sequence 2) but not to the request for its details (sequence 1)" << true;
    QTest::newRow("long lines") << repeated("M1|" + QByteArray(60000, 'x') + "\n", 256 * 1024) << "kept sending status messages"
                                << true;
    QTest::newRow("a line without end") << QByteArray(256 * 1024, 'M') << "does not speak the radio protocol" << false;
}

void DiscoverTest::chattyPeerIsBounded()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QString, expected);
    QFETCH(bool, waits);

    // What the sanitizer keeps of freed memory is its own, not the job's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(
            QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) + ":quarantine_size_mb=4");
    const long before = largestChildKiB();

    ChattyRadio radio(chunk);
    const Run run = runService({ "--discover", radio.address() }, environment);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 1, run.output.constData());
    QVERIFY2(QString::fromUtf8(run.output).contains(expected), run.output.constData());
    QVERIFY2(!run.output.trimmed().contains('\n'), run.output.constData());
    // Never longer than the connect and answer bounds together (4 s each); an open-ended line ends it at once.
    QVERIFY2(run.elapsedMs < (waits ? 8000 : 3000), qPrintable(QString::number(run.elapsedMs)));
    // Gigabytes went by; the job held little of them.
    const long largest = largestChildKiB();
    QVERIFY2(largest < std::max(before, 16L * 1024) + 32 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(largest)));
}

void DiscoverTest::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << QStringList();
    QTest::newRow("discover without address") << QStringList { "--discover" };
    QTest::newRow("discover with extra") << QStringList { "--discover", "10.0.0.1", "10.0.0.2" };
    QTest::newRow("unknown") << QStringList { "--frobnicate" };
    QTest::newRow("import without file") << QStringList { "--config", "c.json", "--import" };
    QTest::newRow("import without config") << QStringList { "--import", "new.json" };
    QTest::newRow("scan without range") << QStringList { "--scan" };
    QTest::newRow("scan with another option") << QStringList { "--scan", "10.0.0.0/30", "--force" };
    QTest::newRow("public confirmation first") << QStringList { "--allow-public", "--scan", "10.0.0.0/30" };
    QTest::newRow("listen without seconds") << QStringList { "--listen" };
    QTest::newRow("listen with config after it") << QStringList { "--listen", "2", "--config", "c.json" };
}

void DiscoverTest::usage()
{
    QFETCH(QStringList, args);
    const Run run = runService(args);
    QVERIFY(run.finished);
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.output.startsWith("Usage: "), run.output.constData());
}

QTEST_GUILESS_MAIN(DiscoverTest)
#include "test_agent_discover.moc"
