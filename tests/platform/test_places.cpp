#include "platform/Places.h"
#include "platform/Trash.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class PlacesTest : public QObject {
    Q_OBJECT
private slots:
    void folders_data();
    void folders();
    void freedesktopBasesFromTheEnvironmentOnlyWhenAbsolute();
    void bundleIsStandardisedAndMovable();
    void freedesktopPlacesAreWhereQtPutsThings();
    void trashIsMadeForTheUserAlone();
};

using platform::Places;
Q_DECLARE_METATYPE(Places)

void PlacesTest::folders_data()
{
    QTest::addColumn<Places>("places");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("expected");

    const QString b = QStringLiteral("net.tarnwick.TarnwickPro.configure");
    const Places mac = Places::forMacOS(
        QStringLiteral("/Applications/TarnwickPro.app"), QStringLiteral("/Users/ann"), QStringLiteral("/tmp"), 501);
    QTest::newRow("macOS") << mac << QStringLiteral("MacOS:Launchd")
                           << QStringList { QStringLiteral("/Users/ann/Library/Application Support/TarnwickPro/config.json"),
                                  QStringLiteral("/Users/ann/Library/Application Support/TarnwickPro/service-action.log"),
                                  QStringLiteral("/Users/ann/Library/Application Support/TarnwickPro/TarnwickPro"),
                                  QStringLiteral("/Users/ann/Library/Application Support/Quorvane"), QString(),
                                  QStringLiteral("/Users/ann/Library/Caches/") + b,
                                  QStringLiteral("/Users/ann/Library/Saved Application State/") + b
                                      + QStringLiteral(".savedState"),
                                  QStringLiteral("/Users/ann/Library/Preferences/") + b + QStringLiteral(".plist"),
                                  QStringLiteral("/Users/ann/.Trash"),
                                  QStringLiteral("/Users/ann/Library/LaunchAgents/") + b + QStringLiteral(".plist"),
                                  QStringLiteral("/Users/ann/.config/systemd/user/x.service") };

    const Places freedesktop = Places::forLinux(
        QStringLiteral("/opt/TarnwickPro/TarnwickPro.app"), QStringLiteral("/home/ann"), QStringLiteral("/tmp"), 1000);
    QTest::newRow("Linux") << freedesktop << QStringLiteral("Linux:Systemd")
                           << QStringList { QStringLiteral("/home/ann/.config/TarnwickPro/config.json"),
                                  QStringLiteral("/home/ann/.config/TarnwickPro/service-action.log"),
                                  QStringLiteral("/home/ann/.config/TarnwickPro/TarnwickPro"),
                                  QStringLiteral("/home/ann/.config/Quorvane"),
                                  QStringLiteral("/home/ann/Library/Application Support/TarnwickPro"),
                                  QStringLiteral("/home/ann/.cache/") + b, QStringLiteral("/home/ann/.local/state/") + b,
                                  QStringLiteral("/home/ann/.config/") + b + QStringLiteral(".conf"),
                                  QStringLiteral("/home/ann/.local/share/Trash"),
                                  QStringLiteral("/home/ann/Library/LaunchAgents/") + b + QStringLiteral(".plist"),
                                  QStringLiteral("/home/ann/.config/systemd/user/x.service") };
}

void PlacesTest::folders()
{
    QFETCH(Places, places);
    QFETCH(QString, desktop);
    QFETCH(QStringList, expected);
    const QString b = QStringLiteral("net.tarnwick.TarnwickPro.configure");
    const QStringList actual { places.configFile(), places.serviceActionLog(), places.installedServiceExecutable(),
        places.legacyConfigFolder, places.oldConfigFolder, places.cacheFolder(b), places.savedStateItem(b),
        places.settingsFile(b), places.trashFolder, places.launchAgentFile(b),
        places.systemdUnitFile(QStringLiteral("x.service")) };
    QCOMPARE(actual, expected);
    const QString kinds = QString::fromLatin1(places.desktop == platform::Desktop::MacOS ? "MacOS" : "Linux") + QLatin1Char(':')
        + QString::fromLatin1(places.serviceManager == platform::ServiceManager::Launchd ? "Launchd" : "Systemd");
    QCOMPARE(kinds, desktop);
    QCOMPARE(places.resource(QStringLiteral("TarnwickPro")), places.bundle + QStringLiteral("/Contents/Resources/TarnwickPro"));
}

void PlacesTest::freedesktopBasesFromTheEnvironmentOnlyWhenAbsolute()
{
    const platform::XdgBases bases { QStringLiteral("/x/conf/"), QStringLiteral("relative/cache"), QStringLiteral("/x/data"),
        QString() };
    const Places places
        = Places::forLinux(QStringLiteral("/b.app"), QStringLiteral("/home/ann"), QStringLiteral("/tmp"), 1, bases);
    QCOMPARE(places.configFolder, QStringLiteral("/x/conf/TarnwickPro"));
    QCOMPARE(places.legacyConfigFolder, QStringLiteral("/x/conf/Quorvane"));
    QCOMPARE(places.settingsFile(QStringLiteral("d")), QStringLiteral("/x/conf/d.conf"));
    QCOMPARE(places.systemdUserFolder, QStringLiteral("/x/conf/systemd/user"));
    QCOMPARE(places.cachesFolder, QStringLiteral("/home/ann/.cache"));
    QCOMPARE(places.trashFolder, QStringLiteral("/x/data/Trash"));
    QCOMPARE(places.savedStateFolder, QStringLiteral("/home/ann/.local/state"));
    // The old folder is always under the home folder: that is where earlier builds put it.
    QCOMPARE(places.oldConfigFolder, QStringLiteral("/home/ann/Library/Application Support/TarnwickPro"));
}

void PlacesTest::bundleIsStandardisedAndMovable()
{
    const Places places = Places::forMacOS(
        QStringLiteral("/A/TarnwickPro.app/Contents/MacOS/../.."), QStringLiteral("/h"), QStringLiteral("/t"), 5);
    QCOMPARE(places.bundle, QStringLiteral("/A/TarnwickPro.app"));
    QCOMPARE(places.resources, QStringLiteral("/A/TarnwickPro.app/Contents/Resources"));
    const Places moved = places.withBundle(QStringLiteral("/B/Other.app"));
    QCOMPARE(moved.resources, QStringLiteral("/B/Other.app/Contents/Resources"));
    QCOMPARE(moved.configFolder, places.configFolder);
    QCOMPARE(moved.uid, 5u);
}

// The settings files are Qt's to write (QSettings for an identifier domain), and the Trash
// must be the one Qt, like the file managers, uses (QFile::moveToTrash). The places must
// name the files Qt really uses.
void PlacesTest::freedesktopPlacesAreWhereQtPutsThings()
{
#ifdef Q_OS_MACOS
    QSKIP("Qt keeps these in the macOS folders");
#endif
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("conf"));
    const QString data = home.filePath(QStringLiteral("data"));
    qputenv("HOME", home.path().toUtf8()); // the Trash of the home's own file system
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    const Places places = Places::forLinux(QStringLiteral("/b.app"), home.path(), home.path(), 1, { config, {}, data, {} });

    const QString domain = QStringLiteral("net.tarnwick.TarnwickPro.configure");
    QCOMPARE(QSettings(domain).fileName(), places.settingsFile(domain));

    // Qt 6.4 needs the Trash's parent to exist: without it, moveToTrash reports success
    // and leaves the file in "files/" below the working folder.
    QVERIFY(QDir().mkpath(places.trashFolder));
    const QString file = home.filePath(QStringLiteral("doomed.txt"));
    QFile created(file);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();
    QVERIFY(QFile::moveToTrash(file));
    QVERIFY(QFileInfo::exists(places.trashFolder + QStringLiteral("/files/doomed.txt")));
    QVERIFY(QFileInfo::exists(places.trashFolder + QStringLiteral("/info/doomed.txt.trashinfo")));
}

// A fresh account has no data folder yet: the move makes it and the Trash inside it,
// both the user's alone whatever the umask, and the item really lands there.
void PlacesTest::trashIsMadeForTheUserAlone()
{
#ifdef Q_OS_MACOS
    QSKIP("the macOS Trash is the system's");
#endif
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    const QString file = home.filePath(QStringLiteral("doomed.txt"));
    QFile created(file);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();

    const mode_t previous = ::umask(022);
    const bool moved = platform::moveToTrash(file, data + QStringLiteral("/Trash"));
    ::umask(previous);
    QVERIFY(moved);
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/Trash/files/doomed.txt")));
    for (const QString &made : { data, data + QStringLiteral("/Trash") }) {
        struct stat status { };
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
    }
}

QTEST_GUILESS_MAIN(PlacesTest)
#include "test_places.moc"
