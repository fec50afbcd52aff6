// Take-up: how long the service takes to make a changed configuration the one in
// force, in-process, for 1,000, 4,000 and 8,000 enabled radios on loopback
// addresses where nothing listens (each new radio's connection is tried, and
// refused, as part of it). Every entry changes between the two configurations,
// so nothing is kept; a second figure changes one entry in 8,000 and keeps the rest.
//
//   relay_takeup 2>/dev/null     (the service's log goes to standard error)

#include "daemon/relay/RelayService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

qint64 cpuNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

relay::RelayConfig configuration(int radios, const QString &nameTag, int changedOnly = -1)
{
    QJsonArray list;
    for (int i = 0; i < radios; ++i) {
        const QString tag = changedOnly < 0 || i == changedOnly ? nameTag : QStringLiteral("same");
        list.append(QJsonObject { { QStringLiteral("ipAddress"), QStringLiteral("127.0.%1.%2:9").arg(i / 250).arg(i % 250 + 1) },
            { QStringLiteral("enabled"), true }, { QStringLiteral("name"), QStringLiteral("Radio %1 %2").arg(i).arg(tag) },
            { QStringLiteral("serialNumber"), QStringLiteral("%1-0000").arg(i) } });
    }
    const QByteArray text = QJsonDocument(QJsonObject { { QStringLiteral("radios"), list } }).toJson();
    return std::get<relay::RelayConfig>(relay::readRelayConfig(text));
}

struct Figure {
    double wallMs;
    double cpuMs;
    double settledWallMs; // until every new radio has tried to connect and every dropped one closed
    double settledCpuMs;
};

Figure measure(relay::RelayService &service, const relay::RelayConfig &config)
{
    QElapsedTimer wall;
    const qint64 cpu = cpuNs();
    wall.start();
    service.takeUp(config);
    Figure figure { wall.nsecsElapsed() / 1e6, (cpuNs() - cpu) / 1e6, 0, 0 };
    while (service.settling())
        QCoreApplication::processEvents();
    figure.settledWallMs = wall.nsecsElapsed() / 1e6;
    figure.settledCpuMs = (cpuNs() - cpu) / 1e6;
    return figure;
}

void print(const char *what, const Figure &figure)
{
    std::printf(
        "%-30s %10.1f %10.1f %14.1f %14.1f\n", what, figure.wallMs, figure.cpuMs, figure.settledWallMs, figure.settledCpuMs);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_NO_GLIB", "1"); // the event loop the service runs on
    QCoreApplication application(argc, argv);
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max; // a connection per radio
    ::setrlimit(RLIMIT_NOFILE, &limit);

    std::printf("%-30s %10s %10s %14s %14s\n", "take-up", "wall ms", "CPU ms", "settled wall", "settled CPU");
    for (const int radios : { 1000, 4000, 8000 }) {
        QTemporaryDir folder;
        relay::RelayService::Options options;
        options.configPath = folder.filePath(QStringLiteral("config.json"));
        options.statusPath = folder.filePath(QStringLiteral("service-status.json"));
        options.interfaces = [] { return std::optional<QList<relay::InterfaceView>>(QList<relay::InterfaceView> {}); };
        relay::RelayService service(options);
        measure(service, configuration(radios, QStringLiteral("first")));
        print(qPrintable(QStringLiteral("%1 radios, every one changed").arg(radios)),
            measure(service, configuration(radios, QStringLiteral("second"))));
        if (radios == 8000) {
            measure(service, configuration(radios, QStringLiteral("third"), 4000));
            print("8000 radios, one changed", measure(service, configuration(radios, QStringLiteral("fourth"), 4000)));
        }
    }
    return 0;
}
