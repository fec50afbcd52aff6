#include "daemon/RadioAddress.h"
#include "daemon/RadioProtocol.h"

#include <QRegularExpression>
#include <QtTest>

using namespace agent;

using Pairs = QHash<QString, QString>;
using Failure = InfoExchange::Failure;

class ProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void endpoint_data();
    void endpoint();
    void infoPairs_data();
    void infoPairs();
    void exchange_data();
    void exchange();
    void repliesToOtherCommandsAreRemembered();
};

void ProtocolTest::endpoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");

    QTest::newRow("plain") << "192.168.30.136"
                           << "192.168.30.136" << 4992;
    QTest::newRow("with port") << "127.0.0.1:5000"
                               << "127.0.0.1" << 5000;
    QTest::newRow("highest port") << "10.1.2.3:65535"
                                  << "10.1.2.3" << 65535;
    QTest::newRow("lowest port") << "10.1.2.3:1"
                                 << "10.1.2.3" << 1;
    QTest::newRow("zero octets past the first") << "10.0.0.0"
                                                << "10.0.0.0" << 4992;
    QTest::newRow("zero first octet") << "0.1.2.3"
                                      << "0.1.2.3" << 4992;
    QTest::newRow("highest octets") << "254.255.255.255"
                                    << "254.255.255.255" << 4992;

    const QStringList refused = {
        "", "radio.local", "300.1.1.1", "1.2.3", "1.2.3.4.5", "127.1", "010.0.0.1", "1.2.3.04", "0x7f.0.0.1", " 1.2.3.4",
        "1.2.3.4 ", "1.2.3.4:", "1.2.3.4:0", "1.2.3.4:65536", "1.2.3.4:080", "1.2.3.4:+80", "1.2.3.4:4992:1", "::1", "[::1]:4992",
        "-x", "0.0.0.0", "255.255.255.255", "224.0.0.251", "127.0.0.1\n", "127.0.0.1\r\n", "\n127.0.0.1", "127.0.0.1:4992\n",
        "127.0.0.1\t", "1.2.3.256", "1234.1.1.1", "1.2.3.4.", ".1.2.3.4", "1..2.3", "01.2.3.4", "1.2.3.4:99999", "1.2.3.4:123456",
        "1.2.3.4:00", "1.2.3.4: 80",
        QStringLiteral(u"\uff11.2.3.4"), // a full-width digit
        QStringLiteral(u"1.2.3.\u0664"), // an Arabic-Indic digit
    };
    for (const QString &text : refused)
        QTest::addRow("refused \"%s\"", qPrintable(text)) << text << QString() << 0;
}

void ProtocolTest::endpoint()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);

    const std::optional<RadioEndpoint> endpoint = parseRadioEndpoint(text);
    if (host.isEmpty()) {
        QVERIFY2(!endpoint, qPrintable(endpoint ? endpoint->host.toString() : QString()));
        return;
    }
    QVERIFY(endpoint);
    QCOMPARE(endpoint->host, QHostAddress(host));
    QCOMPARE(endpoint->port, port);
}

void ProtocolTest::infoPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Pairs>("expected");

    QTest::newRow("comma inside quotes") << R"(model="FLEX-6700",name="Shack, upstairs",callsign="N5AC")"
                                         << Pairs { { "model", "FLEX-6700" }, { "name", "Shack, upstairs" },
                                                { "callsign", "N5AC" } };
    QTest::newRow("quoted and bare values")
        << R"(chassis_serial="1234-5678-9012-3456",software_ver=3.3.32.8203,ip=192.168.30.136)"
        << Pairs { { "chassis_serial", "1234-5678-9012-3456" }, { "software_ver", "3.3.32.8203" }, { "ip", "192.168.30.136" } };
    QTest::newRow("equals inside quotes") << R"(options="a=b,c",num_tx=1)" << Pairs { { "options", "a=b,c" }, { "num_tx", "1" } };
    QTest::newRow("empty values") << R"(location="",region=)" << Pairs { { "location", "" }, { "region", "" } };
    QTest::newRow("word without value") << R"(junk,name="A")" << Pairs { { "name", "A" } };
    QTest::newRow("unterminated quote") << R"(callsign=N5AC,name="Shack)"
                                        << Pairs { { "callsign", "N5AC" }, { "name", "Shack" } };
    QTest::newRow("escaped quotes") << R"(callsign="K1 \"X\" Y",model="FLEX-6600")"
                                    << Pairs { { "callsign", R"(K1 "X" Y)" }, { "model", "FLEX-6600" } };
    QTest::newRow("escaped quote before a comma")
        << R"(name="say \"hi,\" then go",num_tx=1)" << Pairs { { "name", R"(say "hi," then go)" }, { "num_tx", "1" } };
    QTest::newRow("escaped backslash before the closing quote")
        << R"(name="a\\",model=X)" << Pairs { { "name", R"(a\)" }, { "model", "X" } };
    QTest::newRow("other backslashes kept") << R"(name="C:\temp\n")" << Pairs { { "name", R"(C:\temp\n)" } };
}

void ProtocolTest::infoPairs()
{
    QFETCH(QString, text);
    QFETCH(Pairs, expected);
    QCOMPARE(parseInfoPairs(text), expected);
}

void ProtocolTest::exchange_data()
{
    // "<seq>" stands for the sequence number the exchange used for its info
    // command, "<other>" for a different one.
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<quint32>("rejectionCode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");

    const QByteArray greeting[] = { "V1.4.0.0", "H5A3F01B2" };

    QTest::newRow("answer among other lines") << QByteArrayList { greeting[0], greeting[1], "S5A3F01B2|radio slices=4",
        "M10000001|hello", "R<other>|0|model=\"X\",chassis_serial=\"wrong\"",
        "R<seq>|0|model=\"FLEX-6700\",chassis_serial=\"1234\",name=\"Shack\"" }
                                              << Failure::None << 0u << "Shack"
                                              << "1234";
    QTest::newRow("status line before the handle")
        << QByteArrayList { greeting[0], "S0|radio slices=4", greeting[1], "R<seq>|0|chassis_serial=77" } << Failure::None << 0u
        << ""
        << "77";
    QTest::newRow("carriage returns") << QByteArrayList { "V1.4.0.0\r", "H1\r", "R<seq>|0|name=\"N\",chassis_serial=9\r" }
                                      << Failure::None << 0u << "N"
                                      << "9";
    QTest::newRow("bar inside the message") << QByteArrayList { greeting[0], greeting[1],
        "R<seq>|0|name=\"a|b\",chassis_serial=7" }
                                            << Failure::None << 0u << "a|b"
                                            << "7";
    QTest::newRow("blank lines") << QByteArrayList { "", greeting[0], "", greeting[1], "", "R<seq>|0|chassis_serial=1" }
                                 << Failure::None << 0u << ""
                                 << "1";

    QTest::newRow("other service greets") << QByteArrayList { "HTTP/1.1 400 Bad Request", greeting[1] } << Failure::NotARadio
                                          << 0u << ""
                                          << "";
    QTest::newRow("handle before version") << QByteArrayList { greeting[1], greeting[0] } << Failure::NotARadio << 0u << ""
                                           << "";
    QTest::newRow("garbage after greeting") << QByteArrayList { greeting[0], greeting[1], "\x16\x03\x01 junk" }
                                            << Failure::NotARadio << 0u << ""
                                            << "";
    QTest::newRow("error status") << QByteArrayList { greeting[0], greeting[1], "R<seq>|50000015|unknown command" }
                                  << Failure::CommandRejected << 0x50000015u << ""
                                  << "";
    QTest::newRow("status not hex") << QByteArrayList { greeting[0], greeting[1], "R<seq>|zz|x" } << Failure::MalformedAnswer
                                    << 0u << ""
                                    << "";
    QTest::newRow("answer cut short") << QByteArrayList { greeting[0], greeting[1], "R<seq>|0" } << Failure::MalformedAnswer << 0u
                                      << ""
                                      << "";
    QTest::newRow("no serial") << QByteArrayList { greeting[0], greeting[1], "R<seq>|0|model=\"FLEX-6600\",name=\"x\"" }
                               << Failure::NoSerialNumber << 0u << ""
                               << "";
    QTest::newRow("empty serial") << QByteArrayList { greeting[0], greeting[1], "R<seq>|0|chassis_serial=\"\",name=\"x\"" }
                                  << Failure::NoSerialNumber << 0u << ""
                                  << "";
}

void ProtocolTest::exchange()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(Failure, failure);
    QFETCH(quint32, rejectionCode);
    QFETCH(QString, name);
    QFETCH(QString, serial);

    static const QRegularExpression command(QStringLiteral(R"(^C(\d+)\|info\n$)"));
    InfoExchange exchange;
    QByteArray sent;
    for (QByteArray line : lines) {
        if (line.contains("<seq>") || line.contains("<other>")) {
            const QRegularExpressionMatch match = command.match(QString::fromLatin1(sent));
            QVERIFY2(match.hasMatch(), "expected exactly one info command by now, got: " + sent);
            const int seq = match.captured(1).toInt();
            line.replace("<seq>", QByteArray::number(seq)).replace("<other>", QByteArray::number(seq + 1));
        }
        sent += exchange.feed(line);
    }

    QCOMPARE(exchange.failure(), failure);
    QCOMPARE(exchange.status(), failure == Failure::None ? InfoExchange::Status::Done : InfoExchange::Status::Failed);
    QCOMPARE(exchange.rejectionCode(), rejectionCode);
    if (failure == Failure::CommandRejected)
        QCOMPARE(exchange.rejectionText(), QStringLiteral("unknown command"));
    if (failure == Failure::None) {
        QCOMPARE(exchange.identity().name, name);
        QCOMPARE(exchange.identity().serialNumber, serial);
    }
}

void ProtocolTest::repliesToOtherCommandsAreRemembered()
{
    InfoExchange exchange;
    exchange.feed("V1.4.0.0");
    QCOMPARE(exchange.feed("H5A3F01B2"), QByteArray("C1|info\n"));
    QCOMPARE(exchange.otherReply(), std::nullopt);
    QVERIFY(!exchange.sawStatus());
    exchange.feed("S5A3F01B2|radio slices=4");
    exchange.feed("R7|0|model=\"X\",chassis_serial=\"wrong\"");
    QCOMPARE(exchange.status(), InfoExchange::Status::AwaitingAnswer);
    QCOMPARE(exchange.otherReply(), std::optional<int>(7));
    QVERIFY(exchange.sawStatus());
}

QTEST_GUILESS_MAIN(ProtocolTest)
#include "test_agent_protocol.moc"
