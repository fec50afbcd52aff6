// Which ranges the scan job takes, and the one-line answer to every other.

#include "daemon/AddressRange.h"

#include <QtTest>

using agent::AddressRange;
using agent::PublicRanges;
using agent::RangeProblem;

Q_DECLARE_METATYPE(RangeProblem::Kind)

class AddressRangeTest : public QObject {
    Q_OBJECT

private slots:
    void takesRanges_data();
    void takesRanges();
    void refusesRanges_data();
    void refusesRanges();
    void publicRangeNeedsConfirmation();
};

void AddressRangeTest::takesRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("count");

    QTest::newRow("/24 without network and broadcast") << "10.8.0.0/24"
                                                       << "10.8.0.1"
                                                       << "10.8.0.254" << 254;
    QTest::newRow("host bits ignored, as ip addr shows it") << "10.8.0.77/24"
                                                            << "10.8.0.1"
                                                            << "10.8.0.254" << 254;
    QTest::newRow("/22 is the largest prefix that fits") << "192.168.4.0/22"
                                                         << "192.168.4.1"
                                                         << "192.168.7.254" << 1022;
    QTest::newRow("/30") << "172.16.0.4/30"
                         << "172.16.0.5"
                         << "172.16.0.6" << 2;
    QTest::newRow("/31 keeps both") << "172.31.255.254/31"
                                    << "172.31.255.254"
                                    << "172.31.255.255" << 2;
    QTest::newRow("/32 is one address") << "10.1.2.3/32"
                                        << "10.1.2.3"
                                        << "10.1.2.3" << 1;
    QTest::newRow("en dash with blanks") << " 10.8.0.1 – 10.8.0.254 "
                                         << "10.8.0.1"
                                         << "10.8.0.254" << 254;
    QTest::newRow("hyphen") << "10.8.0.10-10.8.0.20"
                            << "10.8.0.10"
                            << "10.8.0.20" << 11;
    QTest::newRow("first-last of 1,024 across octets") << "10.0.0.0-10.0.3.255"
                                                       << "10.0.0.0"
                                                       << "10.0.3.255" << 1024;
    QTest::newRow("one address as first-last") << "10.9.9.9-10.9.9.9"
                                               << "10.9.9.9"
                                               << "10.9.9.9" << 1;
    QTest::newRow("shared address space of mesh VPNs") << "100.64.0.0/24"
                                                       << "100.64.0.1"
                                                       << "100.64.0.254" << 254;
    QTest::newRow("link-local") << "169.254.10.0/24"
                                << "169.254.10.1"
                                << "169.254.10.254" << 254;
}

void AddressRangeTest::takesRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, count);
    const auto parsed = agent::parseScanRange(text);
    const auto *range = std::get_if<AddressRange>(&parsed);
    if (!range)
        QFAIL(qPrintable(std::get<RangeProblem>(parsed).message));
    QCOMPARE(agent::ipv4Text(range->first), first);
    QCOMPARE(agent::ipv4Text(range->last), last);
    QCOMPARE(range->count(), quint32(count));
    QVERIFY(range->isPrivate);
}

void AddressRangeTest::refusesRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<RangeProblem::Kind>("kind");
    QTest::addColumn<QString>("message");

    using Kind = RangeProblem::Kind;
    QTest::newRow("empty") << "" << Kind::Empty << "Enter an address range to search, like 10.8.0.0/24 or 10.8.0.1–10.8.0.254.";
    QTest::newRow("blanks") << "  \t" << Kind::Empty
                            << "Enter an address range to search, like 10.8.0.0/24 or 10.8.0.1–10.8.0.254.";
    QTest::newRow("IPv6 prefix") << "fd00::/64" << Kind::IPv6 << "Only IPv4 ranges can be searched; \"fd00::/64\" is IPv6.";
    QTest::newRow("IPv6 span") << "fd00::1-fd00::9" << Kind::IPv6
                               << "Only IPv4 ranges can be searched; \"fd00::1-fd00::9\" is IPv6.";
    QTest::newRow("/21 is too large") << "10.8.0.0/21" << Kind::TooLarge
                                      << "10.8.0.0/21 holds 2,046 addresses; at most 1,024 can be searched at once.";
    QTest::newRow("1,025 addresses") << "10.0.0.0-10.0.4.0" << Kind::TooLarge
                                     << "10.0.0.0-10.0.4.0 holds 1,025 addresses; at most 1,024 can be searched at once.";
    QTest::newRow("/0 does not overflow") << "10.0.0.0/0" << Kind::TooLarge
                                          << "10.0.0.0/0 holds 4,294,967,294 addresses; at most 1,024 can be searched at once.";
    QTest::newRow("backwards") << "10.8.0.9-10.8.0.1" << Kind::Backwards
                               << "The range \"10.8.0.9-10.8.0.1\" ends before it begins. Enter one like 10.8.0.0/24 or "
                                  "10.8.0.1–10.8.0.254.";
    const QString notARange = QStringLiteral(" is not an address range. Enter one like 10.8.0.0/24 or 10.8.0.1–10.8.0.254.");
    QTest::newRow("a word") << "radios" << Kind::NotARange << "\"radios\"" + notARange;
    QTest::newRow("prefix above 32") << "10.8.0.0/33" << Kind::NotARange << "\"10.8.0.0/33\"" + notARange;
    QTest::newRow("octet above 255") << "10.8.0.256/24" << Kind::NotARange << "\"10.8.0.256/24\"" + notARange;
    QTest::newRow("leading zero, octal to some") << "010.8.0.0/24" << Kind::NotARange << "\"010.8.0.0/24\"" + notARange;
    QTest::newRow("short form") << "10.8/16" << Kind::NotARange << "\"10.8/16\"" + notARange;
    QTest::newRow("one address without prefix") << "10.8.0.5" << Kind::NotARange << "\"10.8.0.5\"" + notARange;
    QTest::newRow("address with port") << "10.8.0.5:4992" << Kind::NotARange << "\"10.8.0.5:4992\"" + notARange;
    QTest::newRow("a host name") << "radio.example.net/24" << Kind::NotARange << "\"radio.example.net/24\"" + notARange;
    QTest::newRow("two ranges") << "10.8.0.0/24,10.9.0.0/24" << Kind::NotARange << "\"10.8.0.0/24,10.9.0.0/24\"" + notARange;
    QTest::newRow("public") << "8.8.8.0/24" << Kind::Public
                            << "8.8.8.0/24 is not a private network range; search it only if it is the radios' network.";
    QTest::newRow("straddles the end of 10/8") << "9.255.255.250-10.0.0.5" << Kind::Public
                                               << "9.255.255.250-10.0.0.5 is not a private network range; search it only "
                                                  "if it is the radios' network.";
    QTest::newRow("just outside 172.16/12") << "172.32.0.0/24" << Kind::Public
                                            << "172.32.0.0/24 is not a private network range; search it only if it is the "
                                               "radios' network.";
    QTest::newRow("loopback") << "127.0.0.0/24" << Kind::Public
                              << "127.0.0.0/24 is not a private network range; search it only if it is the radios' network.";
}

void AddressRangeTest::refusesRanges()
{
    QFETCH(QString, text);
    QFETCH(RangeProblem::Kind, kind);
    QFETCH(QString, message);
    const auto parsed = agent::parseScanRange(text);
    const auto *problem = std::get_if<RangeProblem>(&parsed);
    QVERIFY(problem);
    QCOMPARE(problem->kind, kind);
    QCOMPARE(problem->message, message);
    QVERIFY(!problem->message.contains(u'\n'));
}

// Confirmed, a public range is taken with the same limits; nothing else changes.
void AddressRangeTest::publicRangeNeedsConfirmation()
{
    const auto allowed = agent::parseScanRange(u"8.8.8.0/24", PublicRanges::Allow);
    QVERIFY(std::holds_alternative<AddressRange>(allowed));
    QCOMPARE(std::get<AddressRange>(allowed).count(), 254u);
    QVERIFY(!std::get<AddressRange>(allowed).isPrivate);

    const auto tooLarge = agent::parseScanRange(u"8.8.0.0/16", PublicRanges::Allow);
    QCOMPARE(std::get<RangeProblem>(tooLarge).kind, RangeProblem::Kind::TooLarge);
    const auto privateAllowed = agent::parseScanRange(u"10.8.0.0/24", PublicRanges::Allow);
    QVERIFY(std::get<AddressRange>(privateAllowed).isPrivate);
}

QTEST_APPLESS_MAIN(AddressRangeTest)
#include "test_address_range.moc"
