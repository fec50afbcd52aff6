// An edit of the radio list at 10, 1,000 and 10,000 radios, on the main thread as a user makes it:
// the click's handler, and the event that completes the save. Beside them, the JSON parse and write
// of the same document by this program's parser and writer and by RapidJSON's own DOM and writer.
// Prints wall and CPU milliseconds; under callgrind (see run.sh) each step also dumps its instructions.
#include "app/Configurator.h"
#include "core/Commit.h"
#include "core/DiscoveryState.h"
#include "gui/MainWindow.h"
#include "platform/Identifiers.h"
#include "platform/Json.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcherBase>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One step's wall and CPU time; under callgrind its instructions go to a dump named after it.
struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
};

class Step {
public:
    Step()
    {
        CALLGRIND_ZERO_STATS;
        m_cpu = threadCpuMs();
        m_wall.start();
    }
    Sample end(const QByteArray &name)
    {
        const Sample sample { double(m_wall.nsecsElapsed()) / 1e6, threadCpuMs() - m_cpu };
        CALLGRIND_DUMP_STATS_AT(name.constData());
        return sample;
    }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// The save completes in an event the background check's watcher gets; this times the one event
// in which the controller says the save has finished.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool timeCompletion = true;
    QByteArray completionName;
    std::vector<Sample> completions;
    bool finishedInside = false;
    int saves = 0;
    // The same for the event in which the status file, read in the background, is taken up.
    QByteArray statusReadName;
    std::vector<Sample> statusReads;
    bool statusTakenUpInside = false;
    bool timingStatusReads = false;
    QByteArray rowsChangedName; // any other background result that moved the rows, as a save's check

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!timeCompletion || event->type() != QEvent::FutureCallOut || !qobject_cast<QFutureWatcherBase *>(receiver))
            return QApplication::notify(receiver, event);
        finishedInside = false;
        statusTakenUpInside = false;
        Step step;
        const bool handled = QApplication::notify(receiver, event);
        const Sample sample = step.end(finishedInside ? completionName
                : statusTakenUpInside                 ? (timingStatusReads ? statusReadName : rowsChangedName)
                                                      : QByteArray("other call-out"));
        if (finishedInside)
            completions.push_back(sample);
        else if (statusTakenUpInside && timingStatusReads)
            statusReads.push_back(sample);
        return handled;
    }
};

QByteArray configuration(int count)
{
    platform::JsonArray radios;
    for (int i = 0; i < count; ++i)
        radios.append(platform::JsonObject { { "name", QStringLiteral("Radio %1").arg(i) }, { "model", "FLEX-6600" },
            { "ipAddress", QStringLiteral("10.%1.%2.%3").arg(i / 62500).arg(i / 250 % 250).arg(i % 250 + 1) },
            { "serialNumber", QStringLiteral("1219-4107-%1").arg(i, 9, 10, QLatin1Char('0')) }, { "callsign", "W1AW" },
            { "version", "3.5.8.100" }, { "enabled", i % 3 != 0 } });
    return platform::writeJson(platform::JsonObject { { "broadcastIntervalMs", 3000 }, { "radios", radios } }).value();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void writeProgram(const QString &path, const QByteArray &script)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile program(path);
    if (!program.open(QIODevice::WriteOnly) || program.write(script) < 0)
        qFatal("cannot write %s", qPrintable(path));
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The service's status file as it reports every radio of the configuration announced, the
// configuration as it is now taken up.
QByteArray statusFile(const QString &configPath)
{
    const auto parsed = platform::parseJson(readAll(configPath));
    const QFileInfo config(configPath);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    platform::JsonArray radios;
    for (const platform::JsonValue &value : std::get<platform::JsonValue>(parsed).toObject().value("radios").toArray()) {
        const platform::JsonObject entry = value.toObject();
        radios.append(
            platform::JsonObject { { "ipAddress", entry.value("ipAddress") }, { "serialNumber", entry.value("serialNumber") },
                { "name", entry.value("name") }, { "state", entry.value("enabled").toBool() ? "announced" : "disabled" },
                { "since", now }, { "lastError", "" }, { "nextTry", nullptr },
                { "broadcastTo",
                    platform::JsonArray { platform::JsonObject { { "interface", "eth0" }, { "address", "192.168.1.255" } } } },
                { "packetsSent", 1200 }, { "lastPacket", now }, { "guiClients", platform::JsonArray {} } });
    }
    const platform::JsonObject configuration { { "takenUp", now },
        { "modified", config.lastModified().toUTC().toString(Qt::ISODateWithMs) }, { "size", config.size() } };
    return platform::writeJson(platform::JsonObject { { "version", discovery::statusVersion }, { "started", now },
                                   { "broadcastIntervalMs", 3000 }, { "configuration", configuration }, { "radios", radios } },
        platform::JsonLayout::Compact)
        .value();
}

// Places under `root`, with a service manager that says the service runs when `running`.
platform::Places placesIn(const QString &root, bool running)
{
    platform::Places places = platform::Places::forBundle(root + "/TarnwickPro.app", root, root, 501);
    places.launchctl = root + "/bin/launchctl";
    writeProgram(places.launchctl,
        "#!/bin/sh\n"
            + (running
                    ? QStringLiteral("case \"$2\" in */%1) printf 'gui/501/x = {\\n\\tstate = running\\n}\\n'; exit 0;; esac\n")
                          .arg(identifiers::serviceLabel())
                          .toUtf8()
                    : QByteArray())
            + "printf 'Could not find service\\n'; exit 113\n");
    return places;
}

// A controller with its window shown around a configuration of `count` radios; the commit's
// program answers at once, so what is timed is this program's own work. With the service running,
// its status file reports every radio, and the window has read it before anything is timed.
struct Loaded {
    QTemporaryDir root;
    platform::Places places;
    Configurator d;

    Loaded(int count, bool running)
        : places(placesIn(root.path(), running))
        , d(places)
    {
        writeProgram(places.resource(QStringLiteral("TarnwickPro")), "#!/bin/sh\nexit 0\n");

        QDir().mkpath(QFileInfo(d.places().configFile()).absolutePath());
        QFile file(d.places().configFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(configuration(count)) < 0)
            qFatal("cannot write the configuration");
        file.close();
        if (running) {
            QFile status(QFileInfo(d.places().configFile()).absoluteDir().filePath("service-status.json"));
            if (!status.open(QIODevice::WriteOnly) || status.write(statusFile(d.places().configFile())) < 0)
                qFatal("cannot write the status file");
        }
        d.build();
        d.window()->show();
        d.configuration().reload();
        if (d.configuration().radioCount() != count)
            qFatal("the configuration did not load");
        if (running) {
            d.service().refreshService();
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
                if (d.discovery().discoveryOf(1).dot == discovery::Dot::Green)
                    loop.quit();
            });
            poll.start(10);
            QTimer::singleShot(120000, &loop, [] { qFatal("the window did not read the status file"); });
            loop.exec();
        }
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void print(const char *what, int count, const std::vector<Sample> &samples);

void print(const char *what, const char *step, int count, bool running, const std::vector<Sample> &samples)
{
    print((QByteArray(what) + step + (running ? " (service on)" : "")).constData(), count, samples);
}

void print(const char *what, int count, const std::vector<Sample> &samples)
{
    std::vector<double> wall, cpu;
    for (const Sample &sample : samples) {
        wall.push_back(sample.wallMs);
        cpu.push_back(sample.cpuMs);
    }
    std::printf("%-42s %6d radios  wall %9.3f ms  cpu %9.3f ms  (median of %zu)\n", what, count, median(wall), median(cpu),
        samples.size());
}

// Clicks `button` with the list on row 1 and waits for the save it starts to complete.
void edit(TimingApplication &app, Loaded &loaded, QAbstractButton *button, const QByteArray &name, std::vector<Sample> &clicks,
    bool whole = false)
{
    loaded.d.window()->selectRow(1);
    app.completionName = name + " completion";
    QEventLoop loop;
    const QMetaObject::Connection finished
        = QObject::connect(&loaded.d.configuration(), &ConfigurationController::saveFinished, &loop, [&app, &loop] {
              app.finishedInside = true;
              ++app.saves;
              loop.quit();
          });
    QTimer::singleShot(120000, &loop, [] { qFatal("the save did not finish"); });
    Step step;
    button->click();
    if (!whole)
        clicks.push_back(step.end(name + " click"));
    if (loaded.d.gate().isClosed())
        loop.exec();
    if (whole)
        clicks.push_back(step.end(name + " whole edit"));
    QObject::disconnect(finished);
}

void edits(TimingApplication &app, int count, int repeats, bool running)
{
    Loaded loaded(count, running);
    const QByteArray suffix = ' ' + QByteArray::number(count) + (running ? " running" : "");
    const QMetaObject::Connection takenUp = QObject::connect(
        &loaded.d.discovery(), &DiscoveryController::changed, &app, [&app] { app.statusTakenUpInside = true; });
    app.statusReadName = "status read" + suffix;
    app.rowsChangedName = "rows changed" + suffix;
    for (const char *what : { "toggle", "remove" }) {
        const QByteArray name = QByteArray(what) + suffix;
        QAbstractButton *removeButton = nullptr;
        for (QPushButton *candidate : loaded.d.window()->findChildren<QPushButton *>())
            if (candidate->text() == QStringLiteral("Remove Radio"))
                removeButton = candidate;
        QAbstractButton *button = qstrcmp(what, "toggle") == 0
            ? static_cast<QAbstractButton *>(loaded.d.window()->findChild<QCheckBox *>(QStringLiteral("includeInDiscovery")))
            : removeButton;
        std::vector<Sample> clicks;
        app.completions.clear();
        // A removal needs a second row to select.
        const int times = button == removeButton ? std::min(repeats, count - 2) : repeats;
        for (int i = 0; i < times; ++i)
            edit(app, loaded, button, name, clicks);
        print(what, ": click handler", count, running, clicks);
        print(what, ": save's completion", count, running, app.completions);
        // Once more from the click to the save's completion on every thread, to count its parses.
        app.timeCompletion = false;
        std::vector<Sample> whole;
        edit(app, loaded, button, name, whole, true);
        app.timeCompletion = true;
        print(what, ": whole edit", count, running, whole);
    }
    if (running) {
        // The status file read again, as on every status check and every change in its folder: the
        // event that takes the background read up on the main thread.
        app.statusReads.clear();
        app.timingStatusReads = true;
        for (int i = 0; i < repeats; ++i) {
            QEventLoop loop;
            const QMetaObject::Connection read
                = QObject::connect(&loaded.d.discovery(), &DiscoveryController::changed, &loop, &QEventLoop::quit);
            QTimer::singleShot(120000, &loop, [] { qFatal("the status file was not read"); });
            loaded.d.discovery().refresh();
            loop.exec();
            QObject::disconnect(read);
        }
        app.timingStatusReads = false;
        print("status read", ": taken up", count, running, app.statusReads);
    }
    QObject::disconnect(takenUp);
    std::vector<Sample> commits;
    for (int i = 0; i < repeats; ++i) {
        Step step;
        (void)commit::run(loaded.places, loaded.d.configuration().draft());
        commits.push_back(step.end("commit" + suffix));
    }
    print("the commit", " alone", count, running, commits);
}

// The same document through this program's parser and writer and through RapidJSON's DOM and
// writer, read with the flags ours uses: numbers kept as text, the encoding checked, no recursion.
void json(int count, int repeats)
{
    const QByteArray text = configuration(count);
    const QByteArray suffix = ' ' + QByteArray::number(count);
    std::vector<Sample> ourParse, ourWrite, theirParse, theirWrite;
    std::optional<QByteArray> ourText;
    std::string theirText;
    for (int i = 0; i < repeats; ++i) {
        Step parsing;
        const auto parsed = platform::parseJson(text);
        ourParse.push_back(parsing.end("our parse" + suffix));
        const platform::JsonValue value = std::get<platform::JsonValue>(parsed);
        Step writing;
        ourText = platform::writeJson(value);
        ourWrite.push_back(writing.end("our write" + suffix));

        rapidjson::Document document;
        Step theirParsing;
        document.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag
            | rapidjson::kParseIterativeFlag>(text.constData(), size_t(text.size()));
        theirParse.push_back(theirParsing.end("rapidjson parse" + suffix));
        if (document.HasParseError())
            qFatal("RapidJSON refused the document");
        Step theirWriting;
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 4);
        document.Accept(writer);
        theirText.assign(buffer.GetString(), buffer.GetSize());
        theirWrite.push_back(theirWriting.end("rapidjson write" + suffix));
    }
    if (ourText != text)
        qFatal("the writer did not give back the bytes it read");
    print("parse: ours", count, ourParse);
    print("parse: RapidJSON DOM", count, theirParse);
    print("write: ours", count, ourWrite);
    print("write: RapidJSON", count, theirWrite);
    std::printf("%-42s %6d radios  %lld bytes (RapidJSON's: %zu)\n", "document", count, qint64(text.size()), theirText.size());
}

} // namespace

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    const bool underCallgrind = RUNNING_ON_VALGRIND;
    // The sizes to measure, from the command line; all three when none is given.
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(QByteArray(argv[i]).toInt());
    if (counts.empty())
        counts = { 10, 1000, 10000 };
    for (const int count : counts) {
        const int repeats = underCallgrind ? 1 : (count >= 10000 ? 5 : 15);
        json(count, repeats);
        edits(app, count, repeats, false);
        edits(app, count, repeats, true);
    }
    std::printf("saves: %d\n", app.saves);
    return 0;
}
