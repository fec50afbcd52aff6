#include "Render.h"
#include "UpdateFixtures.h"
#include "updates/Updater.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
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
    std::unique_ptr<Updater> updater;

    Rig(const LoopbackIdentity &identity, const SigningKey &key, QUrl feed = {},
        const QString &framework = QStringLiteral(TARNWICK_TEST_UPDATE_FRAMEWORK))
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
        setup.extraAuthorities = { identity.certificate.toPem() };
        setup.restart = [this](const QString &started) {
            restarted.append(started);
            return true;
        };
        updater = std::make_unique<Updater>(setup, &delegate);
    }

    // Publishes version 2.0.0 as the archive of a built bundle, signed by the key (or as given).
    QByteArray publish(const SigningKey &key, const std::function<void(QByteArray &, Reply &)> &spoil = {})
    {
        QTemporaryDir build;
        makeBundle(build.path(), QStringLiteral("2.0.0"));
        QByteArray archive = archiveOf(build.path());
        const QByteArray signature = key.sign(archive);
        const qint64 size = archive.size();
        Reply reply;
        if (spoil)
            spoil(archive, reply);
        reply.body = archive;
        server.serve(archivePath, reply);
        server.serve(feedPath, { feedOf(QStringLiteral("2.0.0"), server.url(archivePath), size, signature) });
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
    void refusalIsShownOnlyToTheUser();
    void goodUpdateReplacesTheBundleAndRestarts();
    void heldRelaunchInstallsOnlyWhenResumed();
    void downloadShowsItsProgressAndCanBeCancelled();
    void spoiltDownloadsAreRefusedAndRemoved_data();
    void spoiltDownloadsAreRefusedAndRemoved();
    void unwritableBundleIsLeftToThePackageManager();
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

void UpdaterTest::refusalIsShownOnlyToTheUser()
{
    for (const CheckKind kind : { CheckKind::User, CheckKind::Automatic }) {
        Rig rig(identity, key);
        rig.publish(key);
        rig.delegate.refusal = platform::Error { QStringLiteral("net.example.updates"), 1, QStringLiteral("Not now.") };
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
    Rig rig(identity, key);
    rig.publish(key);
    AlertAnswers answers({ QStringLiteral("Install Update") });

    QVERIFY(rig.run(CheckKind::Automatic));

    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].text, QStringLiteral("A new version of TarnwickPro is available"));
    QCOMPARE(rig.server.requests(), (QStringList { feedPath, archivePath }));
    QCOMPARE(rig.delegate.relaunchQuestions, 1);
    QCOMPARE(bundleVersion(rig.bundle), QStringLiteral("2.0.0"));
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

QTEST_MAIN(UpdaterTest)
#include "test_updater.moc"
