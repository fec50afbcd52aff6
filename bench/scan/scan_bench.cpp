// The scan job over a /24 beside a raw connect sweep of the same range (raw_sweep.c),
// in network namespaces of its own: the scanning host, and behind a routed link a
// /24 that swallows every packet, one whose hosts all refuse, and one with three
// simulated radios among swallowing and refusing addresses. Each tool runs in turn,
// RUNS times per range; the medians of the wall-clock times (process start to exit)
// are printed as a Markdown table.
//
//   scan_bench [RUNS=7]

#include "NetLab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace {

const QString kHost = QStringLiteral("host");
const QString kRadios = QStringLiteral("radios");

struct Range {
    QString name;
    QString cidr;
    QString first;
    QString last;
};

struct Tool {
    QString name;
    QStringList args; // %1 the range, %2 its first address, %3 its last
};

qint64 timed(const NetLab &lab, const QStringList &command, QByteArray *output)
{
    QProcess process;
    const QStringList full = lab.execPrefix(kHost) + command;
    QElapsedTimer clock;
    clock.start();
    process.start(full.first(), full.mid(1));
    process.waitForFinished(60000);
    const qint64 elapsed = clock.elapsed();
    *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? elapsed : -1;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    QString error;
    const auto lab = NetLab::create({ kHost, kRadios }, &error);
    if (!lab) {
        std::fprintf(stderr, "cannot make network namespaces: %s\n", qPrintable(error));
        return 1;
    }
    const QList<std::pair<QString, QStringList>> steps {
        { kHost, { "link", "add", "radios", "type", "veth", "peer", "name", "host", "netns", lab->name(kRadios) } },
        { kHost, { "addr", "add", "10.67.1.1/30", "dev", "radios" } },
        { kRadios, { "addr", "add", "10.67.1.2/30", "dev", "host" } },
        { kHost, { "link", "set", "radios", "up" } },
        { kRadios, { "link", "set", "host", "up" } },
        { kHost, { "route", "add", "10.67.0.0/22", "via", "10.67.1.2" } },
        { kRadios, { "addr", "add", "10.67.0.10/32", "dev", "lo" } },
        { kRadios, { "addr", "add", "10.67.0.20/32", "dev", "lo" } },
        { kRadios, { "addr", "add", "10.67.0.30/32", "dev", "lo" } },
        { kRadios, { "route", "add", "blackhole", "10.67.0.0/25" } },
        { kRadios, { "route", "add", "local", "10.67.0.128/25", "dev", "lo" } },
        { kRadios, { "route", "add", "blackhole", "10.67.2.0/24" } },
        { kRadios, { "route", "add", "local", "10.67.3.0/24", "dev", "lo" } },
    };
    for (const auto &[role, args] : steps)
        if (!lab->ip(role, args, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    QProcess radios;
    const QStringList simulator = lab->execPrefix(kRadios)
        + QStringList { QStringLiteral(TARNWICK_RADIO_SIM_BIN), "--listen", "10.67.0.10:4992", "--listen", "10.67.0.20:4992",
              "--listen", "10.67.0.30:4992" };
    radios.start(simulator.first(), simulator.mid(1));
    QByteArray started;
    while (started.count("listening on") < 3 && radios.waitForReadyRead(10000))
        started += radios.readAllStandardOutput();

    const QList<Range> ranges {
        { "nothing answers", "10.67.2.0/24", "10.67.2.1", "10.67.2.254" },
        { "every host refuses", "10.67.3.0/24", "10.67.3.1", "10.67.3.254" },
        { "3 radios, 124 silent, 127 refusing", "10.67.0.0/24", "10.67.0.1", "10.67.0.254" },
    };
    const QString sweep = QStringLiteral(TARNWICK_RAW_SWEEP_BIN);
    const QList<Tool> tools {
        { "`TarnwickPro --scan` (64 at once, 1 s, greeting and info)", { TARNWICK_SERVICE_BIN, "--scan", "%1" } },
        { "raw sweep, 64 at once, 1 s, connect only", { sweep, "%2", "%3", "64", "1000" } },
        { "raw sweep, all 254 at once, 1 s, connect only", { sweep, "%2", "%3", "254", "1000" } },
    };

    std::printf("| range | %s | its own \"elapsedMs\" | %s | %s |\n|---|---:|---:|---:|---:|\n", qPrintable(tools[0].name),
        qPrintable(tools[1].name), qPrintable(tools[2].name));
    for (const Range &range : ranges) {
        QList<QList<qint64>> times(tools.size());
        QList<qint64> ownTimes; // the scan's "done" line: from the range taken to the last address
        for (int run = 0; run < runs; ++run)
            for (qsizetype t = 0; t < tools.size(); ++t) {
                QStringList command;
                for (const QString &arg : tools[t].args)
                    command << QString(arg)
                                   .replace(QStringLiteral("%1"), range.cidr)
                                   .replace(QStringLiteral("%2"), range.first)
                                   .replace(QStringLiteral("%3"), range.last);
                QByteArray output;
                times[t] << timed(*lab, command, &output);
                if (t == 0) {
                    const QByteArray done = output.trimmed().split('\n').last();
                    const qsizetype at = done.indexOf("\"elapsedMs\":");
                    ownTimes << (at < 0 ? -1 : done.mid(at + 12).split(',').first().toLongLong());
                }
                if (run == 0)
                    std::fprintf(stderr, "%s, %s: %s\n", qPrintable(range.name), qPrintable(tools[t].name),
                        output.trimmed().split('\n').last().constData());
            }
        std::printf("| %s | %lld ms | %lld ms | %lld ms | %lld ms |\n", qPrintable(range.name), median(times[0]),
            median(ownTimes), median(times[1]), median(times[2]));
        std::fflush(stdout);
    }
    radios.terminate();
    radios.waitForFinished(5000);
    return 0;
}
