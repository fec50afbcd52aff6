#include "NetLab.h"
#include "core/SearchRanges.h"
#include "platform/NetworkInterfaces.h"

#include <QtTest>

#include <cstring>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The ranges offered from the system as read: a namespace of its own with a VPN's tun interface,
// held open as a VPN client holds it, beside an ordinary network.
class VpnNetworksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void readFromTheSystem_data();
    void readFromTheSystem();

private:
    std::unique_ptr<NetLab> m_lab;
    QString m_skip;
    int m_tun = -1;
};

namespace {

const QString kUser = QStringLiteral("user");

// A tun interface has a carrier only while a program holds it.
int openTun(const char *name)
{
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ifreq request {};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void VpnNetworksTest::initTestCase()
{
    QString error;
    m_lab = NetLab::create({ kUser }, &error);
    if (!m_lab) {
        m_skip = QStringLiteral("cannot make network namespaces here (run as root): ") + error;
        return;
    }
    if (!m_lab->inside(kUser, [this] { m_tun = openTun("tun0"); }) || m_tun < 0) {
        m_skip = QStringLiteral("cannot make a tun interface here");
        return;
    }
    // tun0 10.8.0.6/24 (its network routed by the kernel) and a LAN pushed by the VPN,
    // eth9 192.168.1.20/24 with a default route: an ordinary network, never offered.
    const QList<QStringList> steps {
        { "link", "add", "eth9", "type", "veth", "peer", "name", "eth9peer" }, { "link", "set", "eth9peer", "up" },
        { "addr", "add", "192.168.1.20/24", "broadcast", "+", "dev", "eth9" }, { "link", "set", "eth9", "up" },
        { "route", "add", "default", "via", "192.168.1.1" }, { "addr", "add", "10.8.0.6/24", "dev", "tun0" },
        { "link", "set", "tun0", "up" }, { "route", "add", "192.168.50.0/24", "dev", "tun0" },
        { "route", "add", "0.0.0.0/1", "dev", "tun0" }, // the Internet through the VPN
    };
    for (const QStringList &step : steps)
        if (!m_lab->ip(kUser, step, &error))
            QFAIL(qPrintable(error));
}

void VpnNetworksTest::cleanupTestCase()
{
    if (m_tun >= 0)
        ::close(m_tun);
}

void VpnNetworksTest::readFromTheSystem_data()
{
    QTest::addColumn<QString>("routeTable");
    QTest::addColumn<QStringList>("ranges");
    QTest::newRow("with the routes (Linux)") << "/proc/net/route" << QStringList { "10.8.0.0/24", "192.168.50.0/24" };
    QTest::newRow("without them (macOS): the interface's network") << "" << QStringList { "10.8.0.0/24" };
}

void VpnNetworksTest::readFromTheSystem()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, routeTable);
    QFETCH(QStringList, ranges);
    QList<platform::NetworkInterface> interfaces;
    QVERIFY(m_lab->inside(kUser, [&] { interfaces = platform::networkInterfaces(routeTable); }));
    QStringList names;
    for (const platform::NetworkInterface &interface : std::as_const(interfaces))
        names.append(interface.name);
    QVERIFY2(names.contains("tun0") && names.contains("eth9"), qPrintable(names.join(u' ')));
    QCOMPARE(search::suggestedRanges(interfaces), ranges);
}

QTEST_GUILESS_MAIN(VpnNetworksTest)
#include "test_vpn_networks.moc"
