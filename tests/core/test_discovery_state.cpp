// The sentence and the dot of each radio's discovery, from a status file written by the
// service's own writer, so that the window reads exactly what the service publishes.
#include "core/DiscoveryCheck.h"
#include "core/DiscoveryState.h"
#include "daemon/relay/StatePublisher.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using discovery::Discovery;
using discovery::Dot;

namespace {

const QDateTime now(QDate(2026, 12, 18), QTime(14, 10), Qt::UTC);
const platform::FileStamp taken { now.addSecs(-3600), 321 };

platform::JsonObject entry(bool enabled)
{
    return { { QStringLiteral("ipAddress"), QStringLiteral("10.8.0.5") },
        { QStringLiteral("serialNumber"), QStringLiteral("1234-5678-9012-3456") }, { QStringLiteral("enabled"), enabled } };
}

relay::RadioReport radio(const QString &state)
{
    relay::RadioReport report;
    report.ipAddress = QStringLiteral("10.8.0.5");
    report.serialNumber = QStringLiteral("1234-5678-9012-3456");
    report.name = QStringLiteral("Shack");
    report.state = state;
    report.since = QDateTime(QDate(2026, 12, 18), QTime(14, 2, 31), Qt::UTC);
    return report;
}

relay::RadioReport announced(const QStringList &interfaces)
{
    relay::RadioReport report = radio(QStringLiteral("announced"));
    for (const QString &interface : interfaces)
        report.broadcastTo.append({ interface, QStringLiteral("192.168.1.255") });
    report.packetsSent = 12;
    report.lastPacket = now.addSecs(-1);
    return report;
}

relay::RadioReport unreachable(const QString &error, const QDateTime &nextTry)
{
    relay::RadioReport report = radio(QStringLiteral("unreachable"));
    report.lastError = error;
    report.nextTry = nextTry;
    return report;
}

QByteArray statusFile(const QList<relay::RadioReport> &radios, int intervalMs = 3000)
{
    return relay::statusDocument(
        relay::ServiceReport { now.addSecs(-7200), intervalMs, relay::ConfigurationReport { now.addSecs(-3600), taken } },
        radios);
}

} // namespace

class DiscoveryStateTest : public QObject {
    Q_OBJECT
private slots:
    void sentence_data();
    void sentence();
    void staleConfiguration_data();
    void staleConfiguration();
    void unreadableStatusFiles_data();
    void unreadableStatusFiles();
    void checkLinesPerRadio_data();
    void checkLinesPerRadio();
};

void DiscoveryStateTest::sentence_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Dot>("dot");

    const QString waiting = QStringLiteral("Waiting for the service to take up the latest configuration");
    QTest::newRow("announced") << statusFile({ announced({ "eth0" }) }) << true << true
                               << "Announced on eth0 every 3 s since 14:02" << Dot::Green;
    QTest::newRow("announced on two interfaces, each once")
        << statusFile({ announced({ "eth0", "eth0", "wlan0" }) }, 1500) << true << true
        << "Announced on eth0, wlan0 every 1.5 s since 14:02" << Dot::Green;
    relay::RadioReport earlier = announced({ "eth0" });
    earlier.since = earlier.since.addDays(-1);
    QTest::newRow("announced since yesterday")
        << statusFile({ earlier }) << true << true << "Announced on eth0 every 3 s since 2026-12-17 14:02" << Dot::Green;
    relay::RadioReport used = announced({ "eth0" });
    used.guiClients = { { QStringLiteral("SmartSDR"), QStringLiteral("Shack PC") } };
    QTest::newRow("in use") << statusFile({ used }) << true << true << "In use by SmartSDR on Shack PC" << Dot::Green;
    used.guiClients.append({ QStringLiteral("SmartSDR-iOS"), QString() });
    QTest::newRow("in use twice, a station unnamed")
        << statusFile({ used }) << true << true << "In use by SmartSDR on Shack PC, SmartSDR-iOS" << Dot::Green;

    QTest::newRow("unreachable, with its retry")
        << statusFile({ unreachable(QStringLiteral("Connection refused"), now.addMSecs(7200)) }) << true << true
        << "Not announced: the radio does not answer (Connection refused). Next try in 8 s." << Dot::Red;
    QTest::newRow("unreachable, its retry due")
        << statusFile({ unreachable(QStringLiteral("the radio did not answer"), now.addSecs(-1)) }) << true << true
        << "Not announced: the radio does not answer (the radio did not answer). Trying again now." << Dot::Red;
    QTest::newRow("unreachable, never tried")
        << statusFile({ unreachable(QStringLiteral("\"10.8.0\" is not an IPv4 address"), QDateTime()) }) << true << true
        << "Not announced: \"10.8.0\" is not an IPv4 address." << Dot::Red;
    relay::RadioReport unsent = radio(QStringLiteral("not announced"));
    unsent.lastError = QStringLiteral("no network to broadcast on");
    QTest::newRow("answers, but nothing goes out")
        << statusFile({ unsent }) << true << true << "Not announced: no network to broadcast on." << Dot::Red;

    QTest::newRow("disabled") << statusFile({ radio(QStringLiteral("disabled")) }) << false << true << "Not included in discovery"
                              << Dot::Grey;
    QTest::newRow("disabled, the service stopped") << QByteArray() << false << false << "Not included in discovery" << Dot::Grey;
    QTest::newRow("service stopped, its last file announced")
        << statusFile({ announced({ "eth0" }) }) << true << false << "The service is not running" << Dot::Grey;
    QTest::newRow("just included: the service still has it disabled")
        << statusFile({ radio(QStringLiteral("disabled")) }) << true << true << waiting << Dot::Grey;
    QTest::newRow("not in the service's list") << statusFile({}) << true << true << waiting << Dot::Grey;
    // Several radios behind one address (a port forward each): the one with the entry's serial
    // number, and without it the first.
    relay::RadioReport other = unreachable(QStringLiteral("Connection refused"), QDateTime());
    other.serialNumber = QStringLiteral("9999-0000-1111-2222");
    relay::RadioReport elsewhere = announced({ "eth0" });
    elsewhere.ipAddress = QStringLiteral("10.8.0.6");
    QTest::newRow("one address, two radios: its serial number") << statusFile({ other, announced({ "eth0" }) }) << true << true
                                                                << "Announced on eth0 every 3 s since 14:02" << Dot::Green;
    relay::RadioReport third = other;
    third.serialNumber = QStringLiteral("8888-0000-1111-2222");
    third.lastError = QStringLiteral("Host unreachable");
    QTest::newRow("one address, neither its serial number: the first")
        << statusFile({ elsewhere, other, third }) << true << true << "Not announced: Connection refused." << Dot::Red;
    QTest::newRow("another address only") << statusFile({ elsewhere }) << true << true << waiting << Dot::Grey;
    QTest::newRow("no status file yet") << QByteArray() << true << true << waiting << Dot::Grey;
}

void DiscoveryStateTest::sentence()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, enabled);
    QFETCH(bool, running);
    QFETCH(QString, text);
    QFETCH(Dot, dot);
    const auto parsed = status.isEmpty() ? std::nullopt : discovery::parseStatusFile(status);
    QCOMPARE(status.isEmpty(), !parsed);
    QCOMPARE(discovery::discoveryOf(parsed, entry(enabled), taken, running, now), (Discovery { text, dot }));
}

// The configuration file against the one the service says it took up.
void DiscoveryStateTest::staleConfiguration_data()
{
    QTest::addColumn<qint64>("modifiedAgoMs");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("waiting");
    QTest::newRow("the file taken up") << qint64(3600 * 1000) << qint64(321) << false;
    QTest::newRow("changed 10 s ago") << qint64(10000) << qint64(321) << true;
    QTest::newRow("another size, same time") << qint64(3600 * 1000) << qint64(322) << true;
    QTest::newRow("changed 2 s ago: its take-up is under way") << qint64(2000) << qint64(400) << false;
}

void DiscoveryStateTest::staleConfiguration()
{
    QFETCH(qint64, modifiedAgoMs);
    QFETCH(qint64, size);
    QFETCH(bool, waiting);
    const platform::FileStamp file { now.addMSecs(-modifiedAgoMs), size };
    const Discovery shown
        = discovery::discoveryOf(discovery::parseStatusFile(statusFile({ announced({ "eth0" }) })), entry(true), file, true, now);
    QCOMPARE(shown.text,
        waiting ? QStringLiteral("Waiting for the service to take up the latest configuration")
                : QStringLiteral("Announced on eth0 every 3 s since 14:02"));
}

void DiscoveryStateTest::unreadableStatusFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another layout") << "version 1";
    QTest::newRow("not JSON") << "garbage";
    QTest::newRow("larger than the bound") << "large";
    QTest::newRow("a FIFO: nothing blocks") << "fifo";
    QTest::newRow("missing") << "missing";
}

void DiscoveryStateTest::unreadableStatusFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("service-status.json"));
    QFile file(path);
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind != u"missing") {
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == u"version 1")
            file.write(R"({"radios": [{"ipAddress": "10.8.0.5", "state": "announced"}]})");
        else if (kind == u"garbage")
            file.write("{\"version\": 2, \"radios\": [");
        else
            QVERIFY(file.resize(discovery::maxStatusBytes + 1));
        file.close();
    }
    QVERIFY(!discovery::readStatusFile(path));
    // The same file written well is read.
    QFile::remove(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(statusFile({ announced({ "eth0" }) }));
    file.close();
    QCOMPARE(discovery::readStatusFile(path).value_or(discovery::StatusFile {}).radios.size(), 1);
}

// The listen job's lines as the check shows them: one per configured radio, nothing else.
void DiscoveryStateTest::checkLinesPerRadio_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("lines");
    const QByteArray heard = R"({"announcement":{"ip":"10.8.0.5"},"event":"heard","from":"192.168.1.20"})";
    const QByteArray shack = R"({"enabled":true,"event":"radio","ipAddress":"10.8.0.5","name":"Shack",)"
                             R"("text":"heard from 192.168.1.20, reachable at 10.8.0.5:4992","verdict":"reachable"})";
    const QByteArray listening = R"({"event":"listening","milliseconds":6000,"port":4992,"radios":1})";
    const QByteArray done = R"({"event":"done","heard":1})";
    QTest::newRow("a radio heard and reachable, among other lines")
        << QByteArrayList { listening, heard, shack, done, QByteArray() }.join('\n')
        << QStringList { "Shack: heard from 192.168.1.20, reachable at 10.8.0.5:4992" };
    QTest::newRow("left out: not the job's guess at why it was not heard")
        << QByteArray(R"({"enabled":false,"event":"radio","ipAddress":"10.8.0.6","name":"Spare","text":"not heard on )"
                      R"(this computer: is the service running, or is a firewall blocking UDP port 4992?"})")
        << QStringList { "Spare: not included in discovery" };
    QTest::newRow("no name: its address") << QByteArray(
        R"({"enabled":true,"event":"radio","ipAddress":"10.8.0.7","text":"heard"})")
                                          << QStringList { "10.8.0.7: heard" };
    QTest::newRow("a line cut short and a line of markup are no radios")
        << QByteArrayList { R"({"enabled":true,"event":"radio","name":"Sh)", "<b>radio</b>" }.join('\n') << QStringList();
}

void DiscoveryStateTest::checkLinesPerRadio()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, lines);
    QCOMPARE(discovery::checkLines(output), lines);
}

QTEST_APPLESS_MAIN(DiscoveryStateTest)
#include "test_discovery_state.moc"
