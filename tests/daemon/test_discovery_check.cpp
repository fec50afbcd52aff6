// How the listen job reads what it hears, and the sentence it gives each radio.

#include "AnnouncementPacket.h"
#include "daemon/Announcement.h"
#include "daemon/DiscoveryVerdict.h"
#include "daemon/JsonLines.h"

#include <QtEndian>
#include <QtTest>

using agent::DiscoveryVerdict;
using agent::HeardAnnouncement;

Q_DECLARE_METATYPE(DiscoveryVerdict::Case)
Q_DECLARE_METATYPE(std::optional<HeardAnnouncement>)

namespace {

QByteArray packet(const QByteArray &payload)
{
    return announcementpacket::datagram(payload);
}

QByteArray withWord(QByteArray datagram, int index, quint32 value)
{
    qToBigEndian(value, datagram.data() + 4 * index);
    return datagram;
}

} // namespace

class DiscoveryCheckTest : public QObject {
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    void readsAnnouncements();
    void ignoresOtherDatagrams_data();
    void ignoresOtherDatagrams();
    void boundsMessages_data();
    void boundsMessages();
};

void DiscoveryCheckTest::verdict_data()
{
    QTest::addColumn<std::optional<HeardAnnouncement>>("heard");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<DiscoveryVerdict::Case>("verdict");
    QTest::addColumn<QString>("text");

    using Case = DiscoveryVerdict::Case;
    const HeardAnnouncement relayed { "192.168.1.20", "10.8.0.5", 4992 };
    QTest::newRow("relayed and answering") << std::optional(relayed) << true << Case::Reachable
                                           << "heard from 192.168.1.20, reachable at 10.8.0.5:4992";
    QTest::newRow("relayed, other port") << std::optional(HeardAnnouncement { "192.168.1.20", "10.8.0.5", 5000 }) << true
                                         << Case::Reachable << "heard from 192.168.1.20, reachable at 10.8.0.5:5000";
    QTest::newRow("relayed, silent") << std::optional(relayed) << false << Case::NotAnswering
                                     << "heard, but 10.8.0.5:4992 does not answer: is the VPN connected?";
    const QString notHeard
        = QStringLiteral("not heard on this computer: is the service running, or is a firewall blocking UDP port 4992?");
    QTest::newRow("not heard") << std::optional<HeardAnnouncement>() << false << Case::NotHeard << notHeard;
    QTest::newRow("not heard, whatever answers") << std::optional<HeardAnnouncement>() << true << Case::NotHeard << notHeard;
    const QString itself = QStringLiteral("heard from the radio itself: it is on this network, and the relay is not needed");
    QTest::newRow("the radio itself") << std::optional(HeardAnnouncement { "192.168.1.30", "192.168.1.30", 4992 }) << true
                                      << Case::HeardFromRadio << itself;
    QTest::newRow("the radio itself, not answering")
        << std::optional(HeardAnnouncement { "192.168.1.30", "192.168.1.30", 4992 }) << false << Case::HeardFromRadio << itself;
}

void DiscoveryCheckTest::verdict()
{
    QFETCH(std::optional<HeardAnnouncement>, heard);
    QFETCH(bool, answers);
    QFETCH(DiscoveryVerdict::Case, verdict);
    QFETCH(QString, text);
    const DiscoveryVerdict found = agent::discoveryVerdict(heard, answers);
    QCOMPARE(found.verdict, verdict);
    QCOMPARE(found.text, text);
}

void DiscoveryCheckTest::readsAnnouncements()
{
    // Padding, a doubled blank and a value with '=' in it, as they come.
    const auto announcement = agent::parseAnnouncement(
        packet("model=FLEX-6600 serial=1234-5678  ip=10.8.0.5 port=4992 nickname=A=B inuse_host= status=Available "
               "gui_client_stations=Shack\x7fPC"));
    QVERIFY(announcement);
    const QList<std::pair<QString, QString>> expected { { "model", "FLEX-6600" }, { "serial", "1234-5678" }, { "ip", "10.8.0.5" },
        { "port", "4992" }, { "nickname", "A=B" }, { "inuse_host", "" }, { "status", "Available" },
        { "gui_client_stations", "Shack PC" } };
    QCOMPARE(announcement->fields, expected);
    QCOMPARE(announcement->value("ip"), QStringLiteral("10.8.0.5"));
    QCOMPARE(announcement->value("callsign"), QString());
}

void DiscoveryCheckTest::ignoresOtherDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    const QByteArray good = packet("serial=1 ip=10.8.0.5");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("serial=1 ip=10.8.0.5");
    QTest::newRow("header only, no fields") << packet("");
    QTest::newRow("not whole words") << good + 'x';
    QTest::newRow("another OUI") << withWord(good, 2, 0x00ABCDEF);
    QTest::newRow("another class") << withWord(good, 3, 0x534C8003);
    QTest::newRow("a data packet") << withWord(good, 0, (good.size() / 4) | 0x18000000);
    QTest::newRow("size beyond the datagram") << withWord(good, 0, 0x38D00000 | quint32(good.size() / 4 + 1));
    QTest::newRow("larger than an announcement")
        << packet("serial=1 ip=10.8.0.5 padding=" + QByteArray(int(agent::maxAnnouncementBytes), 'x'));
}

void DiscoveryCheckTest::ignoresOtherDatagrams()
{
    QFETCH(QByteArray, datagram);
    QVERIFY(!agent::parseAnnouncement(datagram));
}

void DiscoveryCheckTest::boundsMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    const QString full(agent::maxMessageChars, u'x');
    QTest::newRow("short") << "refused"
                           << "refused";
    QTest::newRow("exactly the bound") << full << full;
    QTest::newRow("one beyond") << full + u'y' << QString(agent::maxMessageChars - 1, u'x') + u'…';
    // U+1F4FB (radio) is two UTF-16 units; the cut falls between them.
    const QString radio = QStringLiteral("\U0001F4FB");
    QTest::newRow("never half a character") << QString(agent::maxMessageChars - 2, u'x') + radio + u'y'
                                            << QString(agent::maxMessageChars - 2, u'x') + u'…';
    QTest::newRow("a whole character kept") << QString(agent::maxMessageChars - 3, u'x') + radio + QStringLiteral("yy")
                                            << QString(agent::maxMessageChars - 3, u'x') + radio + u'…';
}

void DiscoveryCheckTest::boundsMessages()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(agent::boundedMessage(message), expected);
}

QTEST_APPLESS_MAIN(DiscoveryCheckTest)
#include "test_discovery_check.moc"
