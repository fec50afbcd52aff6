// The scan job in network namespaces of its own: the scanning host, and behind
// a routed link the radios' network, where some addresses are radios, some
// swallow every packet (a blackhole route) and some refuse at once (local
// addresses nobody listens on). A third namespace holds a listener that counts
// how many connections are open at once.

#include "JobLines.h"
#include "NetLab.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/socket.h>

using joblines::events;
using joblines::objects;

namespace {

const QString kHost = QStringLiteral("host");
const QString kRadios = QStringLiteral("radios");
const QString kCounter = QStringLiteral("counter");
constexpr int kLong = 30000;

struct Scan {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray output;
    QList<QJsonObject> lines; // every line that is a JSON object
    qint64 elapsedMs = 0;
};

// Accepts on 4992, never says a word, and keeps count of the connections open
// at once. A connection the scanner has closed is taken off before a new one is
// counted: the scanner closes before it opens the next, so its end has arrived.
class ConnectionCounter : public QObject {
public:
    bool listen(QString *error)
    {
        m_server.setListenBacklogSize(1024);
        if (!m_server.listen(QHostAddress::AnyIPv4, 4992)) {
            *error = m_server.errorString();
            return false;
        }
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                dropClosed();
                m_open << socket;
                ++m_accepted;
                m_most = std::max(m_most, int(m_open.size()));
            }
        });
        return true;
    }
    int open()
    {
        dropClosed();
        return int(m_open.size());
    }
    int most() const { return m_most; }
    int accepted() const { return m_accepted; }

private:
    void dropClosed()
    {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            char byte;
            const auto peeked = ::recv(int(m_open[i]->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                m_open[i]->deleteLater();
                m_open.removeAt(i);
            }
        }
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_open;
    int m_most = 0;
    int m_accepted = 0;
};

} // namespace

class ScanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void findsTheRadiosOfARange();
    void endsWithinItsBounds_data();
    void endsWithinItsBounds();
    void holdsAtMost64ConnectionsOfOneSecond();
    void endsAtOnceOnASignal_data();
    void endsAtOnceOnASignal();
    void refusesBadRangesWithoutSending_data();
    void refusesBadRangesWithoutSending();
    void searchesAConfirmedPublicRange();

private:
    Scan scan(const QStringList &args, const std::function<void(QProcess &)> &meanwhile = {});

    std::unique_ptr<NetLab> m_lab;
    QString m_skip;
    QProcess m_radios;
    QByteArray m_radiosOutput;
    QProcess m_refusingRadio; // greets, then declines "info"
    QByteArray m_refusingRadioOutput;
    std::unique_ptr<ConnectionCounter> m_counter;
};

void ScanTest::initTestCase()
{
    QString error;
    m_lab = NetLab::create({ kHost, kRadios, kCounter }, &error);
    if (!m_lab) {
        m_skip = QStringLiteral("cannot make network namespaces here (run as root): ") + error;
        return;
    }
    // host 10.66.1.1 --- 10.66.1.2 radios: 10.66.0.0/24 (radios .10 .20 .30, one that declines info .40,
    //                                      .1-.127 swallowed, .128-.254 refused),
    //                                      10.66.2.0/24 all swallowed, 10.66.3.0/24 all refused
    // host itself: 10.66.6.0/24 unreachable
    // host 10.66.5.1 --- 10.66.5.2 counter: 10.66.4.0/24 and 198.51.100.0/24 all accepted by one listener
    const QList<std::pair<QString, QStringList>> steps {
        { kHost, { "link", "add", "radios", "type", "veth", "peer", "name", "host", "netns", m_lab->name(kRadios) } },
        { kHost, { "link", "add", "counter", "type", "veth", "peer", "name", "host", "netns", m_lab->name(kCounter) } },
        { kHost, { "addr", "add", "10.66.1.1/30", "dev", "radios" } },
        { kRadios, { "addr", "add", "10.66.1.2/30", "dev", "host" } },
        { kHost, { "addr", "add", "10.66.5.1/30", "dev", "counter" } },
        { kCounter, { "addr", "add", "10.66.5.2/30", "dev", "host" } },
        { kHost, { "link", "set", "radios", "up" } },
        { kHost, { "link", "set", "counter", "up" } },
        { kRadios, { "link", "set", "host", "up" } },
        { kCounter, { "link", "set", "host", "up" } },
        { kHost, { "route", "add", "10.66.0.0/22", "via", "10.66.1.2" } },
        { kHost, { "route", "add", "10.66.4.0/24", "via", "10.66.5.2" } },
        { kHost, { "route", "add", "198.51.100.0/24", "via", "10.66.5.2" } },
        { kHost, { "route", "add", "unreachable", "10.66.6.0/24" } },
        { kRadios, { "addr", "add", "10.66.0.10/32", "dev", "lo" } },
        { kRadios, { "addr", "add", "10.66.0.20/32", "dev", "lo" } },
        { kRadios, { "addr", "add", "10.66.0.30/32", "dev", "lo" } },
        { kRadios, { "addr", "add", "10.66.0.40/32", "dev", "lo" } },
        { kRadios, { "route", "add", "blackhole", "10.66.0.0/25" } },
        { kRadios, { "route", "add", "local", "10.66.0.128/25", "dev", "lo" } },
        { kRadios, { "route", "add", "blackhole", "10.66.2.0/24" } },
        { kRadios, { "route", "add", "local", "10.66.3.0/24", "dev", "lo" } },
        { kCounter, { "route", "add", "local", "10.66.4.0/24", "dev", "lo" } },
        { kCounter, { "route", "add", "local", "198.51.100.0/24", "dev", "lo" } },
    };
    for (const auto &[role, args] : steps)
        QVERIFY2(m_lab->ip(role, args, &error), qPrintable(error));

    const QStringList command = m_lab->execPrefix(kRadios)
        + QStringList { QStringLiteral(TARNWICK_RADIO_SIM_BIN), "--listen", "10.66.0.10:4992", "--listen", "10.66.0.20:4992",
              "--listen", "10.66.0.30:4992", "--name", "Shack", "--serial", "0718", "--model", "FLEX-6700" };
    connect(&m_radios, &QProcess::readyReadStandardOutput, this, [this] { m_radiosOutput += m_radios.readAllStandardOutput(); });
    m_radios.start(command.first(), command.mid(1));
    QTRY_VERIFY_WITH_TIMEOUT(m_radiosOutput.count("listening on") == 3, kLong);
    const QStringList refusing = m_lab->execPrefix(kRadios)
        + QStringList { QStringLiteral(TARNWICK_RADIO_SIM_BIN), "--listen", "10.66.0.40:4992", "--mode", "info-error" };
    connect(&m_refusingRadio, &QProcess::readyReadStandardOutput, this,
        [this] { m_refusingRadioOutput += m_refusingRadio.readAllStandardOutput(); });
    m_refusingRadio.start(refusing.first(), refusing.mid(1));
    QTRY_VERIFY_WITH_TIMEOUT(m_refusingRadioOutput.contains("listening on"), kLong);

    m_counter = std::make_unique<ConnectionCounter>();
    bool listening = false;
    QVERIFY(m_lab->inside(kCounter, [&] { listening = m_counter->listen(&error); }));
    QVERIFY2(listening, qPrintable(error));
}

void ScanTest::cleanupTestCase()
{
    for (QProcess *simulator : { &m_radios, &m_refusingRadio }) {
        simulator->terminate();
        simulator->waitForFinished(5000);
    }
    m_counter.reset();
    m_lab.reset();
}

void ScanTest::init()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
}

// Runs the job on the scanning host; the test's own event loop (the counter) runs meanwhile.
Scan ScanTest::scan(const QStringList &args, const std::function<void(QProcess &)> &meanwhile)
{
    Scan result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process, &QProcess::readyRead, &process, [&] { result.output += process.readAll(); });
    const QStringList command = m_lab->execPrefix(kHost) + QStringList { QStringLiteral(TARNWICK_SERVICE_BIN) } + args;
    QElapsedTimer clock;
    clock.start();
    process.start(command.first(), command.mid(1));
    if (meanwhile)
        meanwhile(process);
    result.finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kLong);
    result.elapsedMs = clock.elapsed();
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.output += process.readAll();
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    result.lines = objects(result.output);
    return result;
}

void ScanTest::findsTheRadiosOfARange()
{
    const Scan run = scan({ "--scan", "10.66.0.0/24" });
    QVERIFY(run.finished);
    QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0, run.output.constData());
    QVERIFY2(run.elapsedMs <= 5000, qPrintable(QString::number(run.elapsedMs)));

    QCOMPARE(run.lines.first(),
        (QJsonObject { { "event", "scanning" }, { "range", "10.66.0.0/24" }, { "first", "10.66.0.1" }, { "last", "10.66.0.254" },
            { "total", 254 } }));

    // Each radio exactly as the discover job reports it.
    const QList<QJsonObject> radios = events(run.lines, QStringLiteral("radio"));
    QCOMPARE(radios.size(), 3);
    QStringList found;
    for (const QJsonObject &line : radios) {
        const QJsonObject radio = line.value(QStringLiteral("radio")).toObject();
        const QString address = radio.value(QStringLiteral("ipAddress")).toString();
        found << address;
        const Scan discover = scan({ "--discover", address });
        QCOMPARE(QJsonDocument::fromJson(discover.output.trimmed()).object(), radio);
    }
    found.sort();
    QCOMPARE(found, (QStringList { "10.66.0.10", "10.66.0.20", "10.66.0.30" }));
    const QJsonObject first = radios.first().value(QStringLiteral("radio")).toObject();
    QCOMPARE(first.value(QStringLiteral("model")).toString(), QStringLiteral("FLEX-6700"));
    QVERIFY(first.value(QStringLiteral("serialNumber")).toString().startsWith(u"0718-"));

    // One progress line per address, counted in order, each with what the address did.
    const QList<QJsonObject> tried = events(run.lines, QStringLiteral("tried"));
    QCOMPARE(tried.size(), 254);
    QSet<QString> addresses;
    for (qsizetype i = 0; i < tried.size(); ++i) {
        QCOMPARE(tried[i].value(QStringLiteral("tried")).toInt(), int(i + 1));
        QCOMPARE(tried[i].value(QStringLiteral("total")).toInt(), 254);
        const QString address = tried[i].value(QStringLiteral("address")).toString();
        addresses << address;
        const int host = address.section(u'.', 3).toInt();
        const QString expected = found.contains(address) ? QStringLiteral("radio")
            : host == 40                                 ? QStringLiteral("notARadio")
            : host < 128                                 ? QStringLiteral("noAnswer")
                                                         : QStringLiteral("refused");
        QCOMPARE(tried[i].value(QStringLiteral("outcome")).toString(), expected);
        if (host == 40) {
            QCOMPARE(tried[i].value(QStringLiteral("greeted")), QJsonValue(true));
            QVERIFY(tried[i].value(QStringLiteral("error")).toString().startsWith(u"The radio at 10.66.0.40 refused to report"));
        }
    }
    QCOMPARE(addresses.size(), 254);

    QCOMPARE(run.lines.last(),
        (QJsonObject { { "event", "done" }, { "range", "10.66.0.0/24" }, { "tried", 254 }, { "total", 254 }, { "found", 3 },
            { "refused", 127 }, { "noAnswer", 123 }, { "unreachable", 0 }, { "notARadio", 1 },
            { "elapsedMs", run.lines.last().value(QStringLiteral("elapsedMs")) } }));
    QVERIFY(run.lines.last().value(QStringLiteral("elapsedMs")).toInt() <= run.elapsedMs);
}

void ScanTest::endsWithinItsBounds_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("boundMs");
    QTest::newRow("nothing answers") << "10.66.2.0/24"
                                     << "noAnswer" << 5000;
    QTest::newRow("every host refuses") << "10.66.3.0/24"
                                        << "refused" << 1000;
    QTest::newRow("the network says no") << "10.66.6.0/24"
                                         << "unreachable" << 1000;
}

void ScanTest::endsWithinItsBounds()
{
    QFETCH(QString, range);
    QFETCH(QString, outcome);
    QFETCH(int, boundMs);
    const Scan run = scan({ "--scan", range });
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QVERIFY2(run.elapsedMs <= boundMs, qPrintable(QString::number(run.elapsedMs)));
    QCOMPARE(run.lines.last().value(QStringLiteral("found")).toInt(), 0);
    QCOMPARE(run.lines.last().value(outcome).toInt(), 254);
    QCOMPARE(events(run.lines, QStringLiteral("tried")).size(), 254);
}

void ScanTest::holdsAtMost64ConnectionsOfOneSecond()
{
    const int acceptedBefore = m_counter->accepted();
    const Scan run = scan({ "--scan", "10.66.4.0/24" });
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(m_counter->accepted() - acceptedBefore, 254);
    QCOMPARE(m_counter->most(), 64);
    // 254 silent peers, 64 at a time for one second each: four rounds.
    QVERIFY2(run.elapsedMs >= 3900 && run.elapsedMs <= 5000, qPrintable(QString::number(run.elapsedMs)));
    QCOMPARE(run.lines.last().value(QStringLiteral("notARadio")).toInt(), 254);
    const QJsonObject silent = events(run.lines, QStringLiteral("tried")).first();
    QCOMPARE(silent.value(QStringLiteral("greeted")), QJsonValue(false));
    QVERIFY(silent.value(QStringLiteral("error")).toString().contains(u"did not answer"));
    QTRY_COMPARE_WITH_TIMEOUT(m_counter->open(), 0, kLong);
}

void ScanTest::endsAtOnceOnASignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void ScanTest::endsAtOnceOnASignal()
{
    QFETCH(int, signal);
    QTRY_COMPARE_WITH_TIMEOUT(m_counter->open(), 0, kLong);
    qint64 signalledAt = 0;
    QElapsedTimer clock;
    const Scan run = scan({ "--scan", "10.66.4.0/24" }, [&](QProcess &process) {
        QTRY_COMPARE_WITH_TIMEOUT(m_counter->open(), 64, kLong);
        clock.start();
        // ip netns exec hands itself over to the job: the process is the job.
        ::kill(pid_t(process.processId()), signal);
        signalledAt = clock.elapsed();
    });
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::CrashExit);
    QVERIFY2(clock.elapsed() - signalledAt < 500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(events(run.lines, QStringLiteral("done")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_counter->open(), 0, 2000); // the kernel closed them with the process
}

void ScanTest::refusesBadRangesWithoutSending_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("too large") << QStringList { "--scan", "10.66.4.0/21" }
                               << "10.66.4.0/21 holds 2,046 addresses; at most 1,024 can be searched at once.";
    QTest::newRow("IPv6") << QStringList { "--scan", "fd00::/120" }
                          << "Only IPv4 ranges can be searched; \"fd00::/120\" is IPv6.";
    QTest::newRow("empty") << QStringList { "--scan", "" }
                           << "Enter an address range to search, like 10.8.0.0/24 or 10.8.0.1–10.8.0.254.";
    QTest::newRow("public without confirmation") << QStringList { "--scan",
        "198.51.100.0/29" } << "198.51.100.0/29 is not a private network range; search it only if it is the radios' network.";
    QTest::newRow("confirmation of a too large range") << QStringList { "--scan", "198.51.96.0/21",
        "--allow-public" } << "198.51.96.0/21 holds 2,046 addresses; at most 1,024 can be searched at once.";
}

void ScanTest::refusesBadRangesWithoutSending()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const int acceptedBefore = m_counter->accepted();
    const Scan run = scan(args);
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromUtf8(run.output), message + u'\n');
    QVERIFY2(run.elapsedMs < 1000, qPrintable(QString::number(run.elapsedMs)));
    QCOMPARE(m_counter->accepted(), acceptedBefore);
    // Anything sent before would arrive ahead of this one address's connection, on the same route.
    QVERIFY(scan({ "--scan", "10.66.4.1/32" }).finished);
    QCOMPARE(m_counter->accepted(), acceptedBefore + 1);
}

void ScanTest::searchesAConfirmedPublicRange()
{
    const int acceptedBefore = m_counter->accepted();
    const Scan run = scan({ "--scan", "198.51.100.0/29", "--allow-public" });
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(m_counter->accepted(), acceptedBefore + 6);
    QCOMPARE(run.lines.last().value(QStringLiteral("tried")).toInt(), 6);
}

QTEST_GUILESS_MAIN(ScanTest)
#include "test_agent_scan.moc"
