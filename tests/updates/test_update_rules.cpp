#include "UpdateFixtures.h"
#include "platform/Identifiers.h"
#include "updates/framework/Archive.h"
#include "updates/framework/BundleVersion.h"
#include "updates/framework/Feed.h"
#include "updates/framework/Install.h"
#include "updates/framework/Signature.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using updates::Release;

namespace {

Release at(const char *version)
{
    return Release { QString::fromLatin1(version), *updates::parseVersion(QString::fromLatin1(version)), QUrl(), 1, {} };
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class UpdateRulesTest : public QObject {
    Q_OBJECT
private slots:
    void versionsAreDottedNumbers_data();
    void versionsAreDottedNumbers();
    void newestNewerReleaseIsPicked_data();
    void newestNewerReleaseIsPicked();
    void signatureCoversEveryByte();
    void archivesCannotReachOutsideTheFolder();
    void unpackingIsBoundedBeforeAnythingIsWritten();
    void bundleIsTheAnnouncedNewerVersion_data();
    void bundleIsTheAnnouncedNewerVersion();
    void builtBundleGivesItsVersion();
    void twoStepReplacementRollsBack();
};

void UpdateRulesTest::versionsAreDottedNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    QTest::newRow("three parts") << "1.4.10" << true;
    QTest::newRow("one part") << "2" << true;
    QTest::newRow("suffix") << "1.4-beta" << false;
    QTest::newRow("leading blank") << " 1.4" << false;
    QTest::newRow("empty part") << "1..4" << false;
    QTest::newRow("too large a part") << "1.99999999999" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("zero parts") << "0.0.1" << true;
    QTest::newRow("ten") << "10.0" << true;
    QTest::newRow("leading zero") << "01.2" << false;
    QTest::newRow("leading zero inside") << "1.02" << false;
    QTest::newRow("double zero") << "1.00" << false;
}

void UpdateRulesTest::versionsAreDottedNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QCOMPARE(updates::parseVersion(text).has_value(), usable);
}

void UpdateRulesTest::newestNewerReleaseIsPicked_data()
{
    QTest::addColumn<QStringList>("published");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("picked"); // empty: none

    QTest::newRow("numeric, not text order") << QStringList { "1.9", "1.10", "1.2" } << "1.0"
                                             << "1.10";
    QTest::newRow("equal with a trailing zero") << QStringList { "1.0.0" } << "1"
                                                << "";
    QTest::newRow("only older") << QStringList { "0.9", "0.10" } << "1.0"
                                << "";
    QTest::newRow("newest, listed first") << QStringList { "3.0", "2.5" } << "2.0"
                                          << "3.0";
    QTest::newRow("no releases") << QStringList {} << "1.0"
                                 << "";
}

void UpdateRulesTest::newestNewerReleaseIsPicked()
{
    QFETCH(QStringList, published);
    QFETCH(QString, running);
    QFETCH(QString, picked);
    QList<Release> releases;
    for (const QString &version : published)
        releases.append(at(version.toLatin1().constData()));
    const auto newest = updates::newestNewerThan(releases, *updates::parseVersion(running));
    QCOMPARE(newest ? newest->version : QString(), picked);
}

void UpdateRulesTest::signatureCoversEveryByte()
{
    // A known Ed25519 vector (RFC 8032, test 2): key, one-byte message, signature.
    const QByteArray key = QByteArray::fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    const QByteArray message = QByteArray::fromHex("72");
    const QByteArray signature = QByteArray::fromHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e1"
                                                     "5996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    const auto check = [&](const QByteArray &k, const QByteArray &s, const QByteArray &m) {
        return updates::isSignedBy(k, s, reinterpret_cast<const uchar *>(m.constData()), m.size());
    };
    QVERIFY(check(key, signature, message));
    QVERIFY(!check(key, signature, QByteArray::fromHex("73")));
    QByteArray flipped = signature;
    flipped[10] = char(flipped[10] ^ 1);
    QVERIFY(!check(key, flipped, message));
    QVERIFY(!check(key.left(31), signature, message));
    QVERIFY(!check(key, QByteArray(), message));
}

void UpdateRulesTest::archivesCannotReachOutsideTheFolder()
{
    const updates::ArchiveRules rules { QStringLiteral("TarnwickPro.app"), 1024 * 1024 };
    QTemporaryDir root;
    writeFile(root.filePath("src/TarnwickPro.app/Contents/MacOS/TarnwickPro"), "program");
    writeFile(root.filePath("src/escape"), "outside");
    QDir().mkpath(root.filePath("into"));
    QDir().mkpath(root.filePath("into2"));
    const auto tar = [&](const QString &name, const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(root.filePath("src/TarnwickPro.app"));
        process.start(QStringLiteral("tar"), QStringList { "-czf", root.filePath(name) } + arguments);
        QVERIFY(process.waitForFinished(30000) && process.exitCode() == 0);
    };
    tar("good.tgz", { "-C", root.filePath("src"), "TarnwickPro.app" });
    tar("dotdot.tgz", { "-P", "../escape" }); // -P keeps the name as given
    tar("absolute.tgz", { "-P", root.filePath("src/escape") });

    QCOMPARE(updates::unpackArchive(root.filePath("good.tgz"), root.filePath("into"), rules), std::nullopt);
    QVERIFY(QFile::exists(root.filePath("into/TarnwickPro.app/Contents/MacOS/TarnwickPro")));

    QFile::remove(root.filePath("src/escape"));
    for (const char *name : { "dotdot.tgz", "absolute.tgz" }) {
        QVERIFY(updates::unpackArchive(root.filePath(name), root.filePath("into2"), rules).has_value());
        QVERIFY(!QFile::exists(root.filePath("escape")));
        QVERIFY(!QFile::exists(root.filePath("src/escape")));
    }

    writeFile(root.filePath("junk.tgz"), "not an archive");
    QVERIFY(updates::unpackArchive(root.filePath("junk.tgz"), root.filePath("into2"), rules).has_value());
}

void UpdateRulesTest::unpackingIsBoundedBeforeAnythingIsWritten()
{
    QTemporaryDir root;
    writeFile(root.filePath("src/TarnwickPro.app/Contents/MacOS/TarnwickPro"), QByteArray(4096, 'x'));
    QProcess tar;
    tar.start(QStringLiteral("tar"), { "-czf", root.filePath("update.tgz"), "-C", root.filePath("src"), "TarnwickPro.app" });
    QVERIFY(tar.waitForFinished(30000) && tar.exitCode() == 0);
    QDir().mkpath(root.filePath("into"));

    const auto unpack = [&](qint64 maximumSize, qint64 freeSpace) {
        return updates::unpackArchive(
            root.filePath("update.tgz"), root.filePath("into"), { QStringLiteral("TarnwickPro.app"), maximumSize, freeSpace });
    };
    QCOMPARE(unpack(4095, -1), QStringLiteral("it unpacks to more than 4.00 KiB, the largest update TarnwickPro accepts"));
    QCOMPARE(updates::unpackArchive(
                 root.filePath("update.tgz"), root.filePath("into"), { QStringLiteral("TarnwickPro.app"), 1024 * 1024, -1, 3 }),
        QStringLiteral("it holds more than 3 items")); // three folders and the program
    QCOMPARE(unpack(1024 * 1024, 4095), QStringLiteral("it needs 4.00 KiB and only 4.00 KiB are free beside TarnwickPro.app"));
    QVERIFY(QDir(root.filePath("into")).isEmpty()); // refused before anything was written
    QCOMPARE(unpack(4096, 4096), std::nullopt);
    QVERIFY(QFile::exists(root.filePath("into/TarnwickPro.app/Contents/MacOS/TarnwickPro")));
}

void UpdateRulesTest::bundleIsTheAnnouncedNewerVersion_data()
{
    QTest::addColumn<QString>("shortVersion");
    QTest::addColumn<QString>("buildVersion");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("refusal"); // empty: accepted

    QTest::newRow("as announced, newer") << "1.2.0"
                                         << "1.2.0"
                                         << "1.2.0"
                                         << "1.0.0"
                                         << "";
    QTest::newRow("older than announced")
        << "0.9.0"
        << "0.9.0"
        << "1.5.0"
        << "1.0.0"
        << "The downloaded update is TarnwickPro 0.9.0, not 1.5.0 as announced, and was deleted.";
    QTest::newRow("same number, other spelling")
        << "1.2"
        << "1.2"
        << "1.2.0"
        << "1.0.0"
        << "The downloaded update is TarnwickPro 1.2, not 1.2.0 as announced, and was deleted.";
    QTest::newRow("announced as it is, but not newer")
        << "1.0.0"
        << "1.0.0"
        << "1.0.0"
        << "1.0.0"
        << "The downloaded update is TarnwickPro 1.0.0, which is not newer than this copy (1.0.0), and was deleted.";
    QTest::newRow("older than running")
        << "1.1"
        << "1.1"
        << "1.1"
        << "1.10"
        << "The downloaded update is TarnwickPro 1.1, which is not newer than this copy (1.10), and was deleted.";
    QTest::newRow("build version differs") << "1.2.0"
                                           << "1.1.0"
                                           << "1.2.0"
                                           << "1.0.0"
                                           << "The downloaded update gives two versions, 1.2.0 and 1.1.0, and was deleted.";
    QTest::newRow("not a version") << "1.2.0-beta"
                                   << "1.2.0-beta"
                                   << "1.2.0-beta"
                                   << "1.0.0"
                                   << "The downloaded update does not say which version it is, and was deleted.";
}

void UpdateRulesTest::bundleIsTheAnnouncedNewerVersion()
{
    QFETCH(QString, shortVersion);
    QFETCH(QString, buildVersion);
    QFETCH(QString, announced);
    QFETCH(QString, running);
    QFETCH(QString, refusal);
    QTemporaryDir root;
    const QString bundle = root.filePath("TarnwickPro.app");
    QDir().mkpath(bundle + "/Contents");
    writePropertyList(bundle, shortVersion, buildVersion);
    QCOMPARE(updates::wrongBundleVersion(bundle, announced, running).value_or(QString()), refusal);
}

void UpdateRulesTest::builtBundleGivesItsVersion()
{
    // The Info.plist this build writes is one a later release's updater reads.
    const QString bundle = QDir::cleanPath(QStringLiteral(TARNWICK_TEST_UPDATE_FRAMEWORK "/../../.."));
    QVERIFY(QFile::exists(bundle + QStringLiteral("/Contents/Info.plist")));
    QCOMPARE(updates::wrongBundleVersion(bundle, identifiers::version(), QStringLiteral("0.1")), std::nullopt);
    QCOMPARE(updates::wrongBundleVersion(bundle, QStringLiteral("99.0"), QStringLiteral("0.1")),
        QStringLiteral("The downloaded update is TarnwickPro %1, not 99.0 as announced, and was deleted.")
            .arg(identifiers::version()));
}

void UpdateRulesTest::twoStepReplacementRollsBack()
{
    QTemporaryDir root;
    const QString bundle = root.filePath("TarnwickPro.app");
    writeFile(bundle + "/old", "1");
    writeFile(root.filePath("new/TarnwickPro.app/new"), "2");

    // The replacement is missing: the bundle must come back where it was.
    QVERIFY(updates::replaceInTwoSteps(bundle, root.filePath("missing")).has_value());
    QVERIFY(QFile::exists(bundle + "/old"));
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
        (QStringList { "new", "TarnwickPro.app" }));

    // It works: the new bundle is in place, the old one where the replacement was.
    const QString replacement = root.filePath("new/TarnwickPro.app");
    QCOMPARE(updates::replaceInTwoSteps(bundle, replacement), std::nullopt);
    QVERIFY(QFile::exists(bundle + "/new"));
    QVERIFY(QFile::exists(replacement + "/old"));
}

QTEST_MAIN(UpdateRulesTest)
#include "test_update_rules.moc"
