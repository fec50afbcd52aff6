// The freedesktop Trash as a file manager reads it: each item in files/ with its
// record in info/, whose Path decodes to the item's old place byte for byte.
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

class TrashTest : public QObject {
    Q_OBJECT
private slots:
    void recordReadsBack_data();
    void recordReadsBack();
    void aTakenNameIsNumbered();
    void aFileInTheWayOfTheTrashFails();
    void onAnotherFileSystemItsOwnTrashReadsBack();
};

namespace {

// Blank, quote, "%41", line break and non-ASCII: each breaks a record written unencoded.
const QString hostile = QStringLiteral("Jo's \"box\" %41\nna\u00EFve \u2603");

struct Record {
    QString group;
    QMap<QByteArray, QByteArray> keys;
    int lines = 0;
};

// As GLib's key file reader, which file managers use: a group line, then key=value lines.
Record readRecord(const QString &path)
{
    QFile file(path);
    Record record;
    if (!file.open(QIODevice::ReadOnly))
        return record;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        ++record.lines;
        if (line.startsWith('[') && line.endsWith(']'))
            record.group = QString::fromUtf8(line.mid(1, line.size() - 2));
        else if (const qsizetype equals = line.indexOf('='); equals > 0)
            record.keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return record;
}

void verifyRecord(const QString &recordFile, const QString &original, const QDateTime &before)
{
    const Record record = readRecord(recordFile);
    QCOMPARE(record.group, QStringLiteral("Trash Info"));
    QCOMPARE(record.lines, 3);
    QCOMPARE(QByteArray::fromPercentEncoding(record.keys.value("Path")), QFile::encodeName(original));
    const QByteArray date = record.keys.value("DeletionDate");
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                 .match(QString::fromLatin1(date))
                 .hasMatch(),
        date.constData());
    const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
    QCOMPARE(deleted.timeSpec(), Qt::LocalTime);
    QVERIFY(deleted >= before.addSecs(-1) && deleted <= QDateTime::currentDateTime().addSecs(1));
}

} // namespace

void TrashTest::recordReadsBack_data()
{
    QTest::addColumn<bool>("moved"); // by moveToTrash, or only recorded as the administrator move does
    QTest::newRow("the move with the user's rights") << true;
    QTest::newRow("the record before the administrator move") << false;
}

void TrashTest::recordReadsBack()
{
#ifdef Q_OS_MACOS
    QSKIP("the macOS Trash keeps no records");
#endif
    QFETCH(bool, moved);
    QTemporaryDir root;
    const QString trash = root.filePath(QStringLiteral("data/Trash"));
    const QString item = root.filePath(hostile);
    QVERIFY(QDir().mkpath(item + QStringLiteral("/Contents")));
    const QDateTime before = QDateTime::currentDateTime();
    if (moved) {
        QVERIFY(platform::moveToTrash(item, trash));
        QVERIFY(!QFileInfo::exists(item));
        QVERIFY(QFileInfo(trash + QStringLiteral("/files/") + hostile + QStringLiteral("/Contents")).isDir());
    } else {
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
        QVERIFY(platform::writeTrashRecord(trash, QStringLiteral("TarnwickPro-1.app"), item));
    }
    const QString name = moved ? hostile : QStringLiteral("TarnwickPro-1.app");
    verifyRecord(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"), item, before);
}

void TrashTest::aTakenNameIsNumbered()
{
#ifdef Q_OS_MACOS
    QSKIP("the macOS Trash keeps no records");
#endif
    QTemporaryDir root;
    const QString trash = root.filePath(QStringLiteral("Trash"));
    // The first name has a record, the second an item without one (left by another program).
    QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
    QVERIFY(QDir().mkpath(trash + QStringLiteral("/files/doomed.2")));
    QVERIFY(platform::writeTrashRecord(trash, QStringLiteral("doomed"), QStringLiteral("/elsewhere/doomed")));
    const QString item = root.filePath(QStringLiteral("doomed"));
    QVERIFY(QDir().mkpath(item));
    QVERIFY(platform::moveToTrash(item, trash));
    QVERIFY(QFileInfo::exists(trash + QStringLiteral("/files/doomed.3")));
    QVERIFY(QDir(trash + QStringLiteral("/files/doomed.2")).isEmpty()); // not taken over
    QCOMPARE(QByteArray::fromPercentEncoding(readRecord(trash + QStringLiteral("/info/doomed.3.trashinfo")).keys.value("Path")),
        QFile::encodeName(item));
    QVERIFY(!QFileInfo::exists(trash + QStringLiteral("/info/doomed.2.trashinfo")));
}

void TrashTest::aFileInTheWayOfTheTrashFails()
{
#ifdef Q_OS_MACOS
    QSKIP("the macOS Trash is the system's");
#endif
    QTemporaryDir root;
    const QString trash = root.filePath(QStringLiteral("Trash"));
    QFile blocker(trash);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString item = root.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkpath(item));
    QVERIFY(!platform::moveToTrash(item, trash));
    QVERIFY(QFileInfo(item).isDir());
}

// The home Trash is on another file system than the item: the item goes to that file
// system's own Trash (.Trash-<uid> at its top), and that record reads back as well.
void TrashTest::onAnotherFileSystemItsOwnTrashReadsBack()
{
#ifdef Q_OS_MACOS
    QSKIP("the macOS Trash is the system's");
#endif
    QTemporaryDir home;
    const QString topTrash = QStringLiteral("/dev/shm/.Trash-%1").arg(::getuid());
    if (QFileInfo::exists(topTrash))
        QSKIP("/dev/shm has a Trash already, which this test would change");
    QTemporaryDir other(QStringLiteral("/dev/shm/tarnwick-trash-XXXXXX"));
    struct stat homeStatus { };
    struct stat otherStatus { };
    if (!other.isValid() || ::stat(QFile::encodeName(home.path()).constData(), &homeStatus) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &otherStatus) != 0 || homeStatus.st_dev == otherStatus.st_dev)
        QSKIP("needs /dev/shm on a file system of its own");
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    const QString item = other.filePath(hostile);
    QVERIFY(QDir().mkpath(item));
    const QDateTime before = QDateTime::currentDateTime();
    const bool moved = platform::moveToTrash(item, home.filePath(QStringLiteral("data/Trash")));
    const QString record = topTrash + QStringLiteral("/info/") + hostile + QStringLiteral(".trashinfo");
    const bool kept = QFileInfo(topTrash + QStringLiteral("/files/") + hostile).isDir();
    const Record read = readRecord(record);
    QDir(topTrash).removeRecursively();
    QVERIFY(moved);
    QVERIFY(!QFileInfo::exists(item));
    QVERIFY(kept);
    QCOMPARE(read.lines, 3);
    QCOMPARE(QByteArray::fromPercentEncoding(read.keys.value("Path")), QFile::encodeName(item));
    QVERIFY(QDateTime::fromString(QString::fromLatin1(read.keys.value("DeletionDate")), Qt::ISODate) >= before.addSecs(-1));
}

QTEST_APPLESS_MAIN(TrashTest)
#include "test_trash.moc"
