#include "FixtureData.h"
#include "core/DataPaths.h"
#include "platform/Identifiers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(platform::XdgBases)

class DataRemovalTest : public QObject {
    Q_OBJECT
private slots:
    void pathsInOrder_data();
    void pathsInOrder();
    void removesWhatExistsWithoutFollowingLinks();
};

void DataRemovalTest::pathsInOrder_data()
{
    QTest::addColumn<bool>("mac");
    QTest::addColumn<platform::XdgBases>("bases");
    QTest::addColumn<QStringList>("shown");

    const QString b = identifiers::bundleIdentifier();
    const QString l = b.toLower();
    QTest::newRow("macOS") << true << platform::XdgBases {}
                           << QStringList { QStringLiteral("Library/Application Support/TarnwickPro"),
                                  QStringLiteral("Library/Application Support/Quorvane"), QStringLiteral("Library/Caches/") + b,
                                  QStringLiteral("Library/Caches/") + l,
                                  QStringLiteral("Library/Saved Application State/") + b + QStringLiteral(".savedState"),
                                  QStringLiteral("Library/Saved Application State/") + l + QStringLiteral(".savedState"),
                                  QStringLiteral("Library/Preferences/") + b + QStringLiteral(".plist"),
                                  QStringLiteral("Library/Preferences/") + l + QStringLiteral(".plist") };
    QTest::newRow("Linux") << false << platform::XdgBases {}
                           << QStringList { QStringLiteral(".config/TarnwickPro"), QStringLiteral(".config/Quorvane"),
                                  QStringLiteral(".cache/") + b, QStringLiteral(".cache/") + l,
                                  QStringLiteral(".local/state/") + b, QStringLiteral(".local/state/") + l,
                                  QStringLiteral(".config/") + b + QStringLiteral(".conf"),
                                  QStringLiteral(".config/") + l + QStringLiteral(".conf") };
    // A base folder outside the home folder is named in full rather than as "../…".
    QTest::newRow("Linux, caches elsewhere")
        << false << platform::XdgBases { {}, QStringLiteral("/var/cache/u"), {}, {} }
        << QStringList { QStringLiteral(".config/TarnwickPro"), QStringLiteral(".config/Quorvane"),
               QStringLiteral("/var/cache/u/") + b, QStringLiteral("/var/cache/u/") + l, QStringLiteral(".local/state/") + b,
               QStringLiteral(".local/state/") + l, QStringLiteral(".config/") + b + QStringLiteral(".conf"),
               QStringLiteral(".config/") + l + QStringLiteral(".conf") };
}

void DataRemovalTest::pathsInOrder()
{
    QFETCH(bool, mac);
    QFETCH(platform::XdgBases, bases);
    QFETCH(QStringList, shown);
    const QString home = QStringLiteral("/Users/Bob O'Neil");
    const platform::Places places = mac
        ? platform::Places::forMacOS(QStringLiteral("/A/TarnwickPro.app"), home, QStringLiteral("/t"), 1)
        : platform::Places::forLinux(QStringLiteral("/A/TarnwickPro.app"), home, QStringLiteral("/t"), 1, bases);
    const QList<uninstall::DataPath> paths = uninstall::dataPaths(places);
    QStringList shownPaths;
    for (const uninstall::DataPath &item : paths) {
        shownPaths.append(item.shown);
        QVERIFY(QDir::isAbsolutePath(item.path));
        QCOMPARE(QDir::cleanPath(QDir(home).absoluteFilePath(item.shown)), item.path);
    }
    QCOMPARE(shownPaths, shown);
    QCOMPARE(uninstall::settingsDomains(),
        (QStringList { identifiers::bundleIdentifier(), identifiers::bundleIdentifier().toLower() }));
}

void DataRemovalTest::removesWhatExistsWithoutFollowingLinks()
{
    QTemporaryDir root;
    const QString keep = root.filePath(QStringLiteral("keep"));
    QVERIFY(QDir().mkpath(keep));
    writeFile(keep + QStringLiteral("/precious"), "mine");
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("folder/deep/er"))));
    writeFile(root.filePath(QStringLiteral("folder/deep/er/file")), "x");
    writeFile(root.filePath(QStringLiteral("file")), "x");
    QVERIFY(QFile::link(keep, root.filePath(QStringLiteral("link to a folder"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("nowhere")), root.filePath(QStringLiteral("link to nowhere"))));
    // A folder holding a link to a folder: the link goes, what it points to stays.
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("holder"))));
    QVERIFY(QFile::link(keep, root.filePath(QStringLiteral("holder/link"))));

    QList<uninstall::DataPath> paths;
    for (const char *name : { "folder", "missing", "file", "link to a folder", "link to nowhere", "holder" })
        paths.append({ QString::fromLatin1(name), root.filePath(QString::fromLatin1(name)) });
    QCOMPARE(uninstall::removeData(paths), QStringList());

    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        QStringList { QStringLiteral("keep") });
    QCOMPARE(readFile(keep + QStringLiteral("/precious")), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(DataRemovalTest)
#include "test_data_removal.moc"
