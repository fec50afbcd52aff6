#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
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

std::optional<double> timeOneStart(const QString &path, const QProcessEnvironment &environment)
{
    QProcess process;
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
std::optional<qlonglong> countInstructions(const QString &valgrind, const QString &path, const QProcessEnvironment &environment)
{
    QProcess process;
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

// Runs both programs `runs` times each with `environment` and prints their times, their
// instruction counts and the ratios. False when a program did not report its first paint.
bool measure(const QString &fonts, int runs, const QProcessEnvironment &environment, QTextStream &out)
{
    std::vector<Program> programs = {
        { QStringLiteral("minimal Qt Widgets window"), QStringLiteral(TARNWICK_BENCH_MINIMAL), {} },
        { QStringLiteral("TarnwickPro main window"), QStringLiteral(TARNWICK_BENCH_CONFIGURATOR), {} },
    };
    out << "With " << fonts << ":\n";

    // One start of each first, uncounted, so neither pays alone for a cold file cache.
    for (const Program &program : programs)
        if (!timeOneStart(program.path, environment)) {
            out << program.path << " did not report its first paint\n";
            return false;
        }
    // Interleaved, so that a change in the machine's load touches both alike.
    for (int run = 0; run < runs; ++run)
        for (Program &program : programs) {
            const std::optional<double> time = timeOneStart(program.path, environment);
            if (!time) {
                out << program.path << " did not report its first paint\n";
                return false;
            }
            program.milliseconds.push_back(*time);
        }

    out << "  Process start to first painted window, " << runs << " runs each, offscreen platform:\n";
    for (const Program &program : programs) {
        const auto [low, high] = std::minmax_element(program.milliseconds.begin(), program.milliseconds.end());
        out << "    " << program.name << ": median " << QString::number(median(program.milliseconds), 'f', 1) << " ms (min "
            << QString::number(*low, 'f', 1) << ", max " << QString::number(*high, 'f', 1) << ")\n";
    }
    out << "    ratio TarnwickPro / minimal: "
        << QString::number(median(programs[1].milliseconds) / median(programs[0].milliseconds), 'f', 2) << "\n";

    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        out << "  Instructions to first paint: valgrind not found, not counted\n";
        return true;
    }
    out << "  Instructions from process start to first paint (callgrind):\n";
    std::vector<qlonglong> counts;
    for (const Program &program : programs) {
        const std::optional<qlonglong> count = countInstructions(valgrind, program.path, environment);
        if (!count) {
            out << program.path << " could not be counted\n";
            return false;
        }
        counts.push_back(*count);
        out << "    " << program.name << ": " << QString::number(double(*count) / 1e6, 'f', 1) << " million\n";
    }
    out << "    ratio TarnwickPro / minimal: " << QString::number(double(counts[1]) / double(counts[0]), 'f', 2) << "\n";
    return true;
}

// The installed font files, as fontconfig lists them.
QStringList installedFontFiles()
{
    QProcess list;
    list.start(QStringLiteral("fc-list"), { QStringLiteral("--format"), QStringLiteral("%{file}\n") });
    if (!list.waitForFinished(60000) || list.exitCode() != 0)
        return {};
    QStringList files = QString::fromLocal8Bit(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    files.removeDuplicates();
    return files;
}

// A machine with many more faces, made without installing anything: `copies` more copies of every
// installed font file in `folder`, added to the system's configuration, with a cache built first
// so that no start pays for scanning them. Returns the environment that uses them, or nothing.
std::optional<QProcessEnvironment> manyFaces(
    const QString &folder, const QStringList &files, int copies, QProcessEnvironment environment)
{
    const QString fonts = folder + QStringLiteral("/fonts");
    if (!QDir().mkpath(fonts))
        return std::nullopt;
    for (int copy = 1; copy <= copies; ++copy)
        for (qsizetype i = 0; i < files.size(); ++i)
            if (!QFile::copy(
                    files[i], QStringLiteral("%1/%2-%3-%4").arg(fonts).arg(copy).arg(i).arg(QFileInfo(files[i]).fileName())))
                return std::nullopt;
    QFile configuration(folder + QStringLiteral("/fonts.conf"));
    // The cache folder comes first, so the cache of these copies is written there and nowhere else.
    const QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                        "<fontconfig>\n  <cachedir>%1/cache</cachedir>\n"
                                        "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
                                        "  <dir>%2</dir>\n</fontconfig>\n")
                             .arg(folder.toHtmlEscaped(), fonts.toHtmlEscaped());
    if (!configuration.open(QIODevice::WriteOnly) || configuration.write(text.toUtf8()) < 0)
        return std::nullopt;
    configuration.close();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), configuration.fileName());

    QProcess cache;
    cache.setProcessEnvironment(environment);
    cache.start(QStringLiteral("fc-cache"), { fonts });
    if (!cache.waitForFinished(120000) || cache.exitCode() != 0)
        return std::nullopt;
    return environment;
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QStringList files = installedFontFiles();
    if (files.isEmpty()) {
        out << "fc-list found no fonts\n";
        return 1;
    }
    if (!measure(QStringLiteral("the fonts installed (%1 faces)").arg(files.size()), runs, environment, out))
        return 1;

    // fontconfig compares every face for each font variant a program sets up, so the ratio depends
    // on how many faces the machine has.
    constexpr int copies = 5;
    QTemporaryDir folder;
    const std::optional<QProcessEnvironment> many
        = folder.isValid() ? manyFaces(folder.path(), files, copies, environment) : std::nullopt;
    if (!many) {
        out << "could not set up the copies of the fonts\n";
        return 1;
    }
    return measure(QStringLiteral("many faces (%1: the installed ones and %2 copies of each)")
                       .arg(files.size() * (copies + 1))
                       .arg(copies),
               runs, *many, out)
        ? 0
        : 1;
}
