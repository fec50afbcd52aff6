// Soak: the service with many simulated radios on loopback addresses, in network
// namespaces of its own, for a few minutes. Reports the service's CPU share and
// resident memory beside an idle Qt Core event loop, the cost per announced
// radio, and how far the broadcast interval strays.
//
//   relay_soak [RADIOS=100] [SECONDS=180] [INTERVAL_MS=3000]

#include "DiscoveryListener.h"
#include "NetLab.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

qint64 monotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Time on a CPU over all threads, in nanoseconds, from the scheduler's own accounting.
qint64 cpuNs(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

qint64 rssKiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<qsizetype>(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "relay_soak: %s\n", qPrintable(message));
    std::exit(1);
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int radios = args.value(1, QStringLiteral("100")).toInt();
    const int seconds = args.value(2, QStringLiteral("180")).toInt();
    const int intervalMs = args.value(3, QStringLiteral("3000")).toInt();
    if (radios < 1 || radios > 250 || seconds < 10 || intervalMs < 1)
        fail(QStringLiteral("usage: relay_soak [RADIOS 1-250] [SECONDS >= 10] [INTERVAL_MS]"));

    QString error;
    const auto lab = NetLab::create({ QStringLiteral("user"), QStringLiteral("host") }, &error);
    if (!lab)
        fail(QStringLiteral("cannot make network namespaces: ") + error);
    const QString user = QStringLiteral("user"), host = QStringLiteral("host");
    for (const auto &[role, step] : QList<std::pair<QString, QStringList>> {
             { host, { "link", "add", "lan", "type", "veth", "peer", "name", "lan", "netns", lab->name(user) } },
             { user, { "addr", "add", "10.77.1.2/24", "brd", "+", "dev", "lan" } },
             { host, { "addr", "add", "10.77.1.1/24", "brd", "+", "dev", "lan" } },
             { user, { "link", "set", "lan", "up" } },
             { host, { "link", "set", "lan", "up" } },
         })
        if (!lab->ip(role, step, &error))
            fail(error);

    QTemporaryDir folder;
    QJsonArray entries;
    QStringList simArgs { QStringLiteral(TARNWICK_RADIO_SIM_BIN), QStringLiteral("--serial"), QStringLiteral("SOAK") };
    for (int i = 1; i <= radios; ++i) {
        const QString address = QStringLiteral("127.0.1.%1").arg(i);
        entries.append(QJsonObject { { QStringLiteral("ipAddress"), address }, { QStringLiteral("enabled"), true } });
        simArgs << QStringLiteral("--listen") << address + QStringLiteral(":4992");
    }
    const QString config = folder.filePath(QStringLiteral("config.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write the configuration"));
    file.write(QJsonDocument(
        QJsonObject { { QStringLiteral("broadcastIntervalMs"), intervalMs }, { QStringLiteral("radios"), entries } })
                   .toJson());
    file.close();

    DiscoveryListener listener;
    bool listening = false;
    lab->inside(user, [&] { listening = listener.listen(4992, &error); });
    if (!listening)
        fail(QStringLiteral("cannot listen: ") + error);

    const auto start = [&](const QStringList &command) {
        auto *process = new QProcess(&app);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(command.first(), command.mid(1));
        if (!process->waitForStarted(10000))
            fail(QStringLiteral("cannot start ") + command.join(u' '));
        return process;
    };
    QProcess *sim = start(lab->execPrefix(host) + simArgs);
    if (!waitFor(
            [&] { return sim->readAllStandardOutput().contains("listening on 127.0.1." + QByteArray::number(radios)); }, 30000))
        fail(QStringLiteral("the simulator did not start"));
    QProcess *service = start(lab->execPrefix(host) + QStringList { QStringLiteral(TARNWICK_SERVICE_BIN), "--config", config });
    QProcess *idle = start({ QStringLiteral(TARNWICK_IDLE_LOOP_BIN) });
    service->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    const auto serialsSeen = [&] {
        QSet<QByteArray> serials;
        for (const Received &received : listener.received())
            if (const auto packet = decodePacket(received.bytes))
                serials.insert(packet->values.value(QStringLiteral("serial")).toLatin1());
        return serials.size();
    };
    if (!waitFor([&] { return serialsSeen() == radios; }, 60000))
        fail(QStringLiteral("only %1 of %2 radios were announced").arg(serialsSeen()).arg(radios));

    // Measured once every radio is announced, so start-up is not counted.
    const qint64 from = monotonicNs();
    const qint64 serviceFrom = cpuNs(service->processId()), idleFrom = cpuNs(idle->processId()),
                 simFrom = cpuNs(sim->processId());
    const qsizetype firstPacket = listener.received().size();
    waitFor([&] { return monotonicNs() - from >= qint64(seconds) * 1000000000; }, (seconds + 5) * 1000);
    const double wall = double(monotonicNs() - from);
    const double serviceCpu = 100.0 * double(cpuNs(service->processId()) - serviceFrom) / wall;
    const double idleCpu = 100.0 * double(cpuNs(idle->processId()) - idleFrom) / wall;
    const double simCpu = 100.0 * double(cpuNs(sim->processId()) - simFrom) / wall;
    const qint64 serviceRss = rssKiB(service->processId()), idleRss = rssKiB(idle->processId());

    // The gaps between one radio's packets, against the interval.
    QHash<QString, qint64> lastSeen;
    QList<double> deviations;
    QList<double> gaps;
    qsizetype packets = 0;
    for (qsizetype i = firstPacket; i < listener.received().size(); ++i) {
        const Received &received = listener.received()[i];
        const auto packet = decodePacket(received.bytes);
        if (!packet)
            continue;
        ++packets;
        const QString serial = packet->values.value(QStringLiteral("serial"));
        if (lastSeen.contains(serial)) {
            const double gapMs = double(received.atNs - lastSeen.value(serial)) / 1e6;
            gaps << gapMs;
            deviations << std::abs(gapMs - intervalMs);
        }
        lastSeen.insert(serial, received.atNs);
    }

    for (QProcess *process : { service, idle, sim }) {
        process->terminate();
        process->waitForFinished(5000);
    }

    std::printf("%d radios, %d s measured, interval %d ms, %lld packets received\n\n", radios, seconds, intervalMs,
        static_cast<long long>(packets));
    std::printf("| | CPU (%% of one core) | resident memory |\n|---|---:|---:|\n");
    std::printf("| idle Qt Core event loop | %.4f %% | %.1f MiB |\n", idleCpu, double(idleRss) / 1024);
    std::printf("| service, %d radios | %.4f %% | %.1f MiB |\n", radios, serviceCpu, double(serviceRss) / 1024);
    std::printf(
        "| per announced radio | %.5f %% | %.1f KiB |\n", (serviceCpu - idleCpu) / radios, double(serviceRss - idleRss) / radios);
    std::printf("| (the simulator, for scale) | %.4f %% | |\n\n", simCpu);
    std::printf("broadcast interval: median gap %.2f ms; deviation from %d ms: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
        percentile(gaps, 0.5), intervalMs, percentile(deviations, 0.5), percentile(deviations, 0.99),
        percentile(deviations, 1.0));
    return 0;
}
