// A build configured the way a release builder is told to, with a key made by openssl and a
// feed the test serves, must find, download, verify and install an update and start it.
#include "UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString feedPath = QStringLiteral("/feed.json");
const QString archivePath = QStringLiteral("/TarnwickPro-2.0.0.tar.gz");

struct Run {
    int status = -1;
    QByteArray output;
};

// Runs a program to its end, keeping the event loop (and so the test's server) going.
Run run(const QString &program, const QStringList &arguments, int timeout = 15 * 60 * 1000,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QByteArray output;
    QObject::connect(&process, &QProcess::readyRead, &process, [&] { output += process.readAll(); });
    QSignalSpy finished(&process, &QProcess::finished);
    if (!process.waitForStarted() || !finished.wait(timeout)) {
        process.kill();
        process.waitForFinished();
        return { -1, output + process.readAll() };
    }
    output += process.readAll();
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output };
}

Run openssl(const QStringList &arguments)
{
    return run(QStringLiteral("openssl"), arguments, 60000);
}

QStringList configureArguments(const QString &build, const QString &feed, const QString &key)
{
    return { QStringLiteral("-S"), QStringLiteral(TARNWICK_SOURCE_DIR), QStringLiteral("-B"), build, QStringLiteral("-G"),
        QStringLiteral("Ninja"), QStringLiteral("-DCMAKE_CXX_COMPILER=" TARNWICK_CXX_COMPILER),
        QStringLiteral("-DTARNWICK_UPDATE_FEED_URL=") + feed, QStringLiteral("-DTARNWICK_UPDATE_PUBLIC_KEY=") + key };
}

// Trusts the authority as the system does, for this process and what it starts: in a mount
// namespace of its own, the system's certificate folder holds only that authority.
bool trustAsTheSystem(const QString &folder, const QSslCertificate &certificate)
{
    const QString pem = folder + QStringLiteral("/authority.pem");
    QFile file(pem);
    if (!file.open(QIODevice::WriteOnly) || file.write(certificate.toPem()) <= 0)
        return false;
    file.close();
    const Run hash
        = openssl({ QStringLiteral("x509"), QStringLiteral("-hash"), QStringLiteral("-noout"), QStringLiteral("-in"), pem });
    if (hash.status != 0 || !QFile::copy(pem, folder + QLatin1Char('/') + QString::fromLatin1(hash.output.trimmed()) + ".0"))
        return false;
    const QByteArray from = QFile::encodeName(folder);
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount(from.constData(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) == 0;
}

} // namespace

class ReleaseBuildTest : public QObject {
    Q_OBJECT
private slots:
    void unusableSettingsAreRefused_data();
    void unusableSettingsAreRefused();
    void releaseBuildInstallsAnUpdateFromItsFeed();
};

void ReleaseBuildTest::unusableSettingsAreRefused_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<QString>("message");

    const QString feed = QStringLiteral("https://127.0.0.1:1/feed.json");
    const QString good = QString::fromLatin1(QByteArray(32, '\x7f').toBase64());
    const QString badKey = QStringLiteral("TARNWICK_UPDATE_PUBLIC_KEY must be the Base64 of a 32-byte Ed25519 public key");
    QTest::newRow("the pattern's own text") << feed << "X{43}=" << QStringList() << badKey;
    QTest::newRow("31 bytes") << feed << QString::fromLatin1(QByteArray(31, '\x7f').toBase64()) << QStringList() << badKey;
    QTest::newRow("33 bytes") << feed << QString::fromLatin1(QByteArray(33, '\x7f').toBase64()) << QStringList() << badKey;
    QTest::newRow("32 bytes, spare bits set")
        << feed << QString(43, QLatin1Char('X')) + QLatin1Char('=') << QStringList() << badKey;
    QTest::newRow("32 bytes, padding missing") << feed << good.chopped(1) << QStringList() << badKey;
    QTest::newRow("not Base64") << feed << "a key of thirty-two bytes, in words, not Base64!" << QStringList() << badKey;
    QTest::newRow("plain HTTP feed") << "http://127.0.0.1:1/feed.json" << good << QStringList()
                                     << "TARNWICK_UPDATE_FEED_URL must be an https:// address";
    QTest::newRow("feed without key") << feed << "" << QStringList()
                                      << "TARNWICK_UPDATE_FEED_URL and TARNWICK_UPDATE_PUBLIC_KEY are set together or not at all";
    QTest::newRow("size with a unit") << feed << good << QStringList { "-DTARNWICK_UPDATE_MAX_SIZE=512MiB" }
                                      << "TARNWICK_UPDATE_MAX_SIZE must be a number of bytes";
}

void ReleaseBuildTest::unusableSettingsAreRefused()
{
    QFETCH(QString, feed);
    QFETCH(QString, key);
    QFETCH(QStringList, more);
    QFETCH(QString, message);
    QTemporaryDir build;
    const Run configure = run(QStringLiteral(TARNWICK_CMAKE), configureArguments(build.path(), feed, key) + more, 5 * 60 * 1000);
    QVERIFY2(configure.status > 0, configure.output.constData());
    QVERIFY2(configure.output.simplified().contains(message.toUtf8()), configure.output.constData());
}

void ReleaseBuildTest::releaseBuildInstallsAnUpdateFromItsFeed()
{
    if (::geteuid() != 0)
        QSKIP("trusting the test's certificate as the system does needs a mount namespace");
    QTemporaryDir work;
    const auto path = [&](const char *name) { return work.filePath(QString::fromLatin1(name)); };
    for (const char *folder : { "home", "tmp", "apps", "certs", "published" })
        QVERIFY(QDir().mkpath(path(folder)));

    // The release builder's key, made and used with openssl alone.
    QVERIFY(openssl({ "genpkey", "-algorithm", "ed25519", "-out", path("release.pem") }).status == 0);
    const Run der = openssl({ "pkey", "-in", path("release.pem"), "-pubout", "-outform", "DER" });
    QCOMPARE(der.status, 0);
    const QString publicKey = QString::fromLatin1(der.output.right(32).toBase64());

    const LoopbackIdentity identity = makeLoopbackIdentity();
    LoopbackServer server(identity);
    QVERIFY(trustAsTheSystem(path("certs"), identity.authority));

    // The release: a bundle of version 2.0.0 whose program tells that it was started.
    makeBundle(path("published"), QStringLiteral("2.0.0"));
    const QString program = path("published") + QStringLiteral("/TarnwickPro.app/Contents/MacOS/TarnwickPro");
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray started = "#!/bin/sh\necho started > \"$HOME/started\"\n";
    script.write(started);
    script.close();
    const QByteArray archive = archiveOf(path("published"));
    QFile archiveFile(path("release.tar.gz"));
    QVERIFY(archiveFile.open(QIODevice::WriteOnly) && archiveFile.write(archive) == archive.size());
    archiveFile.close();
    QVERIFY(openssl({ "pkeyutl", "-sign", "-rawin", "-inkey", path("release.pem"), "-in", path("release.tar.gz"), "-out",
                        path("release.sig") })
                .status
        == 0);
    QFile signature(path("release.sig"));
    QVERIFY(signature.open(QIODevice::ReadOnly));
    server.serve(archivePath, { archive });
    server.serve(feedPath, { feedOf(QStringLiteral("2.0.0"), server.url(archivePath), archive.size(), signature.readAll()) });

    // Configured as the README says, and only the program built; kept between runs, so a
    // second run builds only what the new address and key change.
    const QString build = QStringLiteral(TARNWICK_RELEASE_BUILD_DIR);
    const Run configure
        = run(QStringLiteral(TARNWICK_CMAKE), configureArguments(build, server.url(feedPath).toString(), publicKey));
    QVERIFY2(configure.status == 0, configure.output.constData());
    const Run made = run(QStringLiteral(TARNWICK_CMAKE),
        { QStringLiteral("--build"), build, QStringLiteral("--target"), QStringLiteral("TarnwickPro"), QStringLiteral("-j6") });
    QVERIFY2(made.status == 0, made.output.right(4000).constData());
    const QString bundle = path("apps") + QStringLiteral("/TarnwickPro.app");
    QCOMPARE(run(QStringLiteral("cp"), { QStringLiteral("-a"), build + QStringLiteral("/TarnwickPro.app"), bundle }).status, 0);

    // Started as a user starts it; the check at start finds the update and the user agrees.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), path("home"));
    environment.insert(QStringLiteral("TMPDIR"), path("tmp"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TARNWICK_ALERT_ANSWERS));
    environment.insert(QStringLiteral("TARNWICK_TEST_ALERT_LOG"), path("alerts.txt"));
    const Run configurator = run(bundle + QStringLiteral("/Contents/MacOS/TarnwickPro"), {}, 2 * 60 * 1000, environment);
    QVERIFY2(configurator.status == 0, configurator.output.constData());

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("home") + QStringLiteral("/started")), 30000);
    QCOMPARE(server.requests(), (QStringList { feedPath, archivePath }));
    QFile alerts(path("alerts.txt"));
    QVERIFY(alerts.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(alerts.readAll()),
        QStringLiteral("A new version of TarnwickPro is available\nTarnwickPro 2.0.0 is available; you have 1.0.0. Install it "
                       "now? TarnwickPro restarts when the update has been installed.\n"));
    QFile installed(bundle + QStringLiteral("/Contents/MacOS/TarnwickPro"));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), started);
    QVERIFY(!QFile::exists(bundle + QStringLiteral("/Contents/Frameworks"))); // all of the old bundle went
    QCOMPARE(QDir(path("apps")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("TarnwickPro.app") });
    QCOMPARE(QDir(path("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(ReleaseBuildTest)
#include "test_release_build.moc"
