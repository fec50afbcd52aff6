#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

// Starts each program in turn and measures, from just before its start to the end of its first
// paint, how long it takes to show its window. Prints the median of each and their ratio.
namespace {

struct Program {
    QString name;
    QString path;
    std::vector<double> milliseconds;
};

std::optional<double> timeOneStart(const QString &path)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    process.start(path, {});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QTextStream(stderr) << process.readAllStandardError();
        return std::nullopt;
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2 || words[0] != "painted")
        return std::nullopt;
    bool ok = false;
    const qlonglong painted = words[1].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return double(painted - std::chrono::duration_cast<std::chrono::nanoseconds>(started).count()) / 1e6;
}

// Instructions from process start to the first paint, counted by callgrind: unlike time, the count
// does not depend on what else the machine is doing. The program ends at its first paint, so the
// count stops there. Only the program's own process is counted, not the children it starts.
std::optional<qlonglong> countInstructions(const QString &valgrind, const QString &path)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(valgrind, { QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null"), path });
    if (!process.waitForStarted(60000))
        return std::nullopt;
    const qint64 pid = process.processId(); // valgrind runs the program in this same process
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    const QString report = QString::fromLocal8Bit(process.readAllStandardError());
    const QRegularExpression collected(
        QStringLiteral("^==%1== Collected : (\\d+)$").arg(pid), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = collected.match(report);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    QTextStream out(stdout);
    if (runs < 1) {
        out << "usage: startup_runner [runs]\n";
        return 2;
    }
    std::vector<Program> programs = {
        { QStringLiteral("minimal Qt Widgets window"), QStringLiteral(TARNWICK_BENCH_MINIMAL), {} },
        { QStringLiteral("TarnwickPro main window"), QStringLiteral(TARNWICK_BENCH_CONFIGURATOR), {} },
    };

    // One start of each first, uncounted, so neither pays alone for a cold file cache.
    for (const Program &program : programs)
        if (!timeOneStart(program.path)) {
            out << program.path << " did not report its first paint\n";
            return 1;
        }
    // Interleaved, so that a change in the machine's load touches both alike.
    for (int run = 0; run < runs; ++run)
        for (Program &program : programs) {
            const std::optional<double> time = timeOneStart(program.path);
            if (!time) {
                out << program.path << " did not report its first paint\n";
                return 1;
            }
            program.milliseconds.push_back(*time);
        }

    out << "Process start to first painted window, " << runs << " runs each, offscreen platform:\n";
    for (const Program &program : programs) {
        const auto [low, high] = std::minmax_element(program.milliseconds.begin(), program.milliseconds.end());
        out << "  " << program.name << ": median " << QString::number(median(program.milliseconds), 'f', 1) << " ms (min "
            << QString::number(*low, 'f', 1) << ", max " << QString::number(*high, 'f', 1) << ")\n";
    }
    out << "  ratio TarnwickPro / minimal: "
        << QString::number(median(programs[1].milliseconds) / median(programs[0].milliseconds), 'f', 2) << "\n";

    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        out << "Instructions to first paint: valgrind not found, not counted\n";
        return 0;
    }
    out << "Instructions from process start to first paint (callgrind):\n";
    std::vector<qlonglong> counts;
    for (const Program &program : programs) {
        const std::optional<qlonglong> count = countInstructions(valgrind, program.path);
        if (!count) {
            out << program.path << " could not be counted\n";
            return 1;
        }
        counts.push_back(*count);
        out << "  " << program.name << ": " << QString::number(double(*count) / 1e6, 'f', 1) << " million\n";
    }
    out << "  ratio TarnwickPro / minimal: " << QString::number(double(counts[1]) / double(counts[0]), 'f', 2) << "\n";
    return 0;
}
