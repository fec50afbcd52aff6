#include "AgentRun.h"

#include "daemon/ConfigImport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <sys/stat.h>

using agentrun::Run;
using agentrun::runService;

namespace {

using Snapshot = QMap<QString, QByteArray>;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below `root`, with its content.
Snapshot snapshot(const QString &root)
{
    Snapshot files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readFile(path));
    }
    return files;
}

QByteArray radiosDocument(int n)
{
    return QByteArray(R"({"radios":[{"ipAddress":"10.0.0.)") + QByteArray::number(n) + R"("}]})";
}

// The backups' contents, oldest first.
QByteArrayList backupsIn(const QString &configDir)
{
    const QDir backups(configDir + QStringLiteral("/backups"));
    QByteArrayList contents;
    for (const QString &name : backups.entryList(QDir::Files, QDir::Name))
        contents << readFile(backups.filePath(name));
    return contents;
}

bool hasDuplicates(QByteArrayList contents)
{
    std::sort(contents.begin(), contents.end());
    return std::adjacent_find(contents.cbegin(), contents.cend()) != contents.cend();
}

// The atomic writer's temporaries anywhere below root.
QStringList temporariesBelow(const QString &root)
{
    static const QRegularExpression temporary(QStringLiteral(R"(^\..+\.tmp-[0-9a-f]{8}$)"));
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (temporary.match(QFileInfo(path).fileName()).hasMatch())
            found << path;
    }
    return found;
}

uint modeOf(const QString &path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 01000;
}

// Sets the process's umask for as long as it lives; children started meanwhile inherit it.
class Umask {
public:
    explicit Umask(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

class ImportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void firstImportCreatesTheFolder();
    void replacesByteForByteAndKeepsABackup();
    void keepsTheTenNewestBackups();
    void refusesInvalidDocument_data();
    void refusesInvalidDocument();
    void acceptsWhatTheConfiguratorAccepts_data();
    void acceptsWhatTheConfiguratorAccepts();
    void killedBeforeReplaceLeavesTheOldFileWhole();
    void parallelImportsLoseNothing();
    void killedAtEveryStep();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void takesADocumentUpToTheStatedSize();
    void dropsTheByteOrderMark();
    void modesIgnoreTheUmask_data();
    void modesIgnoreTheUmask();

private:
    // Where documents to import are put, away from the configuration folder.
    QString incoming(const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(QStringLiteral("incoming/%1.json").arg(++m_documents));
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    Run import(const QString &config, const QByteArray &bytes)
    {
        return runService({ "--config", config, "--import", incoming(bytes) });
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_documents = 0;
    QString m_configDir;
    QString m_config;
};

void ImportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_configDir = m_dir->filePath(QStringLiteral("config"));
    m_config = m_configDir + QStringLiteral("/tarnwick.json");
}

void ImportTest::firstImportCreatesTheFolder()
{
    const QString config = m_dir->filePath(QStringLiteral("not/there/yet/tarnwick.json"));
    const Run run = import(config, radiosDocument(1));
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(snapshot(m_dir->filePath(QStringLiteral("not"))),
        Snapshot({ { QStringLiteral("there/yet/tarnwick.json"), radiosDocument(1) },
            { QStringLiteral("there/yet/tarnwick.json.lock"), QByteArray() } }));
}

void ImportTest::replacesByteForByteAndKeepsABackup()
{
    // Layout, line ends, escapes and members the importer does not know all survive.
    const QByteArray document = "{\r\n\t\"radios\" : [ {\"name\": \"\xC3\x98rsted \\u00e9\", \"ipAddress\": \"10.0.0.7\",\r\n"
                                "\t\"future\": {\"x\": [1, 2.50, null]}} ],\r\n  \"version\":3 }";
    const QByteArray previous = "{\"radios\": []}\n";
    QVERIFY(writeFile(m_config, previous));

    // Far from UTC, so a backup named in local time would show.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("XYZ-5:30"));
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const Run run = runService({ "--config", m_config, "--import", incoming(document) }, environment);
    QVERIFY2(run.exitCode == 0, run.output.constData());

    Snapshot files = snapshot(m_configDir);
    QCOMPARE(files.take(QStringLiteral("tarnwick.json.lock")), QByteArray());
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.value(QStringLiteral("tarnwick.json")), document);
    const QString backup = files.firstKey();
    QCOMPARE(files.value(backup), previous);

    static const QRegularExpression name(QStringLiteral(R"(^backups/tarnwick-(\d{8}T\d{6}\.\d{3})Z\.json$)"));
    const QRegularExpressionMatch match = name.match(backup);
    QVERIFY2(match.hasMatch(), qPrintable(backup));
    const QString text = match.captured(1);
    const QDateTime stamp(QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd")),
        QTime::fromString(text.mid(9), QStringLiteral("HHmmss.zzz")), Qt::UTC);
    QVERIFY(stamp.isValid());
    QVERIFY2(qAbs(stamp.secsTo(started)) < 60, qPrintable(backup));
}

void ImportTest::keepsTheTenNewestBackups()
{
    QVERIFY(writeFile(m_config, radiosDocument(0)));
    // Not a backup: pruning must leave it alone.
    QVERIFY(writeFile(m_configDir + QStringLiteral("/backups/notes.txt"), "mine"));

    // All at one instant, as if the clock stood still: the names must still
    // differ and keep the order the imports happened in.
    agent::ImportOptions options;
    const QDateTime instant = QDateTime::currentDateTimeUtc();
    options.now = [instant] { return instant; };
    for (int n = 1; n <= 11; ++n) {
        const agent::ImportResult result = agent::importConfiguration(m_config, incoming(radiosDocument(n)), options);
        QVERIFY2(result.ok, qPrintable(result.message));
    }

    QCOMPARE(readFile(m_config), radiosDocument(11));
    const QDir backups(m_configDir + QStringLiteral("/backups"));
    QStringList names = backups.entryList(QDir::Files, QDir::Name);
    QVERIFY(names.removeOne(QStringLiteral("notes.txt")));
    QByteArrayList kept;
    for (const QString &name : names)
        kept << readFile(backups.filePath(name));
    // Name order is import order: the oldest (document 0) went, 1..10 stayed.
    QByteArrayList expected;
    for (int n = 1; n <= 10; ++n)
        expected << radiosDocument(n);
    QCOMPARE(kept, expected);
}

void ImportTest::refusesInvalidDocument_data()
{
    QTest::addColumn<QByteArray>("document"); // null: the file does not exist
    QTest::addColumn<QString>("expected");

    QTest::newRow("no such file") << QByteArray() << "Cannot read";
    QTest::newRow("empty") << QByteArray("") << "JSON text is not valid";
    QTest::newRow("not JSON") << QByteArray(R"({"radios": [)") << "JSON text is not valid";
    QTest::newRow("invalid UTF-8") << QByteArray("{\"radios\":[{\"ipAddress\":\"10.0.0.1\",\"name\":\"\xC3\x28\"}]}")
                                   << "not valid UTF-8";
    QTest::newRow("half a surrogate pair") << QByteArray(R"({"radios":[{"name":"\udc00"}]})") << "JSON text is not valid";
    QTest::newRow("raw control character") << QByteArray("{\"radios\":[{\"name\":\"a\x01"
                                                         "b\"}]}")
                                           << "JSON text is not valid";
    QTest::newRow("list at the top") << QByteArray(R"([{"ipAddress":"10.0.0.1"}])") << "top level";
    QTest::newRow("no radios") << QByteArray(R"({"radio":[]})") << R"(no "radios" list)";
    QTest::newRow("radios not a list") << QByteArray(R"({"radios":{"ipAddress":"10.0.0.1"}})") << R"("radios" must be a list)";
    QTest::newRow("radio not an object") << QByteArray(R"({"radios":[{"ipAddress":"10.0.0.1"},"10.0.0.2"]})")
                                         << R"(Radio 2 in "radios" must be an object)";
}

void ImportTest::refusesInvalidDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);

    QVERIFY(writeFile(m_config, radiosDocument(1)));
    QVERIFY(writeFile(m_configDir + QStringLiteral("/backups/tarnwick-20240101T000000.000Z.json"), radiosDocument(0)));
    const Snapshot before = snapshot(m_configDir);

    const QString path = document.isNull() ? m_dir->filePath(QStringLiteral("missing.json")) : incoming(document);
    const Run run = runService({ "--config", m_config, "--import", path });
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode != 0, run.output.constData());
    QVERIFY2(QString::fromUtf8(run.output).contains(expected), run.output.constData());
    QCOMPARE(snapshot(m_configDir), before);
}

void ImportTest::acceptsWhatTheConfiguratorAccepts_data()
{
    // A save reads the details of a radio without an address only when it needs them; the
    // configurator keeps such radios, so the commit must not refuse them.
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("no address") << QByteArray(R"({"radios":[{"ipAddress":"10.0.0.1"},{"name":"Shack"}]})");
    QTest::newRow("address not text") << QByteArray(R"({"radios":[{"ipAddress":10}]})");
    QTest::newRow("empty address") << QByteArray(R"({"radios":[{"name":"","ipAddress":""}]})");
    QTest::newRow("no radios yet") << QByteArray(R"({"radios":[]})");
}

void ImportTest::acceptsWhatTheConfiguratorAccepts()
{
    QFETCH(QByteArray, document);
    const Run run = import(m_config, document);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(readFile(m_config), document);
}

void ImportTest::killedBeforeReplaceLeavesTheOldFileWhole()
{
    QByteArray previous = radiosDocument(1);
    previous.append(256 * 1024, ' '); // big enough that a torn write would show
    QVERIFY(writeFile(m_config, previous));
    QByteArray replacement = radiosDocument(2);
    replacement.append(512 * 1024, '\n');

    const Run killed = agentrun::runProgram(
        QStringLiteral(TARNWICK_IMPORT_INTERRUPTED_BIN), { m_config, incoming(replacement), "before replace" });
    QVERIFY(killed.finished);
    // Only a kill proves it stopped between writing and replacing.
    QVERIFY2(killed.exitStatus == QProcess::CrashExit, killed.output.constData());
    QCOMPARE(readFile(m_config), previous);

    // Whatever the killed run left behind does not get in the next one's way.
    const Run run = import(m_config, replacement);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(readFile(m_config), replacement);
}

void ImportTest::parallelImportsLoseNothing()
{
    // Each round: two imports of one configuration at once. Whichever goes first, both
    // documents and the one they replaced are all still there, each once.
    for (int round = 0; round < 40; ++round) {
        const QString config = m_dir->filePath(QStringLiteral("round%1/tarnwick.json").arg(round));
        QVERIFY(writeFile(config, radiosDocument(0)));
        const QByteArray first = radiosDocument(1);
        const QByteArray second = radiosDocument(2);
        QProcess a;
        QProcess b;
        a.start(QStringLiteral(TARNWICK_SERVICE_BIN), { "--config", config, "--import", incoming(first) });
        b.start(QStringLiteral(TARNWICK_SERVICE_BIN), { "--config", config, "--import", incoming(second) });
        QVERIFY(a.waitForFinished(30000) && b.waitForFinished(30000));
        QVERIFY2(a.exitCode() == 0 && b.exitCode() == 0, a.readAll() + b.readAll());

        const QByteArray committed = readFile(config);
        QByteArrayList everything = backupsIn(QFileInfo(config).absolutePath()) << committed;
        std::sort(everything.begin(), everything.end());
        QCOMPARE(everything, QByteArrayList({ radiosDocument(0), first, second }));
        QVERIFY(committed == first || committed == second);
    }
}

void ImportTest::killedAtEveryStep()
{
    // Ten backups already, so the pruning steps are reached too.
    QVERIFY(writeFile(m_config, radiosDocument(0)));
    for (int n = 1; n <= 10; ++n)
        QVERIFY(import(m_config, radiosDocument(n)).exitCode == 0);

    int document = 100;
    bool finished = false;
    for (int step = 1; step <= 40 && !finished; ++step) {
        const QByteArray before = readFile(m_config);
        QByteArray next = radiosDocument(++document);
        next.append(64 * 1024, ' '); // a torn write would show
        const Run killed = agentrun::runProgram(
            QStringLiteral(TARNWICK_IMPORT_INTERRUPTED_BIN), { m_config, incoming(next), QString::number(step) });
        QVERIFY(killed.finished);
        finished = killed.exitStatus == QProcess::NormalExit;
        QVERIFY2(finished ? killed.exitCode == 3 : true, killed.output.constData());

        const QByteArray after = readFile(m_config);
        QVERIFY2(after == before || after == next, qPrintable(QStringLiteral("killed at step %1").arg(step)));
        QVERIFY2(!hasDuplicates(backupsIn(m_configDir)), qPrintable(QStringLiteral("killed at step %1").arg(step)));

        // The next import cleans up after the killed one and keeps no second copy of a backup.
        const Run run = import(m_config, radiosDocument(++document));
        QVERIFY2(run.exitCode == 0, run.output.constData());
        QCOMPARE(readFile(m_config), radiosDocument(document));
        QCOMPARE(temporariesBelow(m_configDir), QStringList());
        const QByteArrayList backups = backupsIn(m_configDir);
        QVERIFY2(!hasDuplicates(backups), qPrintable(QStringLiteral("after a kill at step %1").arg(step)));
        QCOMPARE(backups.size(), 10);
        QCOMPARE(backups.last(), after);
    }
    QVERIFY2(finished, "the import never got through all its steps");
}

void ImportTest::refusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << "folder"
                            << "it is not a regular file";
    QTest::newRow("pipe nobody writes to") << "fifo"
                                           << "it is not a regular file";
    QTest::newRow("endless device") << "/dev/zero"
                                    << "it is not a regular file";
    QTest::newRow("one byte too large") << "large"
                                        << "it is larger than 4 MiB";
}

void ImportTest::refusesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QVERIFY(writeFile(m_config, radiosDocument(1)));
    const Snapshot before = snapshot(m_configDir);

    QString path = kind.startsWith(u'/') ? kind : m_dir->filePath(kind);
    if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"large")
        path = incoming(QByteArray(R"({"radios":[],"pad":")") + QByteArray(document::maxBytes - 21, 'x') + "\"}");

    const Run run = runService({ "--config", m_config, "--import", path });
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 1, run.output.constData());
    QVERIFY2(QString::fromUtf8(run.output).contains(path + QStringLiteral(" cannot be imported: ") + expected),
        run.output.constData());
    QVERIFY2(run.elapsedMs < 5000, qPrintable(QString::number(run.elapsedMs)));
    QCOMPARE(snapshot(m_configDir), before);
}

void ImportTest::takesADocumentUpToTheStatedSize()
{
    const QByteArray largest = QByteArray(R"({"radios":[],"pad":")") + QByteArray(document::maxBytes - 22, 'x') + "\"}";
    QCOMPARE(largest.size(), document::maxBytes);
    const Run run = import(m_config, largest);
    QVERIFY2(run.exitCode == 0, run.output.left(200).constData());
    QCOMPARE(readFile(m_config), largest);
}

void ImportTest::dropsTheByteOrderMark()
{
    const Run run = import(m_config, "\xEF\xBB\xBF" + radiosDocument(1));
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(readFile(m_config), radiosDocument(1));
}

void ImportTest::modesIgnoreTheUmask_data()
{
    QTest::addColumn<uint>("existing"); // 0: no configuration yet
    QTest::addColumn<uint>("umask");
    QTest::newRow("first import, umask 000") << 0u << 0u;
    QTest::newRow("first import, umask 277") << 0u << 0277u;
    QTest::newRow("private configuration") << 0600u << 0u;
    QTest::newRow("configuration others may read") << 0644u << 0u;
    QTest::newRow("group-readable configuration") << 0640u << 022u;
}

void ImportTest::modesIgnoreTheUmask()
{
    QFETCH(uint, existing);
    QFETCH(uint, umask);
    const QString config = m_dir->filePath(QStringLiteral("Library/TarnwickPro/tarnwick.json"));
    const QString folder = QFileInfo(config).absolutePath();
    if (existing) {
        QVERIFY(writeFile(config, radiosDocument(0)));
        QVERIFY(::chmod(QFile::encodeName(config).constData(), mode_t(existing)) == 0);
    }
    const QString document = incoming(radiosDocument(1));
    Run run;
    {
        const Umask mask { mode_t(umask) };
        run = runService({ "--config", config, "--import", document });
    }
    QVERIFY2(run.exitCode == 0, run.output.constData());

    QCOMPARE(modeOf(config), existing ? existing : 0600u);
    QCOMPARE(modeOf(config + QStringLiteral(".lock")) & ~0600u, 0u);
    if (!existing) {
        QCOMPARE(modeOf(folder), 0700u);
        QCOMPARE(modeOf(QFileInfo(folder).absolutePath()), 0700u);
        return;
    }
    QCOMPARE(modeOf(folder + QStringLiteral("/backups")), 0700u);
    const QStringList backups = QDir(folder + QStringLiteral("/backups")).entryList(QDir::Files);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(modeOf(folder + QStringLiteral("/backups/") + backups.first()), existing);
}

QTEST_GUILESS_MAIN(ImportTest)
#include "test_agent_import.moc"
