#include "platform/ConfigurationMove.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

class ConfigurationMoveTest : public QObject {
    Q_OBJECT
private slots:
    void movesTheWholeFolderOnce_data();
    void movesTheWholeFolderOnce();
    void neverOverwritesAnExistingFolder();
    void finishesAMoveCutShortWhileCopying();
    void finishesAMoveCutShortWhileRemoving();
};

namespace {

void write(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

// What a user would miss: every entry with its kind, permissions and contents (or link target).
QStringList tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        QString what;
        if (info.isSymLink())
            what = QStringLiteral("link ")
                + QString::fromStdString(std::filesystem::read_symlink(info.filePath().toStdString()).string());
        else if (info.isDir())
            what = QStringLiteral("folder");
        else {
            QFile file(info.filePath());
            what = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<unreadable>");
        }
        entries << QStringLiteral("%1 %2 %3").arg(name).arg(int(info.permissions()), 0, 16).arg(what);
    }
    entries.sort();
    return entries;
}

// A configuration as a Linux user of an earlier build has it.
void fillConfiguration(const QString &folder)
{
    write(folder + QStringLiteral("/config.json"), R"({"radios":[{"serialNumber":"1234"}]})");
    write(folder + QStringLiteral("/config.json.backup"), R"({"radios":[]})");
    write(folder + QStringLiteral("/service-action.log"), "Could not start");
    write(folder + QStringLiteral("/TarnwickPro"),
        "\x7f"
        "ELF service",
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    write(folder + QStringLiteral("/radios/notes.txt"), "kept");
    QVERIFY(QFile::link(QStringLiteral("config.json"), folder + QStringLiteral("/current.json")));
}

struct Home {
    QTemporaryDir root;
    platform::Places places;

    explicit Home(const QString &configBase = {})
        : places(platform::Places::forLinux(
            QStringLiteral("/b/TarnwickPro.app"), root.path(), root.path(), 1000, { configBase, {}, {}, {} }))
    {
    }
    QString moving() const { return places.oldConfigFolder + QStringLiteral(".moving"); }
    QString partial() const { return places.configFolder + QStringLiteral(".partial"); }
};

QStringList expectedTree()
{
    QTemporaryDir scratch;
    fillConfiguration(scratch.path());
    return tree(scratch.path());
}

} // namespace

void ConfigurationMoveTest::movesTheWholeFolderOnce_data()
{
    QTest::addColumn<bool>("otherFileSystem");
    QTest::newRow("same file system: one rename") << false;
    // /dev/shm is a tmpfs, so the rename fails there and the copy road is taken.
    QTest::newRow("configuration on another file system") << true;
}

void ConfigurationMoveTest::movesTheWholeFolderOnce()
{
    QFETCH(bool, otherFileSystem);
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tarnwick-XXXXXX"));
    if (otherFileSystem && !elsewhere.isValid())
        QSKIP("no /dev/shm here");
    Home home(otherFileSystem ? elsewhere.path() + QStringLiteral("/config") : QString());
    fillConfiguration(home.places.oldConfigFolder);
    const QStringList before = tree(home.places.oldConfigFolder);
    QCOMPARE(before, expectedTree());

    platform::moveOldConfiguration(home.places);
    QCOMPARE(tree(home.places.configFolder), before);
    QVERIFY(!QFileInfo::exists(home.places.oldConfigFolder));
    QVERIFY(!QFileInfo::exists(home.moving()));
    QVERIFY(!QFileInfo::exists(home.partial()));

    // The next start finds nothing left to do, and a new old folder is not taken over.
    write(home.places.inConfigFolder(QStringLiteral("config.json")), "{}");
    write(home.places.oldConfigFolder + QStringLiteral("/config.json"), R"({"radios":[1]})");
    platform::moveOldConfiguration(home.places);
    QCOMPARE(tree(home.places.configFolder).filter(QStringLiteral("config.json 6")),
        QStringList { QStringLiteral("config.json 6644 {}") });
    QVERIFY(QFileInfo::exists(home.places.oldConfigFolder));
}

void ConfigurationMoveTest::neverOverwritesAnExistingFolder()
{
    Home home;
    fillConfiguration(home.places.oldConfigFolder);
    write(home.places.configFile(), R"({"radios":[]})");
    const QStringList oldBefore = tree(home.places.oldConfigFolder);
    const QStringList newBefore = tree(home.places.configFolder);

    platform::moveOldConfiguration(home.places);
    QCOMPARE(tree(home.places.oldConfigFolder), oldBefore);
    QCOMPARE(tree(home.places.configFolder), newBefore);

    // An empty folder, or a link in the way, counts as existing too.
    Home empty;
    fillConfiguration(empty.places.oldConfigFolder);
    QVERIFY(QDir().mkpath(empty.places.configFolder));
    platform::moveOldConfiguration(empty.places);
    QCOMPARE(tree(empty.places.configFolder), QStringList());
    QCOMPARE(tree(empty.places.oldConfigFolder), oldBefore);

    Home linked;
    fillConfiguration(linked.places.oldConfigFolder);
    QDir().mkpath(QFileInfo(linked.places.configFolder).absolutePath());
    QVERIFY(QFile::link(linked.root.path() + QStringLiteral("/nowhere"), linked.places.configFolder));
    platform::moveOldConfiguration(linked.places);
    QVERIFY(!QFileInfo::exists(linked.root.path() + QStringLiteral("/nowhere")));
    QCOMPARE(tree(linked.places.oldConfigFolder), oldBefore);
}

// What a stop in the middle of the copy road leaves: the old folder already set
// aside whole, and a partial copy with a cut-off file beside the new place.
void ConfigurationMoveTest::finishesAMoveCutShortWhileCopying()
{
    Home home;
    fillConfiguration(home.moving());
    write(home.partial() + QStringLiteral("/config.json"), R"({"radi)");
    write(home.partial() + QStringLiteral("/stray"), "not from the old folder");

    platform::moveOldConfiguration(home.places);
    QCOMPARE(tree(home.places.configFolder), expectedTree());
    QVERIFY(!QFileInfo::exists(home.moving()));
    QVERIFY(!QFileInfo::exists(home.partial()));
    QVERIFY(!QFileInfo::exists(home.places.oldConfigFolder));
}

// A stop while the set-aside old folder was being removed: the new folder is
// complete and stays as it is; only the rest of the old one goes.
void ConfigurationMoveTest::finishesAMoveCutShortWhileRemoving()
{
    Home home;
    fillConfiguration(home.places.configFolder);
    write(home.places.configFile(), R"({"radios":[{"serialNumber":"moved"}]})");
    const QStringList moved = tree(home.places.configFolder);
    write(home.moving() + QStringLiteral("/radios/notes.txt"), "what was not removed yet");

    platform::moveOldConfiguration(home.places);
    QCOMPARE(tree(home.places.configFolder), moved);
    QVERIFY(!QFileInfo::exists(home.moving()));
}

QTEST_GUILESS_MAIN(ConfigurationMoveTest)
#include "test_configuration_move.moc"
