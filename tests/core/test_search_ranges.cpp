#include "core/SearchRanges.h"
#include "platform/NetworkInterface.h"

#include <QtTest>

using platform::Ipv4Prefix;
using platform::NetworkInterface;

// Where the search looks first: the kernel's route table as read, and the ranges offered for the
// interfaces the computer has.
class SearchRangesTest : public QObject {
    Q_OBJECT
private slots:
    void routeTable_data();
    void routeTable();
    void suggestedRanges_data();
    void suggestedRanges();
};

namespace {

Ipv4Prefix prefix(const QString &cidr)
{
    const QStringList parts = cidr.split(u'/');
    quint32 address = 0;
    for (const QString &octet : parts[0].split(u'.'))
        address = address << 8 | octet.toUInt();
    return Ipv4Prefix { address, parts[1].toInt() };
}

QString shown(const Ipv4Prefix &p)
{
    return QStringLiteral("%1.%2.%3.%4/%5")
        .arg(p.network >> 24)
        .arg(p.network >> 16 & 0xFF)
        .arg(p.network >> 8 & 0xFF)
        .arg(p.network & 0xFF)
        .arg(p.length);
}

// "tun0 p2p 10.8.0.6/32 routes 10.8.0.0/24,10.8.0.1/32": name, kind, own addresses, then routes.
NetworkInterface interface(const QString &description)
{
    const QStringList words = description.split(u' ', Qt::SkipEmptyParts);
    NetworkInterface result;
    result.name = words.value(0);
    const QString kind = words.value(1);
    result.up = kind != u"down";
    result.loopback = kind == u"loopback";
    result.pointToPoint = kind == u"p2p";
    result.broadcast = kind == u"ethernet" || kind == u"down";
    for (const QString &own : words.value(2).split(u',', Qt::SkipEmptyParts))
        result.addresses.append(prefix(own));
    if (words.value(3) == u"routes")
        for (const QString &route : words.value(4).split(u',', Qt::SkipEmptyParts))
            result.routes.append(prefix(route));
    return result;
}

const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

} // namespace

void SearchRangesTest::routeTable_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("routes"); // "interface prefix"

    QTest::newRow("a VPN's network and the default route") << header
            + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
              "tun0\t0000080A\t0100080A\t0003\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                                           << QStringList { "eth0 0.0.0.0/0", "tun0 10.8.0.0/24" };
    QTest::newRow("a host route") << header + "wg0\t0100080A\t00000000\t0005\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
                                  << QStringList { "wg0 10.8.0.1/32" };
    QTest::newRow("host bits under the mask dropped") << header + "ppp0\t0500A8C0\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                                                      << QStringList { "ppp0 192.168.0.0/16" };
    QTest::newRow("a route not up, a rejecting route") << header
            + "tun0\t0000080A\t00000000\t0000\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
              "tun0\t0000090A\t00000000\t0201\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                                       << QStringList {};
    QTest::newRow("a mask that is no prefix") << header + "tun0\t0000080A\t00000000\t0001\t0\t0\t0\t00FF00FF\t0\t0\t0\n"
                                              << QStringList {};
    QTest::newRow("short, unreadable and cut lines") << header
            + "tun0\t0000080A\n"
              "tun0\tnothex!!\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
              "tun0\t080A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
              "tun1\t0000080A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0"
                                                     << QStringList { "tun1 10.8.0.0/24" };
    QTest::newRow("only the header") << header << QStringList {};
    QTest::newRow("nothing") << QByteArray() << QStringList {};
}

void SearchRangesTest::routeTable()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, routes);
    QStringList read;
    for (const platform::Route &route : platform::parseRouteTable(table))
        read.append(route.interface + u' ' + shown(route.prefix));
    QCOMPARE(read, routes);
}

void SearchRangesTest::suggestedRanges_data()
{
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QStringList>("ranges");

    const QString ethernet = QStringLiteral("eth0 ethernet 192.168.1.20/24 routes 0.0.0.0/0,192.168.1.0/24");
    QTest::newRow("no VPN") << QStringList { "lo loopback 127.0.0.1/8", ethernet } << QStringList {};
    QTest::newRow("OpenVPN tun: its network, not the peer inside it")
        << QStringList { ethernet, "tun0 p2p 10.8.0.6/32 routes 10.8.0.1/32,10.8.0.0/24" } << QStringList { "10.8.0.0/24" };
    QTest::newRow("WireGuard: no broadcast, not point-to-point")
        << QStringList { "wg0 nobroadcast 10.20.0.2/32 routes 10.20.0.0/24,192.168.50.0/24" }
        << QStringList { "10.20.0.0/24", "192.168.50.0/24" };
    QTest::newRow("the Internet through the VPN is not a range")
        << QStringList { "tun0 p2p 10.8.0.6/24 routes 0.0.0.0/1,128.0.0.0/1,0.0.0.0/0,10.8.0.0/24" }
        << QStringList { "10.8.0.0/24" };
    QTest::newRow("too large: the /24 of the interface's address")
        << QStringList { "ppp0 p2p 172.20.7.9/32 routes 172.16.0.0/12" } << QStringList { "172.20.7.0/24" };
    QTest::newRow("too large, the interface outside it: left out")
        << QStringList { "ppp0 p2p 10.1.0.2/32 routes 172.16.0.0/12,10.1.0.0/22" } << QStringList { "10.1.0.0/22" };
    QTest::newRow("no routes read (macOS): the interface's own networks")
        << QStringList { "utun3 p2p 100.96.1.7/24,10.9.0.2/32" } << QStringList { "100.96.1.0/24" };
    QTest::newRow("the same network on two interfaces once, in their order")
        << QStringList { "wg0 nobroadcast 10.8.0.2/32 routes 10.8.1.0/24,10.8.0.0/24", "tun0 p2p 10.8.0.9/32 routes 10.8.0.0/24" }
        << QStringList { "10.8.1.0/24", "10.8.0.0/24" };
    QTest::newRow("host bits of a route ignored")
        << QStringList { "tun0 p2p 10.8.0.2/32 routes 10.8.0.77/24" } << QStringList { "10.8.0.0/24" };
    QTest::newRow("an interface that is down") << QStringList { "tun0 down 10.8.0.2/24 routes 10.8.0.0/24" } << QStringList {};
    QTest::newRow("a public network is offered too; the search asks first")
        << QStringList { "tun0 p2p 203.0.113.9/32 routes 203.0.113.0/24" } << QStringList { "203.0.113.0/24" };
}

void SearchRangesTest::suggestedRanges()
{
    QFETCH(QStringList, interfaces);
    QFETCH(QStringList, ranges);
    QList<NetworkInterface> described;
    for (const QString &description : std::as_const(interfaces))
        described.append(interface(description));
    QCOMPARE(search::suggestedRanges(described), ranges);
}

QTEST_GUILESS_MAIN(SearchRangesTest)
#include "test_search_ranges.moc"
