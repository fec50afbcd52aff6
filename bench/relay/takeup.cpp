// Take-up: how long the service takes to make a changed configuration the one in
// force, in-process, for 1,000, 4,000 and 8,000 enabled radios on loopback
// addresses where nothing listens (each new radio's connection is tried, and
// refused, as part of it). Every entry changes between the two configurations,
// so nothing is kept; a second figure changes one entry in 8,000 and keeps the rest.
//
//   relay_takeup 2>/dev/null     (the service's log goes to standard error)

#include "agent/relay/RelayService.h"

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
};

Figure measure(relay::RelayService &service, const relay::RelayConfig &config)
{
    QElapsedTimer wall;
    const qint64 cpu = cpuNs();
    wall.start();
    service.takeUp(config);
    const qint64 wallNs = wall.nsecsElapsed();
    return { wallNs / 1e6, (cpuNs() - cpu) / 1e6 };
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

    std::printf("%-34s %10s %10s\n", "take-up", "wall ms", "CPU ms");
    for (const int radios : { 1000, 4000, 8000 }) {
        QTemporaryDir folder;
        relay::RelayService::Options options;
        options.configPath = folder.filePath(QStringLiteral("config.json"));
        options.statusPath = folder.filePath(QStringLiteral("service-status.json"));
        options.interfaces = [] { return std::optional<QList<relay::InterfaceView>>(QList<relay::InterfaceView> {}); };
        relay::RelayService service(options);
        service.takeUp(configuration(radios, QStringLiteral("first")));
        QCoreApplication::processEvents();
        const relay::RelayConfig changed = configuration(radios, QStringLiteral("second"));
        const Figure all = measure(service, changed);
        std::printf("%-34s %10.1f %10.1f\n", qPrintable(QStringLiteral("%1 radios, every one changed").arg(radios)), all.wallMs,
            all.cpuMs);
        QCoreApplication::processEvents();
        if (radios == 8000) {
            service.takeUp(configuration(radios, QStringLiteral("third"), 4000));
            QCoreApplication::processEvents();
            const Figure one = measure(service, configuration(radios, QStringLiteral("fourth"), 4000));
            std::printf("%-34s %10.1f %10.1f\n", "8000 radios, one changed", one.wallMs, one.cpuMs);
        }
    }
    return 0;
}
