#include "Render.h"
#include "UpdateFixtures.h"
#include "updates/Updater.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using updates::CheckKind;
using updates::Updater;
using updates::UpdaterSetup;

namespace {

const QString feedPath = QStringLiteral("/feed.json");
const QString archivePath = QStringLiteral("/TarnwickPro-2.0.0.tar.gz");
constexpr qint64 maximumSize = 4 * 1024 * 1024;
constexpr int transferTimeout = 2000;

// A temporary bundle at version 1.0.0, a loopback feed, and an updater for them.
struct Rig {
    QTemporaryDir root;
    QString apps = root.filePath(QStringLiteral("apps"));
    QString bundle = apps + QStringLiteral("/TarnwickPro.app");
    QString downloads = root.filePath(QStringLiteral("downloads"));
    LoopbackServer server;
    FakeDelegate delegate;
    QStringList restarted;
    QMap<QString, QByteArray> published; // the last published bundle, as built
    std::unique_ptr<Updater> updater;

    // The server shows the identity; the updater trusts its authority, or the one given.
    Rig(const LoopbackIdentity &identity, const SigningKey &key, QUrl feed = {},
        const QString &framework = QStringLiteral(TARNWICK_TEST_UPDATE_FRAMEWORK),
        const QSslCertificate &trusted = QSslCertificate())
        : server(identity)
    {
        makeBundle(apps, QStringLiteral("1.0.0"));
        QDir().mkpath(downloads);
        UpdaterSetup setup;
        setup.feed = feed.isEmpty() ? server.url(feedPath) : feed;
        setup.publicKey = key.publicKey();
        setup.version = QStringLiteral("1.0.0");
        setup.bundle = bundle;
        setup.executable = QStringLiteral("TarnwickPro");
        setup.settingsFile = root.filePath(QStringLiteral("preferences/updates.conf"));
        setup.downloads = downloads;
        setup.framework = framework;
        setup.maximumSize = maximumSize;
        setup.transferTimeout = transferTimeout;
        setup.extraAuthorities = { (trusted.isNull() ? identity.authority : trusted).toPem() };
        setup.restart = [this](const QString &started) {
            restarted.append(started);
            return true;
        };
        updater = std::make_unique<Updater>(setup, &delegate);
    }

    // Publishes version 2.0.0 as the archive of a built bundle, signed by the key (or as given).
    // The shape changes the built bundle before it is archived; the feed announces the version given.
    QByteArray publish(const SigningKey &key, const std::function<void(QByteArray &, Reply &)> &spoil = {},
        const std::function<void(const QString &)> &shape = {}, const QString &announced = QStringLiteral("2.0.0"))
    {
        QTemporaryDir build;
        makeBundle(build.path(), QStringLiteral("2.0.0"));
        if (shape)
            shape(build.filePath(QStringLiteral("TarnwickPro.app")));
        published = snapshot(build.filePath(QStringLiteral("TarnwickPro.app")));
        QByteArray archive = archiveOf(build.path());
        const QByteArray signature = key.sign(archive);
        const qint64 size = archive.size();
        Reply reply;
        if (spoil)
            spoil(archive, reply);
        reply.body = archive;
        server.serve(archivePath, reply);
        server.serve(feedPath, { feedOf(announced, server.url(archivePath), size, signature) });
        return signature;
    }

    bool run(CheckKind kind)
    {
        QSignalSpy ended(updater.get(), &Updater::checkEnded);
        kind == CheckKind::User ? updater->checkForUpdates() : updater->checkForUpdatesInBackground();
        return ended.count() == 1 || ended.wait(30000);
    }

    // Nothing downloaded or unpacked is left behind.
    bool clean() const
    {
        return QDir(downloads).isEmpty()
            && QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            == QStringList { QStringLiteral("TarnwickPro.app") };
    }
};

QUrl unreachableUrl()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("https://127.0.0.1:%1/feed.json").arg(closed.serverPort()));
}

// Makes the folder read-only for everybody, root too, as a package's folder is for its users.
bool makeReadOnly(const QString &folder)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = QFile::encodeName(folder);
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
        && ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

using Shape = std::function<void(const QString &bundle)>;

void makeLink(const QString &target, const QString &link)
{
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A feed whose one release announces the size as written, beyond what an integer holds too.
QByteArray feedWithSize(const QUrl &url, const QByteArray &size, const QByteArray &signature)
{
    return R"({"releases": [{"version": "2.0.0", "url": ")" + url.toEncoded() + R"(", "size": )" + size + R"(, "signature": ")"
        + signature.toBase64() + R"("}]})";
}

QProgressDialog *visibleProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

class UpdaterTest : public QObject {
    Q_OBJECT
    LoopbackIdentity identity;
    SigningKey key;

private slots:
    void initTestCase() { identity = makeLoopbackIdentity(); }
    void userCheckComparesWithTheRunningVersion_data();
    void userCheckComparesWithTheRunningVersion();
    void failedChecksAreShownOnlyToTheUser_data();
    void failedChecksAreShownOnlyToTheUser();
    void checkWithoutItsFrameworkFailsBeforeTheNetwork();
    void serverOfAnotherAuthorityIsRefused();
    void checkCanBeCancelledWhileTheServerIsSilent();
    void refusalIsShownOnlyToTheUser();
    void goodUpdateReplacesTheBundleAndRestarts();
    void heldRelaunchInstallsOnlyWhenResumed();
    void downloadShowsItsProgressAndCanBeCancelled();
    void spoiltDownloadsAreRefusedAndRemoved_data();
    void spoiltDownloadsAreRefusedAndRemoved();
    void unwritableBundleIsLeftToThePackageManager();
    void hostileReleasesLeaveEverythingAsItWas_data();
    void hostileReleasesLeaveEverythingAsItWas();
    void oversizedReleasesAreNotDownloaded_data();
    void oversizedReleasesAreNotDownloaded();
    void downloadNeedsRoomFirst();
    void stalledAndInsecureServersAreNamed_data();
    void stalledAndInsecureServersAreNamed();
    void automaticChecksFollowTheStoredFlag();
};

void UpdaterTest::userCheckComparesWithTheRunningVersion_data()
{
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("alert");

    QTest::newRow("newer") << "2.0.0"
                           << "A new version of TarnwickPro is available";
    QTest::newRow("newer by number, not text") << "1.0.10"
                                               << "A new version of TarnwickPro is available";
    QTest::newRow("equal") << "1.0.0"
                           << "You\u2019re up to date";
    QTest::newRow("equal, shorter") << "1"
                                    << "You\u2019re up to date";
    QTest::newRow("older") << "0.9.9"
                           << "You\u2019re up to date";
}

void UpdaterTest::userCheckComparesWithTheRunningVersion()
{
    QFETCH(QString, published);
    QFETCH(QString, alert);
    Rig rig(identity, key);
    rig.server.serve(feedPath, { feedOf(published, rig.server.url(archivePath), 10, key.sign("x")) });
    AlertAnswers answers({ QStringLiteral("Later") });

    QVERIFY(rig.run(CheckKind::User));

    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].text, alert);
    const bool newer = alert.startsWith(QLatin1String("A new"));
    if (newer)
        QCOMPARE(answers.shown[0].informative,
            QStringLiteral("TarnwickPro %1 is available; you have 1.0.0. Install it now? TarnwickPro restarts when the "
                           "update has been installed.")
                .arg(published));
    QCOMPARE(rig.delegate.installQuestions, newer ? 1 : 0);
    QCOMPARE(rig.server.requests(), QStringList { feedPath }); // "Later" downloads nothing
    QCOMPARE(bundleVersion(rig.bundle), QStringLiteral("1.0.0"));
    QVERIFY(rig.updater->canCheckForUpdates());
}

void UpdaterTest::failedChecksAreShownOnlyToTheUser_data()
{
    QTest::addColumn<QByteArray>("feed"); // empty: no server at the address
    QTest::addColumn<QString>("detail");

    QTest::newRow("unreachable") << QByteArray() << "The update server could not be reached: ";
    QTest::newRow("not JSON") << QByteArray("<html>") << "The update information is damaged: it is not a JSON object.";
    QTest::newRow("no releases") << QByteArray("{\"release\": []}") << "The update information is damaged: it lists no releases.";
    QTest::newRow("plain HTTP download") << QByteArray(
        R"({"releases": [{"version": "2.0", "url": "http://127.0.0.1/a.tgz", "size": 5, "signature": ""}]})")
                                         << "The update information is damaged: release 2.0 has no HTTPS download address.";
    QTest::newRow("leading zero") << QByteArray(
        R"({"releases": [{"version": "01.2", "url": "https://127.0.0.1/a.tgz", "size": 5}]})")
                                  << "The update information is damaged: a release has no usable version.";
    QTest::newRow("bad version") << QByteArray(
        R"({"releases": [{"version": "2.0-beta", "url": "https://127.0.0.1/a.tgz", "size": 5}]})")
                                 << "The update information is damaged: a release has no usable version.";
}

void UpdaterTest::failedChecksAreShownOnlyToTheUser()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, detail);
    for (const CheckKind kind : { CheckKind::User, CheckKind::Automatic }) {
        Rig rig(identity, key, feed.isEmpty() ? unreachableUrl() : QUrl());
        rig.server.serve(feedPath, { feed });
        AlertAnswers answers;

        QVERIFY(rig.run(kind));

        if (kind == CheckKind::Automatic) {
            QCOMPARE(answers.shown.size(), 0);
            continue;
        }
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(answers.shown[0].text, QStringLiteral("Update check failed"));
        QVERIFY2(answers.shown[0].informative.startsWith(detail), qPrintable(answers.shown[0].informative));
        QCOMPARE(rig.delegate.installQuestions, 0);
    }
}

void UpdaterTest::checkWithoutItsFrameworkFailsBeforeTheNetwork()
{
    for (const CheckKind kind : { CheckKind::User, CheckKind::Automatic }) {
        const QTemporaryDir empty;
        Rig rig(identity, key, {}, empty.filePath(QStringLiteral("libTarnwickUpdates.so")));
        rig.publish(key);
        AlertAnswers answers;

        QVERIFY(rig.run(kind));

        QCOMPARE(answers.shown.size(), kind == CheckKind::User ? 1 : 0);
        if (kind == CheckKind::User) {
            QCOMPARE(answers.shown[0].text, QStringLiteral("Update check failed"));
            QVERIFY2(answers.shown[0].informative.startsWith(
                         QStringLiteral("The update component of TarnwickPro could not be loaded: ")),
                qPrintable(answers.shown[0].informative));
        }
        QCOMPARE(rig.server.requests(), QStringList());
        QVERIFY(rig.updater->canCheckForUpdates());
        QVERIFY(rig.clean());
    }
}

void UpdaterTest::serverOfAnotherAuthorityIsRefused()
{
    const LoopbackIdentity other = makeLoopbackIdentity();
    Rig rig(identity, key, {}, QStringLiteral(TARNWICK_TEST_UPDATE_FRAMEWORK), other.authority);
    rig.publish(key);
    AlertAnswers answers;

    QVERIFY(rig.run(CheckKind::User));

    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].text, QStringLiteral("Update check failed"));
    QVERIFY2(answers.shown[0].informative.startsWith(QStringLiteral("The update server could not be reached: ")),
        qPrintable(answers.shown[0].informative));
    QCOMPARE(rig.server.requests(), QStringList()); // nothing was asked of a server not trusted
    QCOMPARE(rig.delegate.installQuestions, 0);
}

void UpdaterTest::checkCanBeCancelledWhileTheServerIsSilent()
{
    Rig rig(identity, key);
    Reply silent;
    silent.silent = true;
    rig.server.serve(feedPath, silent);
    AlertAnswers answers;
    QSignalSpy ended(rig.updater.get(), &Updater::checkEnded);

    rig.updater->checkForUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(visibleProgress(), 30000);
    visibleProgress()->findChild<QPushButton *>()->click();
    QVERIFY(ended.count() == 1 || ended.wait(30000));

    QCOMPARE(answers.shown.size(), 0); // the user's own choice: no alert
    QVERIFY(!visibleProgress());
    QVERIFY(rig.updater->canCheckForUpdates());
}

void UpdaterTest::refusalIsShownOnlyToTheUser()
{
    for (const CheckKind kind : { CheckKind::User, CheckKind::Automatic }) {
        Rig rig(identity, key);
        rig.publish(key);
        rig.delegate.refusal = platform::Failure { QStringLiteral("net.example.updates"), 1, QStringLiteral("Not now.") };
        AlertAnswers answers;

        QVERIFY(rig.run(kind));

        QCOMPARE(rig.delegate.installQuestions, 1);
        QCOMPARE(rig.delegate.kind, kind);
        QCOMPARE(rig.server.requests(), QStringList { feedPath });
        if (kind == CheckKind::User) {
            QCOMPARE(answers.shown.size(), 1);
            QCOMPARE(answers.shown[0].text, QStringLiteral("The update cannot start now"));
            QCOMPARE(answers.shown[0].informative, QStringLiteral("Not now."));
        } else {
            QCOMPARE(answers.shown.size(), 0);
        }
    }
}

void UpdaterTest::goodUpdateReplacesTheBundleAndRestarts()
{
    // Found by an automatic check: the found update is the one alert it shows.
    // A framework's relative links, as a macOS bundle has them, are kept.
    Rig rig(identity, key);
    rig.publish(key, {}, [](const QString &bundle) {
        const QString framework = bundle + QStringLiteral("/Contents/Frameworks/Lib.framework");
        writeBytes(framework + QStringLiteral("/Versions/A/Lib"), "library");
        makeLink(QStringLiteral("A"), framework + QStringLiteral("/Versions/Current"));
        makeLink(QStringLiteral("Versions/Current/Lib"), framework + QStringLiteral("/Lib"));
        makeLink(QStringLiteral("../Frameworks/Lib.framework/Lib"), bundle + QStringLiteral("/Contents/MacOS/Lib"));
    });
    AlertAnswers answers({ QStringLiteral("Install Update") });

    QVERIFY(rig.run(CheckKind::Automatic));

    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].text, QStringLiteral("A new version of TarnwickPro is available"));
    QCOMPARE(rig.server.requests(), (QStringList { feedPath, archivePath }));
    QCOMPARE(rig.delegate.relaunchQuestions, 1);
    QCOMPARE(bundleVersion(rig.bundle), QStringLiteral("2.0.0"));
    QCOMPARE(snapshot(rig.bundle).keys(), rig.published.keys());
    QCOMPARE(QFileInfo(rig.bundle + QStringLiteral("/Contents/MacOS/Lib")).canonicalFilePath(),
        QFileInfo(rig.bundle + QStringLiteral("/Contents/Frameworks/Lib.framework/Versions/A/Lib")).canonicalFilePath());
    QCOMPARE(rig.restarted, QStringList { rig.bundle });
    QVERIFY(rig.clean());
}

void UpdaterTest::heldRelaunchInstallsOnlyWhenResumed()
{
    Rig rig(identity, key);
    rig.publish(key);
    rig.delegate.hold = true;
    AlertAnswers answers({ QStringLiteral("Install Update") });
    QSignalSpy ended(rig.updater.get(), &Updater::checkEnded);

    rig.updater->checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(rig.delegate.relaunchQuestions, 1, 30000);

    // Held: downloaded and unpacked beside the bundle, but nothing replaced and no new check possible.
    QCOMPARE(bundleVersion(rig.bundle), QStringLiteral("1.0.0"));
    QVERIFY(rig.restarted.isEmpty());
    QVERIFY(!rig.updater->canCheckForUpdates());
    QVERIFY(ended.isEmpty());

    rig.delegate.resume();
    rig.delegate.resume(); // a second call installs nothing more

    QCOMPARE(bundleVersion(rig.bundle), QStringLiteral("2.0.0"));
    QCOMPARE(rig.restarted, QStringList { rig.bundle });
    QCOMPARE(ended.size(), 1);
    QVERIFY(rig.clean());
}

void UpdaterTest::downloadShowsItsProgressAndCanBeCancelled()
{
    for (const bool cancel : { false, true }) {
        Rig rig(identity, key);
        rig.publish(key, [](QByteArray &, Reply &reply) { reply.pauseHalfway = true; });
        AlertAnswers answers({ QStringLiteral("Install Update") });
        QSignalSpy ended(rig.updater.get(), &Updater::checkEnded);
        rig.updater->checkForUpdates();

        QPointer<QProgressDialog> progress;
        QTRY_VERIFY_WITH_TIMEOUT(progress = visibleProgress(), 30000);
        QCOMPARE(progress->labelText(), QStringLiteral("Downloading TarnwickPro 2.0.0\u2026"));
        // Half the archive has arrived, and the rest is held back.
        QTRY_VERIFY_WITH_TIMEOUT(progress && progress->value() >= 45 && progress->value() <= 50, 30000);
        QVERIFY(!progress->isModal());
        saveRendering(progress, QStringLiteral("update-progress"));

        if (cancel)
            progress->findChild<QPushButton *>()->click();
        else
            rig.server.release();
        QVERIFY(ended.count() == 1 || ended.wait(30000));

        QCOMPARE(answers.shown.size(), 1); // a cancel is the user's own choice: no alert
        QCOMPARE(bundleVersion(rig.bundle), cancel ? QStringLiteral("1.0.0") : QStringLiteral("2.0.0"));
        QCOMPARE(rig.restarted.size(), cancel ? 0 : 1);
        QVERIFY(!progress);
        QVERIFY(rig.clean());
    }
}

void UpdaterTest::spoiltDownloadsAreRefusedAndRemoved_data()
{
    using Spoil = std::function<void(QByteArray &, Reply &)>;
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<QString>("detail");

    const QString unsigned_ = QStringLiteral("The downloaded update is not signed by the maker of TarnwickPro and was deleted.");
    QTest::newRow("one byte changed") << Spoil([](QByteArray &a, Reply &) { a[a.size() / 2] = char(a[a.size() / 2] ^ 1); })
                                      << false << unsigned_;
    QTest::newRow("signed by another key") << Spoil() << true << unsigned_;
    QTest::newRow("truncated") << Spoil([](QByteArray &a, Reply &) { a.chop(100); }) << false
                               << QStringLiteral("The update was not downloaded completely");
    QTest::newRow("connection dropped") << Spoil([](QByteArray &, Reply &r) { r.dropHalfway = true; }) << false
                                        << QStringLiteral("The update could not be downloaded: ");
    QTest::newRow("longer than announced") << Spoil([](QByteArray &a, Reply &) { a.append(QByteArray(4096, 'x')); }) << false
                                           << QStringLiteral("The download is larger than the update information says.");
    QTest::newRow("missing on the server") << Spoil([](QByteArray &, Reply &r) {
        r.status = 404;
    }) << false << QStringLiteral("The update could not be downloaded: the server answered with status 404.");
}

void UpdaterTest::spoiltDownloadsAreRefusedAndRemoved()
{
    using Spoil = std::function<void(QByteArray &, Reply &)>;
    QFETCH(Spoil, spoil);
    QFETCH(bool, otherKey);
    QFETCH(QString, detail);
    Rig rig(identity, key);
    const SigningKey other;
    rig.publish(otherKey ? other : key, spoil);
    AlertAnswers answers({ QStringLiteral("Install Update") });

    QVERIFY(rig.run(CheckKind::User));

    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.shown[1].text, QStringLiteral("Update failed"));
    QVERIFY2(answers.shown[1].informative.startsWith(detail), qPrintable(answers.shown[1].informative));
    QCOMPARE(rig.delegate.relaunchQuestions, 0);
    QCOMPARE(bundleVersion(rig.bundle), QStringLiteral("1.0.0"));
    QVERIFY(rig.restarted.isEmpty());
    QVERIFY(rig.clean());
}

void UpdaterTest::unwritableBundleIsLeftToThePackageManager()
{
    Rig rig(identity, key);
    rig.publish(key);
    if (!makeReadOnly(rig.apps))
        QSKIP("a read-only folder cannot be made here");
    AlertAnswers answers;

    const bool ended = rig.run(CheckKind::Automatic);
    ::umount2(QFile::encodeName(rig.apps).constData(), MNT_DETACH);
    QFile::setPermissions(rig.apps, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(ended);

    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].text, QStringLiteral("A new version of TarnwickPro is available"));
    QCOMPARE(answers.shown[0].informative,
        QStringLiteral("TarnwickPro 2.0.0 is available; you have 1.0.0. This copy was installed by your system\u2019s "
                       "package manager: update it through the package manager."));
    QCOMPARE(rig.server.requests(), QStringList { feedPath });
    QCOMPARE(bundleVersion(rig.bundle), QStringLiteral("1.0.0"));
    QVERIFY(rig.clean());
}

void UpdaterTest::automaticChecksFollowTheStoredFlag()
{
    Rig rig(identity, key);
    rig.server.serve(feedPath, { feedOf(QStringLiteral("1.0.0"), rig.server.url(archivePath), 10, key.sign("x")) });
    QVERIFY(rig.updater->automaticallyChecksForUpdates()); // on until the user says otherwise

    // An update an earlier run unpacked and never installed goes at start; other items stay.
    QDir(rig.apps).mkpath(QStringLiteral(".TarnwickPro.app-update-0a1b/TarnwickPro.app"));
    QDir(rig.apps).mkpath(QStringLiteral("Other.app"));

    // On: a check just after start (not during it, which shows the window), then one a day.
    QSignalSpy ended(rig.updater.get(), &Updater::checkEnded);
    rig.updater->start();
    QVERIFY(rig.updater->canCheckForUpdates());
    QVERIFY(rig.updater->launchCheckTimer()->isActive());
    QVERIFY(QFileInfo::exists(rig.apps + QStringLiteral("/.TarnwickPro.app-update-0a1b"))); // not while starting
    QVERIFY(ended.wait(30000));
    QCOMPARE(rig.server.requests(), QStringList { feedPath });
    QVERIFY(!QFileInfo::exists(rig.apps + QStringLiteral("/.TarnwickPro.app-update-0a1b")));
    QVERIFY(QFileInfo::exists(rig.apps + QStringLiteral("/Other.app")));
    QVERIFY(rig.updater->scheduleTimer()->isActive());
    QCOMPARE(rig.updater->scheduleTimer()->interval(), 24 * 60 * 60 * 1000);

    // Off: stored, so the next start neither checks nor schedules.
    QSignalSpy changed(rig.updater.get(), &Updater::automaticallyChecksForUpdatesChanged);
    rig.updater->setAutomaticallyChecksForUpdates(false);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!rig.updater->scheduleTimer()->isActive());
    Updater next(rig.updater->setup(), &rig.delegate);
    QVERIFY(!next.automaticallyChecksForUpdates());
    next.start();
    QSignalSpy launched(next.launchCheckTimer(), &QTimer::timeout);
    QVERIFY(launched.wait(30000));
    QVERIFY(next.canCheckForUpdates()); // no check began
    QVERIFY(!next.scheduleTimer()->isActive());
    QCOMPARE(rig.server.requests().size(), 1);
}

void UpdaterTest::hostileReleasesLeaveEverythingAsItWas_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("detail");

    const QString unpacking = QStringLiteral("The update could not be unpacked: ");
    QTest::newRow("an older signed release announced as newer")
        << Shape([](const QString &b) { writePropertyList(b, "0.9.0", "0.9.0"); }) << "1.5.0"
        << "The downloaded update is TarnwickPro 0.9.0, not 1.5.0 as announced, and was deleted.";
    QTest::newRow("two versions in the bundle")
        << Shape([](const QString &b) { writePropertyList(b, "2.0.0", "1.0.0"); }) << "2.0.0"
        << "The downloaded update gives two versions, 2.0.0 and 1.0.0, and was deleted.";
    QTest::newRow("no Info.plist") << Shape([](const QString &b) { QFile::remove(b + "/Contents/Info.plist"); }) << "2.0.0"
                                   << "The downloaded update does not say which version it is, and was deleted.";
    QTest::newRow("a version with a leading zero")
        << Shape([](const QString &b) { writePropertyList(b, "02.0.0", "02.0.0"); }) << "2.0.0"
        << "The downloaded update does not say which version it is, and was deleted.";
    QTest::newRow("the bundle is a link") << Shape([](const QString &b) {
        QVERIFY(QDir().rename(b, b + ".elsewhere"));
        makeLink(b + ".elsewhere", b);
    }) << "2.0.0" << unpacking + "the archive’s TarnwickPro.app is a link, not a folder.";
    QTest::newRow("a link out of the bundle")
        << Shape([](const QString &b) { makeLink("../../../../../outside", b + "/Contents/Resources/escape"); }) << "2.0.0"
        << unpacking
            + "the archive holds a link that points out of TarnwickPro.app (TarnwickPro.app/Contents/Resources/escape → "
              "../../../../../outside).";
    QTest::newRow("an absolute link") << Shape([](const QString &b) { makeLink("/etc", b + "/Contents/Resources/escape"); })
                                      << "2.0.0"
                                      << unpacking
            + "the archive holds a link that points out of TarnwickPro.app (TarnwickPro.app/Contents/Resources/escape → /etc).";
    // Each link alone stays inside; followed one through the other they lead out.
    QTest::newRow("links that lead out together")
        << Shape([](const QString &b) {
               makeLink("../../..", b + "/Contents/Frameworks/A/up");
               makeLink("up/../..", b + "/Contents/Frameworks/A/out");
           })
        << "2.0.0"
        << "The update’s TarnwickPro.app holds a link that points out of it: Contents/Frameworks/A/out.";
    QTest::newRow("a hard link") << Shape([](const QString &b) {
        writeBytes(b + "/Contents/Resources/one", "same");
        QVERIFY(::link(QFile::encodeName(b + "/Contents/Resources/one").constData(),
                    QFile::encodeName(b + "/Contents/Resources/two").constData())
            == 0);
    }) << "2.0.0" << unpacking + "the archive holds a hard link (TarnwickPro.app/Contents/Resources/";
    QTest::newRow("a FIFO") << Shape([](const QString &b) {
        QDir().mkpath(b + "/Contents/Resources");
        QVERIFY(::mkfifo(QFile::encodeName(b + "/Contents/Resources/pipe").constData(), 0600) == 0);
    }) << "2.0.0"
                            << unpacking
            + "the archive holds TarnwickPro.app/Contents/Resources/pipe, which is neither file, folder nor symbolic link.";
    QTest::newRow("unpacks beyond the maximum")
        << Shape([](const QString &b) { writeBytes(b + "/Contents/Resources/zeros", QByteArray(maximumSize + 1, '\0')); })
        << "2.0.0" << unpacking + "it unpacks to more than 4.00 MiB, the largest update TarnwickPro accepts.";
}

void UpdaterTest::hostileReleasesLeaveEverythingAsItWas()
{
    QFETCH(Shape, shape);
    QFETCH(QString, announced);
    QFETCH(QString, detail);
    Rig rig(identity, key);
    rig.publish(key, {}, shape, announced);
    const QMap<QString, QByteArray> before = snapshot(rig.root.path());
    AlertAnswers answers({ QStringLiteral("Install Update") });

    QVERIFY(rig.run(CheckKind::User));

    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.shown[1].text, QStringLiteral("Update failed"));
    QVERIFY2(answers.shown[1].informative.startsWith(detail), qPrintable(answers.shown[1].informative));
    QCOMPARE(rig.server.requests(), (QStringList { feedPath, archivePath }));
    QCOMPARE(rig.delegate.relaunchQuestions, 0);
    QVERIFY(rig.restarted.isEmpty());
    QCOMPARE(snapshot(rig.root.path()), before); // the bundle as it was, and nothing left or written beside it
    QVERIFY(!QFileInfo::exists(rig.root.filePath(QStringLiteral("outside"))));
}

void UpdaterTest::oversizedReleasesAreNotDownloaded_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QString>("detail");

    QTest::newRow("above the maximum") << QByteArray::number(maximumSize + 1)
                                       << "TarnwickPro 2.0.0 cannot be installed: its download of 4194305 bytes is larger than "
                                          "4194304 bytes, the largest update TarnwickPro accepts.";
    QTest::newRow("far above") << QByteArray("1073741824")
                               << "TarnwickPro 2.0.0 cannot be installed: its download of 1.00 GiB is larger than 4.00 MiB, "
                                  "the largest update TarnwickPro accepts.";
    QTest::newRow("beyond any integer") << QByteArray("1e300")
                                        << "The update information is damaged: release 2.0.0 has no usable size.";
    QTest::newRow("beyond 2^63") << QByteArray("9223372036854777856")
                                 << "The update information is damaged: release 2.0.0 has no usable size.";
    QTest::newRow("not whole") << QByteArray("1000.5") << "The update information is damaged: release 2.0.0 has no usable size.";
}

void UpdaterTest::oversizedReleasesAreNotDownloaded()
{
    QFETCH(QByteArray, size);
    QFETCH(QString, detail);
    Rig rig(identity, key);
    rig.publish(key);
    rig.server.serve(feedPath, { feedWithSize(rig.server.url(archivePath), size, key.sign("x")) });
    const QMap<QString, QByteArray> before = snapshot(rig.root.path());
    AlertAnswers answers({ QStringLiteral("Install Update") });

    QVERIFY(rig.run(CheckKind::User));

    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].text, QStringLiteral("Update check failed"));
    QCOMPARE(answers.shown[0].informative, detail);
    QCOMPARE(rig.server.requests(), QStringList { feedPath });
    QCOMPARE(snapshot(rig.root.path()), before);
}

void UpdaterTest::downloadNeedsRoomFirst()
{
    Rig rig(identity, key);
    rig.publish(key, {}, [](const QString &bundle) {
        QByteArray noise(1024 * 1024, '\0');
        for (char &byte : noise)
            byte = char(QRandomGenerator::global()->generate());
        writeBytes(bundle + "/Contents/Resources/noise", noise);
    });
    const QByteArray downloads = QFile::encodeName(rig.downloads);
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", downloads.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("a small file system cannot be made here");
    const QMap<QString, QByteArray> before = snapshot(rig.root.path());
    AlertAnswers answers({ QStringLiteral("Install Update") });

    const bool ended = rig.run(CheckKind::User);
    const QMap<QString, QByteArray> after = snapshot(rig.root.path());
    ::umount2(downloads.constData(), MNT_DETACH);
    QVERIFY(ended);

    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.shown[1].text, QStringLiteral("Update failed"));
    QCOMPARE(answers.shown[1].informative,
        QStringLiteral("There is no room to download the update: it needs 1.00 MiB and only 64.00 KiB are free."));
    QCOMPARE(rig.server.requests(), QStringList { feedPath });
    QCOMPARE(after, before);
}

void UpdaterTest::stalledAndInsecureServersAreNamed_data()
{
    QTest::addColumn<bool>("atDownload");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("withoutTls"); // the feed's server accepts the connection and never speaks
    QTest::addColumn<QString>("detail");

    Reply silent;
    silent.silent = true;
    Reply insecure { {}, 302, false, false, false, "http://127.0.0.1:9/elsewhere" };
    const QString checkStalled
        = QStringLiteral("The update server could not be reached: the server did not answer for 2 seconds.");
    QTest::newRow("feed stalls") << false << silent << false << checkStalled;
    QTest::newRow("feed's server never speaks TLS") << false << silent << true << checkStalled;
    QTest::newRow("feed redirects to HTTP")
        << false << insecure << false << "The update server could not be reached: the server redirected to an insecure address.";
    QTest::newRow("download stalls") << true << silent << false
                                     << "The update could not be downloaded: the server did not answer for 2 seconds.";
    QTest::newRow("download redirects to HTTP")
        << true << insecure << false << "The update could not be downloaded: the server redirected to an insecure address.";
}

void UpdaterTest::stalledAndInsecureServersAreNamed()
{
    QFETCH(bool, atDownload);
    QFETCH(Reply, reply);
    QFETCH(bool, withoutTls);
    QFETCH(QString, detail);
    QTcpServer mute;
    QList<QTcpSocket *> accepted; // kept open and silent
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    connect(&mute, &QTcpServer::newConnection, &mute, [&] { accepted.append(mute.nextPendingConnection()); });
    Rig rig(identity, key, withoutTls ? QUrl(QStringLiteral("https://127.0.0.1:%1/feed.json").arg(mute.serverPort())) : QUrl());
    rig.publish(key);
    rig.server.serve(atDownload ? archivePath : feedPath, reply);
    const QMap<QString, QByteArray> before = snapshot(rig.root.path());
    AlertAnswers answers({ QStringLiteral("Install Update") });
    QSignalSpy ended(rig.updater.get(), &Updater::checkEnded);

    rig.updater->checkForUpdates();
    // The user sees what is under way while the server keeps silent.
    const QString waiting
        = atDownload ? QStringLiteral("Downloading TarnwickPro 2.0.0\u2026") : QStringLiteral("Checking for updates\u2026");
    if (reply.silent) {
        QTRY_VERIFY_WITH_TIMEOUT(visibleProgress() && visibleProgress()->labelText() == waiting, 30000);
        saveRendering(visibleProgress(), QStringLiteral("update-waiting-%1").arg(atDownload ? "download" : "check"));
    }
    QVERIFY(ended.count() == 1 || ended.wait(30000));

    QCOMPARE(answers.shown.size(), atDownload ? 2 : 1);
    QCOMPARE(answers.shown.last().text, atDownload ? QStringLiteral("Update failed") : QStringLiteral("Update check failed"));
    QCOMPARE(answers.shown.last().informative, detail);
    QVERIFY(!visibleProgress());
    QCOMPARE(snapshot(rig.root.path()), before);
}

QTEST_MAIN(UpdaterTest)
#include "test_updater.moc"
