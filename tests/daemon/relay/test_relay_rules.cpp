#include "daemon/relay/ApiConversation.h"
#include "daemon/relay/Backoff.h"
#include "daemon/relay/BroadcastTargets.h"
#include "daemon/relay/ConfigWatcher.h"
#include "daemon/relay/DiscoveryPacket.h"
#include "daemon/relay/InterfaceMonitor.h"
#include "daemon/relay/RelayConfig.h"
#include "daemon/relay/TimerQueue.h"

#include <QJsonDocument>
#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>

using namespace relay;
using namespace std::chrono_literals;

namespace {

quint32 word(const QByteArray &packet, int index)
{
    return qFromBigEndian<quint32>(packet.constData() + 4 * index);
}

InterfaceView interface(const QString &name, const QString &ip, const QString &broadcast)
{
    InterfaceView view;
    view.name = name;
    view.up = view.running = view.canBroadcast = true;
    view.addresses.append({ QHostAddress(ip), broadcast.isEmpty() ? QHostAddress() : QHostAddress(broadcast) });
    return view;
}

} // namespace

class RelayRulesTest : public QObject {
    Q_OBJECT

private slots:
    void packetLayout_data();
    void packetLayout();
    void payloadValues_data();
    void payloadValues();
    void payloadLeavesOutOptionalFieldsFirst_data();
    void payloadLeavesOutOptionalFieldsFirst();
    void broadcastTargetsOnlyOnBroadcastLinks_data();
    void broadcastTargetsOnlyOnBroadcastLinks();
    void targetsListedAgainOnlyWhenToldAndKeptWhenListingFails();
    void backoffGrowsToThirtySecondsAndResets();
    void queuedTimersFireInOrderOnceEach();
    void interval_data();
    void interval();
    void unusableConfigurations_data();
    void unusableConfigurations();
    void conversationAsksSubscribesAndFollowsClients();
    void announcementFollowsWhatClientsRead_data();
    void announcementFollowsWhatClientsRead();
    void conversationFailures_data();
    void conversationFailures();
    void watcherMakesAPrivateFolder();
};

void RelayRulesTest::packetLayout_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<unsigned>("count");
    QTest::addColumn<int>("padding");
    QTest::addColumn<unsigned>("countField");
    QTest::newRow("empty") << QByteArray() << 0u << 0 << 0u;
    QTest::newRow("one byte short of a word") << QByteArray("abc") << 1u << 1 << 1u;
    QTest::newRow("whole word") << QByteArray("abcd") << 15u << 0 << 15u;
    QTest::newRow("one over") << QByteArray("abcde") << 16u << 3 << 0u;
    QTest::newRow("count wraps") << QByteArray("ab") << 35u << 2 << 3u;
}

void RelayRulesTest::packetLayout()
{
    QFETCH(QByteArray, payload);
    QFETCH(unsigned, count);
    QFETCH(int, padding);
    QFETCH(unsigned, countField);
    const QByteArray packet = encodeDiscoveryPacket(payload, count);
    QByteArray reused = encodeDiscoveryPacket(payload, 9);
    setPacketCount(reused, count);
    QCOMPARE(reused, packet); // one encoding serves every send
    QCOMPARE(packet.size(), 28 + payload.size() + padding);
    const quint32 words = static_cast<quint32>(packet.size() / 4);
    QCOMPARE(word(packet, 0), 0x38D00000u | countField << 16 | words);
    QCOMPARE(word(packet, 1), 0x00000800u);
    QCOMPARE(word(packet, 2), 0x001C2Du);
    QCOMPARE(word(packet, 3), 0x534CFFFFu);
    QCOMPARE(word(packet, 4), 0u); // the integer timestamp, as the published form has it
    QCOMPARE(word(packet, 5), 0u);
    QCOMPARE(word(packet, 6), 0u);
    QCOMPARE(packet.mid(28, payload.size()), payload);
    QCOMPARE(packet.mid(28 + payload.size()), QByteArray(padding, '\0'));
}

void RelayRulesTest::payloadValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("safe");
    QTest::newRow("blanks") << QStringLiteral("Shack Radio 2") << QByteArray("Shack_Radio_2");
    QTest::newRow("forged key") << QStringLiteral("x ip=10.0.0.9") << QByteArray("x_ip10.0.0.9");
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x7f"
                                                          "d")
                                        << QByteArray("abcd");
    QTest::newRow("zero byte") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << QByteArray("ab");
    QTest::newRow("outside ASCII") << QStringLiteral("Funkgerät ●") << QByteArray("Funkgert_");
    QTest::newRow("lists keep their commas") << QStringLiteral("10.0.0.1,10.0.0.2") << QByteArray("10.0.0.1,10.0.0.2");
}

void RelayRulesTest::payloadValues()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, safe);
    QCOMPARE(payloadValue(value), safe);
    QCOMPARE(encodePayload({ { "nickname", value }, { "port", QStringLiteral("4992") } }), "nickname=" + safe + " port=4992");
}

void RelayRulesTest::payloadLeavesOutOptionalFieldsFirst_data()
{
    QTest::addColumn<qsizetype>("maxBytes");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("all fits") << qsizetype(51) << QByteArray("serial=S ips=1,2 version=V stations=a,b handles=x,y");
    QTest::newRow("one byte short: the highest rank goes")
        << qsizetype(50) << QByteArray("serial=S version=V stations=a,b handles=x,y");
    QTest::newRow("lists that line up go together") << qsizetype(42) << QByteArray("serial=S version=V");
    QTest::newRow("never the fields a client needs") << qsizetype(5) << QByteArray("serial=S version=V");
}

void RelayRulesTest::payloadLeavesOutOptionalFieldsFirst()
{
    QFETCH(qsizetype, maxBytes);
    QFETCH(QByteArray, payload);
    const QList<PayloadField> fields {
        { "serial", QStringLiteral("S") },
        { "ips", QStringLiteral("1,2"), 2 },
        { "version", QStringLiteral("V") },
        { "stations", QStringLiteral("a,b"), 1 },
        { "handles", QStringLiteral("x,y"), 1 },
    };
    QCOMPARE(encodePayload(fields, maxBytes), payload);
}

void RelayRulesTest::broadcastTargetsOnlyOnBroadcastLinks_data()
{
    QTest::addColumn<QList<InterfaceView>>("interfaces");
    QTest::addColumn<QStringList>("targets");

    const InterfaceView lan = interface("eth0", "192.168.1.20", "192.168.1.255");
    InterfaceView vpn = interface("utun3", "10.8.0.2", "10.8.0.255");
    vpn.canBroadcast = false;
    vpn.pointToPoint = true;
    InterfaceView p2pClaimingBroadcast = vpn;
    p2pClaimingBroadcast.canBroadcast = true;
    InterfaceView down = interface("eth1", "192.168.2.20", "192.168.2.255");
    down.up = false;
    InterfaceView noCarrier = interface("eth2", "192.168.3.20", "192.168.3.255");
    noCarrier.running = false;
    InterfaceView loopback = interface("lo", "127.0.0.1", "127.255.255.255");
    loopback.loopback = true;
    InterfaceView twoAddresses = lan;
    twoAddresses.addresses.append({ QHostAddress("172.16.5.1"), QHostAddress("172.16.5.255") });
    twoAddresses.addresses.append({ QHostAddress("fe80::1"), QHostAddress() });
    const InterfaceView limited = interface("wlan0", "10.1.1.1", "255.255.255.255");
    const InterfaceView hostRoute = interface("veth0", "10.77.2.1", "10.77.2.1");
    const InterfaceView peerAddress = interface("veth1", "10.77.2.1", "");

    QTest::newRow("one LAN") << QList { lan } << QStringList { "192.168.1.255" };
    QTest::newRow("VPN point-to-point skipped") << QList { vpn, lan } << QStringList { "192.168.1.255" };
    QTest::newRow("point-to-point even if it claims broadcast") << QList { p2pClaimingBroadcast } << QStringList {};
    QTest::newRow("down and no carrier") << QList { down, noCarrier } << QStringList {};
    QTest::newRow("loopback") << QList { loopback } << QStringList {};
    QTest::newRow("every IPv4 address, no IPv6") << QList { twoAddresses } << QStringList { "192.168.1.255", "172.16.5.255" };
    QTest::newRow("never the limited broadcast") << QList { limited } << QStringList {};
    QTest::newRow("no broadcast address") << QList { hostRoute, peerAddress } << QStringList {};
    QTest::newRow("same subnet twice, sent once") << QList { lan, lan } << QStringList { "192.168.1.255" };
}

void RelayRulesTest::broadcastTargetsOnlyOnBroadcastLinks()
{
    QFETCH(QList<InterfaceView>, interfaces);
    QFETCH(QStringList, targets);
    QStringList got;
    for (const QHostAddress &address : broadcastTargets(interfaces))
        got << address.toString();
    QCOMPARE(got, targets);
}

// Each round asks for the targets; the interfaces are listed only after a change was
// told, and a listing that fails (no file descriptor left) keeps the last good ones.
void RelayRulesTest::targetsListedAgainOnlyWhenToldAndKeptWhenListingFails()
{
    int listings = 0;
    std::optional<QList<InterfaceView>> next = QList<InterfaceView> { interface("lan", "10.0.1.5", "10.0.1.255") };
    BroadcastTargetCache cache([&] {
        ++listings;
        return next;
    });
    const QList<QHostAddress> first { QHostAddress("10.0.1.255") };
    QCOMPARE(cache.targets(), first);
    next = QList<InterfaceView> { interface("lan", "10.0.2.5", "10.0.2.255") };
    QCOMPARE(cache.targets(), first);
    QCOMPARE(listings, 1);

    next.reset();
    cache.invalidate();
    QCOMPARE(cache.targets(), first);
    QCOMPARE(cache.targets(), first);
    QCOMPARE(listings, 3); // a failed listing is tried again on the next round

    next = QList<InterfaceView> { interface("lan", "10.0.2.5", "10.0.2.255") };
    QCOMPARE(cache.targets(), QList<QHostAddress> { QHostAddress("10.0.2.255") });
    next = QList<InterfaceView> {};
    cache.invalidate();
    QVERIFY(cache.targets().isEmpty()); // no interface at all is a good listing, unlike a failed one
    QCOMPARE(listings, 5);

    cache.setMaxAge(0ms); // where no change is ever told, the list grows old instead
    cache.targets();
    QCOMPARE(listings, 6);
}

// The radios' retries and deadlines share one system timer.
void RelayRulesTest::queuedTimersFireInOrderOnceEach()
{
    TimerQueue queue;
    QStringList fired;
    QueuedTimer late(queue, [&] { fired << "late"; });
    QueuedTimer early(queue, [&] { fired << "early"; });
    QueuedTimer stopped(queue, [&] { fired << "stopped"; });
    QueuedTimer restarted(queue, [&] { fired << "restarted"; });
    QueuedTimer chained(queue, [&] {
        fired << "chained";
        late.start(0ms); // from inside an action: moved forward, fired once
    });
    late.start(400ms);
    early.start(10ms);
    stopped.start(20ms);
    restarted.start(5ms);
    chained.start(60ms);
    stopped.stop();
    restarted.start(40ms);
    QVERIFY(stopped.isActive() == false && late.isActive());
    {
        QueuedTimer gone(queue, [&] { fired << "gone"; });
        gone.start(30ms);
    }
    QTRY_COMPARE(fired, (QStringList { "early", "restarted", "chained", "late" }));
    QVERIFY(!late.isActive());
    // Past the first time set for "late": nothing more comes before this one.
    QueuedTimer after(queue, [&] { fired << "after"; });
    after.start(450ms);
    QTRY_COMPARE(fired, (QStringList { "early", "restarted", "chained", "late", "after" }));
}

void RelayRulesTest::backoffGrowsToThirtySecondsAndResets()
{
    Backoff backoff;
    QList<long long> seconds;
    for (int i = 0; i < 8; ++i)
        seconds << std::chrono::duration_cast<std::chrono::seconds>(backoff.next()).count();
    QCOMPARE(seconds, (QList<long long> { 1, 2, 4, 8, 16, 30, 30, 30 }));
    backoff.reset();
    QCOMPARE(backoff.next(), 1000ms);
}

void RelayRulesTest::interval_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<int>("ms");
    QTest::newRow("given") << QByteArray("1500") << 1500;
    QTest::newRow("shortest") << QByteArray("500") << 500;
    QTest::newRow("longest") << QByteArray("10000") << 10000;
    QTest::newRow("too short") << QByteArray("1") << 500;
    QTest::newRow("just too short") << QByteArray("499") << 500;
    QTest::newRow("just too long") << QByteArray("10001") << 10000;
    QTest::newRow("days") << QByteArray("1000000000") << 10000;
    QTest::newRow("beyond an int") << QByteArray("9223372036854775807") << 10000;
    QTest::newRow("absent") << QByteArray() << 3000;
    QTest::newRow("zero") << QByteArray("0") << 3000;
    QTest::newRow("negative") << QByteArray("-5") << 3000;
    QTest::newRow("fraction") << QByteArray("250.5") << 3000;
    QTest::newRow("text") << QByteArray("\"1500\"") << 3000;
    QTest::newRow("too large") << QByteArray("1e12") << 3000;
    QTest::newRow("exponent form") << QByteArray("2e3") << 3000;
    QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551616") << 3000;
}

void RelayRulesTest::interval()
{
    QFETCH(QByteArray, member);
    QFETCH(int, ms);
    const QByteArray text
        = member.isEmpty() ? QByteArray("{\"radios\": []}") : "{\"broadcastIntervalMs\": " + member + ", \"radios\": []}";
    const auto config = readRelayConfig(text);
    QVERIFY(std::holds_alternative<RelayConfig>(config));
    QCOMPARE(std::get<RelayConfig>(config).broadcastIntervalMs, ms);
    // Only a written value that was brought into range is kept, for the log.
    const bool clamped = !member.isEmpty() && member.toLongLong() > 0 && member.toLongLong() != ms;
    QCOMPARE(
        std::get<RelayConfig>(config).writtenIntervalMs, clamped ? std::optional<qint64>(member.toLongLong()) : std::nullopt);
}

void RelayRulesTest::unusableConfigurations_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("not JSON") << QByteArray("{\"radios\": [");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("no radios") << QByteArray("{}");
    QTest::newRow("radios not a list") << QByteArray("{\"radios\": {}}");
    QTest::newRow("an entry that is not an object") << QByteArray("{\"radios\": [{\"ipAddress\": \"10.0.0.1\"}, 7]}");
}

void RelayRulesTest::unusableConfigurations()
{
    QFETCH(QByteArray, text);
    QVERIFY(std::holds_alternative<QString>(readRelayConfig(text)));
}

void RelayRulesTest::conversationAsksSubscribesAndFollowsClients()
{
    ApiConversation conversation;
    QVERIFY(conversation.feed("V1.4.0.0").isEmpty());
    QCOMPARE(conversation.feed("H1234ABCD"),
        QByteArray("C1|info\nC2|version\nC3|sub radio all\nC4|sub client all\nC5|keepalive enable\n"));
    QVERIFY(conversation.feed("H1234ABCD").isEmpty()); // asked once only
    conversation.feed("S1234ABCD|radio slices=3 panadapters=2");
    conversation.feed("R1|0|model=\"FLEX-6400\",chassis_serial=\"0621-1104-6400-1234\",name=\"Roof\",callsign=\"DL0XYZ\","
                      "software_ver=3.1.8.1,max_licensed_version=\"v3\"");
    QVERIFY(!conversation.ready());
    conversation.feed("R2|0|SmartSDR-MB=3.3.32.8203#PSoC-MBTRX=3.0.19");
    QVERIFY(conversation.ready());
    QVERIFY(conversation.takeChanged());

    QVERIFY(conversation
                .feed("S1234ABCD|client 0x5A5A0001 connected local_ptt=0 client_id=AB-CD program=SmartSDR-Win "
                      "station=Shack\x7fPC host=Shack\x7fPC ip=192.168.1.5")
                .isEmpty());
    conversation.feed("S1234ABCD|client 0x5A5A0002 connected"); // a non-GUI client: not listed
    conversation.feed("S1234ABCD|client 0x5A5A0003 connected client_id=EF program=Maestro station=Lap host=lap ip=192.168.1.6");
    QVERIFY(conversation.takeChanged());
    conversation.feed("S1234ABCD|client 0x5A5A0001 disconnected forced=0");
    conversation.feed("R6|0|");

    QHash<QByteArray, QString> fields;
    QByteArrayList keys;
    for (const PayloadField &field : announcementFields(conversation.live(), QStringLiteral("10.8.0.20"), 4992)) {
        keys << field.key;
        fields.insert(field.key, field.value);
    }
    QCOMPARE(keys.mid(0, 9),
        (QByteArrayList {
            "discovery_protocol_version", "model", "serial", "version", "nickname", "callsign", "ip", "port", "status" }));
    QCOMPARE(fields.value("serial"), QStringLiteral("0621-1104-6400-1234"));
    QCOMPARE(fields.value("version"), QStringLiteral("3.3.32.8203")); // the version answer wins over info
    QCOMPARE(fields.value("ip"), QStringLiteral("10.8.0.20"));
    QCOMPARE(fields.value("status"), QStringLiteral("Available")); // one of possibly many GUI clients
    QCOMPARE(fields.value("inuse_ip"), QString());
    QCOMPARE(fields.value("gui_client_ips"), QStringLiteral("192.168.1.6"));
    QCOMPARE(fields.value("gui_client_programs"), QStringLiteral("Maestro"));
    QCOMPARE(fields.value("gui_client_handles"), QStringLiteral("0x5A5A0003"));
    QCOMPARE(fields.value("available_slices"), QStringLiteral("3"));
    for (const char *unsourced : { "max_licensed_version", "radio_license_id", "available_clients" })
        QVERIFY2(!fields.contains(unsourced), unsourced); // never made up

    QCOMPARE(conversation.ping(), QByteArray("C6|ping\n")); // after the greeting's five commands
    QCOMPARE(conversation.ping(), QByteArray("C6|ping\n")); // made once, sent every time
}

// What client programs rely on when they read an announcement, checked for every case:
// every word is one key=value; the versions have four numbers; the fields a client
// needs come first; programs, stations and handles line up; the datagram fits 1,400
// bytes. Each case adds the status its counts call for and the stations it lists.
void RelayRulesTest::announcementFollowsWhatClientsRead_data()
{
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("inuseIp");
    QTest::addColumn<QByteArray>("stations");

    const auto client = [](int n, const QByteArray &station) {
        return "S1234ABCD|client 0x5A5A000" + QByteArray::number(n) + " connected client_id=ID" + QByteArray::number(n)
            + " program=SmartSDR-Win station=" + station + " ip=192.168.1." + QByteArray::number(n);
    };
    QTest::newRow("no client") << QByteArray("3.3.32.8203") << QByteArrayList {} << "Available"
                               << "" << QByteArray();
    QTest::newRow("one client, a free slot")
        << QByteArray("3.3.32.8203")
        << QByteArrayList { "S1234ABCD|radio licensed_clients=2 available_clients=1", client(1, "Desk") } << "Available"
        << "" << QByteArray("Desk");
    QTest::newRow("full radio") << QByteArray("3.3.32.8203")
                                << QByteArrayList { "S1234ABCD|radio licensed_clients=2 available_clients=0", client(1, "Desk"),
                                       client(2, "Lap") }
                                << "In_Use"
                                << "192.168.1.1" << QByteArray("Desk,Lap");
    QTest::newRow("licensed count reached, no available count")
        << QByteArray("3.3.32.8203") << QByteArrayList { "S1234ABCD|radio licensed_clients=1", client(1, "Desk") } << "In_Use"
        << "192.168.1.1" << QByteArray("Desk");
    QTest::newRow("firmware before 3.0 serves one GUI client")
        << QByteArray("2.4.9.44") << QByteArrayList { client(1, "Desk") } << "In_Use"
        << "192.168.1.1" << QByteArray("Desk");
    QTest::newRow("firmware 3 without counts: one of possibly many")
        << QByteArray("3.3.32.8203") << QByteArrayList { client(1, "Desk"), client(2, "Lap") } << "Available"
        << "" << QByteArray("Desk,Lap");
    QTest::newRow("blanks and commas in station names")
        << QByteArray("3.3.32.8203") << QByteArrayList { client(1, "Shack\x7fPC"), client(2, "Lap,Top") } << "Available"
        << "" << QByteArray("Shack\x7fPC,Lap\x7fTop");
    QByteArrayList crowd { "S1234ABCD|radio licensed_clients=99 available_clients=1" };
    QByteArrayList followed;
    for (int n = 0; n < 9; ++n) { // one more than are followed, each with a long station name
        crowd << client(n, QByteArray(200, char('a' + n)));
        if (n < 8)
            followed << QByteArray(64, char('a' + n));
    }
    QTest::newRow("more clients than are followed, and long names") << QByteArray("3.3.32.8203") << crowd << "Available"
                                                                    << "" << followed.join(',');
}

void RelayRulesTest::announcementFollowsWhatClientsRead()
{
    QFETCH(QByteArray, firmware);
    QFETCH(QByteArrayList, lines);
    QFETCH(QString, status);
    QFETCH(QString, inuseIp);
    QFETCH(QByteArray, stations);
    ApiConversation conversation;
    for (const QByteArray &line : QByteArrayList { "V1.4.0.0", "H1234ABCD",
             "R1|0|model=\"FLEX-6600\",chassis_serial=\"0621\",name=\"Roof Top\",callsign=\"DL0XYZ\"",
             "R2|0|SmartSDR-MB=" + firmware + "#PSoC-MBTRX=3.0.19" })
        conversation.feed(line);
    QVERIFY(conversation.ready());
    for (const QByteArray &line : lines)
        conversation.feed(line);

    const QByteArray payload = encodePayload(announcementFields(conversation.live(), QStringLiteral("10.8.0.20"), 4992));
    QVERIFY2(encodeDiscoveryPacket(payload, 0).size() <= 1400, qPrintable(QString::number(payload.size())));
    QHash<QByteArray, QByteArray> values;
    QByteArrayList keys;
    for (const QByteArray &word : payload.split(' ')) {
        QCOMPARE(word.count('='), 1);
        const QByteArray key = word.left(word.indexOf('='));
        QVERIFY2(!key.isEmpty() && !values.contains(key), word.constData());
        keys << key;
        values.insert(key, word.mid(key.size() + 1));
    }
    QCOMPARE(keys.mid(0, 9),
        (QByteArrayList {
            "discovery_protocol_version", "model", "serial", "version", "nickname", "callsign", "ip", "port", "status" }));
    for (const QByteArray &key : { QByteArray("version"), QByteArray("discovery_protocol_version") }) {
        const QByteArrayList parts = values.value(key).split('.');
        QCOMPARE(parts.size(), 4);
        for (const QByteArray &part : parts) {
            bool number = false;
            part.toUInt(&number);
            QVERIFY2(number, values.value(key).constData());
        }
    }
    QCOMPARE(values.value("nickname"), QByteArray("Roof_Top")); // the discovery rule for the name
    QCOMPARE(values.value("status"), status.toLatin1());
    QCOMPARE(values.value("inuse_ip"), inuseIp.toLatin1());
    // Left out together, or all of the same length.
    const QList<QByteArray> lists { "gui_client_programs", "gui_client_stations", "gui_client_handles" };
    QSet<qsizetype> lengths;
    for (const QByteArray &list : lists) {
        QCOMPARE(values.contains(list), values.contains(lists.first()));
        lengths.insert(values.value(list).isEmpty() ? 0 : values.value(list).count(',') + 1);
    }
    QCOMPARE(lengths.size(), 1);
    QCOMPARE(values.value("gui_client_stations"), stations);
}

void RelayRulesTest::conversationFailures_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("why");
    QTest::newRow("not a radio") << QByteArrayList { "SSH-2.0-OpenSSH" } << true << false << "radio protocol";
    QTest::newRow("info refused") << QByteArrayList { "V1.4", "H1", "R1|50000016|no" } << true << false << "refused";
    QTest::newRow("no serial") << QByteArrayList { "V1.4", "H1", "R1|0|model=\"X\"" } << true << false << "serial number";
    QTest::newRow("version unknown to an older radio")
        << QByteArrayList { "V1.4", "H1", "R2|50000015|unknown", "R1|0|chassis_serial=9,software_ver=2.4.9.44" } << false << true
        << "";
    QTest::newRow("someone else's answer") << QByteArrayList { "V1.4", "H1", "R99|0|x",
        "R1|0|chassis_serial=9,software_ver=2.4.9.44" }
                                           << false << false << "";
    QTest::newRow("version of three parts") << QByteArrayList { "V1.4", "H1", "R1|0|chassis_serial=9,software_ver=3.3.32",
        "R2|0|SmartSDR-MB=3.3.32" } << true << false
                                            << "version \"3.3.32\", not four numbers";
    QTest::newRow("version answer before the info, then a ping's reply")
        << QByteArrayList { "V1.4", "H1", "R2|0|SmartSDR-MB=3.3.32", "R1|0|chassis_serial=9,software_ver=3.3.32", "R6|0|" }
        << true << false << "version \"3.3.32\", not four numbers";
    QTest::newRow("no version anywhere") << QByteArrayList { "V1.4", "H1", "R1|0|chassis_serial=9", "R2|50000015|unknown" }
                                         << true << false << "not four numbers";
    QTest::newRow("an odd version answer, a whole one in info")
        << QByteArrayList { "V1.4", "H1", "R1|0|chassis_serial=9,software_ver=3.3.32.8203", "R2|0|SmartSDR-MB=3.3.32-beta" }
        << false << true << "";
}

void RelayRulesTest::conversationFailures()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, fails);
    QFETCH(bool, ready);
    QFETCH(QString, why);
    ApiConversation conversation;
    for (const QByteArray &line : lines)
        conversation.feed(line);
    QCOMPARE(conversation.failure().has_value(), fails);
    QCOMPARE(conversation.ready(), ready);
    if (fails)
        QVERIFY2(conversation.failure()->contains(why), qPrintable(*conversation.failure()));
}

// The service may start before anything made the configuration folder; the folder it
// makes must be the user's alone, as the import job makes it, whatever the umask.
void RelayRulesTest::watcherMakesAPrivateFolder()
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("config/TarnwickPro"));
    const mode_t previous = ::umask(022);
    ConfigWatcher watcher(folder + QStringLiteral("/config.json"));
    watcher.start();
    ::umask(previous);
    for (const QString &made : { root.filePath(QStringLiteral("config")), folder }) {
        struct stat status { };
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
    }
}

QTEST_GUILESS_MAIN(RelayRulesTest)
#include "test_relay_rules.moc"
