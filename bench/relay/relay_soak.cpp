// Soak: the service with many simulated radios on loopback addresses, in network
// namespaces of its own, for a few minutes, then a minimal C program doing the same
// sends and pings in the same place for as long. Reports the CPU share, resident
// memory and how far the broadcast interval strays for both, beside an idle Qt
// Core event loop, and the cost per announced radio.
//
//   relay_soak [RADIOS=100] [SECONDS=180] [INTERVAL_MS=3000]
//
// Radio N (from 0) listens on 127.0.(1 + N / 250).(1 + N % 250): all of 127/8 is
// loopback, so a thousand radios need no address of their own to be added.

#include "DiscoveryListener.h"
#include "NetLab.h"
#include "ProcessFigures.h"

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

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<qsizetype>(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

constexpr int kRadiosPerRange = 250;
constexpr int kMaxRadios = 10000;

QString radioAddress(int index)
{
    return QStringLiteral("127.0.%1.%2").arg(1 + index / kRadiosPerRange).arg(1 + index % kRadiosPerRange);
}

// The machine's load average (1, 5 and 15 minutes), as the figures are to be read beside it.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() < 3 ? QByteArray("unknown") : fields[0] + " / " + fields[1] + " / " + fields[2];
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
    if (radios < 1 || radios > kMaxRadios || seconds < 10 || intervalMs < 1)
        fail(QStringLiteral("usage: relay_soak [RADIOS 1-%1] [SECONDS >= 10] [INTERVAL_MS]").arg(kMaxRadios));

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
    // The link reports itself running a moment after it is up; a service started before that
    // rightly finds no network at first, which is not what is measured here.
    const auto running = [&](const QString &role) {
        QProcess cat;
        const QStringList command = lab->execPrefix(role) + QStringList { "cat", "/sys/class/net/lan/operstate" };
        cat.start(command.first(), command.mid(1));
        return cat.waitForFinished(5000) && cat.readAllStandardOutput().trimmed() == "up";
    };
    if (!waitFor([&] { return running(user) && running(host); }, 30000))
        fail(QStringLiteral("the link between the namespaces did not come up"));

    QTemporaryDir folder;
    QJsonArray entries;
    QStringList simArgs { QStringLiteral(TARNWICK_RADIO_SIM_BIN), QStringLiteral("--serial"), QStringLiteral("SOAK") };
    for (int i = 0; i < radios; ++i) {
        const QString address = radioAddress(i);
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
    // A round of a thousand radios arrives at once: room for all of it, so none is lost here.
    if (!listener.setReceiveBuffer(std::max(radios, 100) * 4096, &error))
        fail(QStringLiteral("cannot enlarge the receive buffer: ") + error);

    const auto start = [&](const QStringList &command) {
        auto *process = new QProcess(&app);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(command.first(), command.mid(1));
        if (!process->waitForStarted(10000))
            fail(QStringLiteral("cannot start ") + command.join(u' '));
        return process;
    };
    QProcess *sim = start(lab->execPrefix(host) + simArgs);
    const QByteArray lastListening = "listening on " + radioAddress(radios - 1).toLatin1() + ":4992";
    QByteArray simOutput;
    if (!waitFor(
            [&] {
                simOutput += sim->readAllStandardOutput();
                return simOutput.contains(lastListening);
            },
            60000))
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
    struct Figures {
        double cpu = 0; // % of one core
        qint64 rss = 0; // KiB
        QList<double> gaps, deviations;
        qsizetype packets = 0;
        QByteArray loadBefore, loadAfter;
    };
    const auto measure = [&](QProcess *process, qsizetype firstPacket) {
        Figures figures;
        figures.loadBefore = loadAverage();
        const qint64 from = monotonicNs(), cpuFrom = cpuNs(process->processId());
        waitFor([&] { return monotonicNs() - from >= qint64(seconds) * 1000000000; }, (seconds + 5) * 1000);
        figures.cpu = 100.0 * double(cpuNs(process->processId()) - cpuFrom) / double(monotonicNs() - from);
        figures.rss = netlab::residentKiB(process->processId());
        figures.loadAfter = loadAverage();
        // The gaps between one radio's packets, against the interval.
        QHash<QString, qint64> lastSeen;
        for (qsizetype i = firstPacket; i < listener.received().size(); ++i) {
            const Received &received = listener.received()[i];
            const auto packet = decodePacket(received.bytes);
            if (!packet)
                continue;
            ++figures.packets;
            const QString serial = packet->values.value(QStringLiteral("serial"));
            if (lastSeen.contains(serial)) {
                const double gapMs = double(received.atNs - lastSeen.value(serial)) / 1e6;
                figures.gaps << gapMs;
                figures.deviations << std::abs(gapMs - intervalMs);
            }
            lastSeen.insert(serial, received.atNs);
        }
        return figures;
    };

    const qint64 idleFrom = cpuNs(idle->processId()), simFrom = cpuNs(sim->processId()), wallFrom = monotonicNs();
    const Figures ours = measure(service, listener.received().size());
    const double idleCpu = 100.0 * double(cpuNs(idle->processId()) - idleFrom) / double(monotonicNs() - wallFrom);
    const double simCpu = 100.0 * double(cpuNs(sim->processId()) - simFrom) / double(monotonicNs() - wallFrom);
    const qint64 idleRss = netlab::residentKiB(idle->processId());
    for (QProcess *process : { service, idle }) {
        process->terminate();
        process->waitForFinished(5000);
    }

    // The same job done by the least program that does it, with the same radios, in the same place.
    QStringList minimalArgs { QStringLiteral(TARNWICK_MINIMAL_RELAY_BIN), QString::number(intervalMs) };
    for (const QJsonValue &entry : entries)
        minimalArgs << entry.toObject().value(QStringLiteral("ipAddress")).toString();
    const qsizetype minimalFrom = listener.received().size();
    QProcess *minimal = start(lab->execPrefix(host) + minimalArgs);
    minimal->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto serialsSince = [&](qsizetype first) {
        QSet<QByteArray> serials;
        for (qsizetype i = first; i < listener.received().size(); ++i)
            if (const auto packet = decodePacket(listener.received()[i].bytes))
                serials.insert(packet->values.value(QStringLiteral("serial")).toLatin1());
        return serials.size();
    };
    if (!waitFor([&] { return serialsSince(minimalFrom) == radios; }, 60000))
        fail(QStringLiteral("the minimal program announced only %1 of %2 radios").arg(serialsSince(minimalFrom)).arg(radios));
    const Figures least = measure(minimal, listener.received().size());
    for (QProcess *process : { minimal, sim }) {
        process->terminate();
        process->waitForFinished(5000);
    }

    // A round is all radios at once, so the span holds this many rounds, give or take one.
    const long long expected = static_cast<long long>(radios) * (static_cast<long long>(seconds) * 1000 / intervalMs);
    std::printf("%d radios, %d s measured for each, interval %d ms, %lld and %lld packets received (about %lld expected)\n",
        radios, seconds, intervalMs, static_cast<long long>(ours.packets), static_cast<long long>(least.packets), expected);
    std::printf("load average (1 / 5 / 15 min): service %s at the start, %s at the end; minimal C program %s at the "
                "start, %s at the end\n\n",
        ours.loadBefore.constData(), ours.loadAfter.constData(), least.loadBefore.constData(), least.loadAfter.constData());
    std::printf("| | CPU (%% of one core) | resident memory | interval deviation p50 | p99 | max |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    std::printf("| idle Qt Core event loop | %.4f %% | %.1f MiB | | | |\n", idleCpu, double(idleRss) / 1024);
    for (const auto &[name, figures] : { std::pair<const char *, const Figures &>("service", ours),
             std::pair<const char *, const Figures &>("minimal C program", least) })
        std::printf("| %s, %d radios | %.4f %% | %.1f MiB | %.2f ms | %.2f ms | %.2f ms |\n", name, radios, figures.cpu,
            double(figures.rss) / 1024, percentile(figures.deviations, 0.5), percentile(figures.deviations, 0.99),
            percentile(figures.deviations, 1.0));
    std::printf(
        "| service / minimal C program | %.2f | %.2f | | | |\n", ours.cpu / least.cpu, double(ours.rss) / double(least.rss));
    std::printf("| per announced radio (service less the idle loop) | %.5f %% | %.1f KiB | | | |\n",
        (ours.cpu - idleCpu) / radios, double(ours.rss - idleRss) / radios);
    std::printf("| (the simulator, for scale) | %.4f %% | | | | |\n\n", simCpu);
    std::printf("service's broadcast interval: median gap %.2f ms\n", percentile(ours.gaps, 0.5));
    return 0;
}
