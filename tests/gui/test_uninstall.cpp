#include "AdministratorFakes.h"
#include "BuiltWindow.h"
#include "FakeProgram.h"
#include "FixtureData.h"
#include "Immutable.h"
#include "Modal.h"
#include "Render.h"
#include "Stalls.h"
#include "core/AppRemoval.h"
#include "core/DataPaths.h"
#include "platform/Identifiers.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

namespace {

const QString removing = QStringLiteral("Removing TarnwickPro\u2026");
const QString cannotIdentify = QStringLiteral("Service removed. Cannot identify the installed app.");
const QString leftToPackage
    = QStringLiteral("Service removed. Remove the TarnwickPro package with your package manager to finish.");
const QString trashBlocked = QStringLiteral("Service removed. Could not move the app to Trash.");
const QString retry = QStringLiteral("Service removed. App removal was cancelled or denied; click Uninstall to retry.");
const QString someLeft = QStringLiteral("App and service removed; some data could not be deleted. See details.");
const QString actionFailed = QStringLiteral("Could not update service. See service-action.log in Show Files.");
const QString noPkexec = QStringLiteral("Service removed. Administrator rights cannot be asked for because pkexec is not "
                                        "installed. Install the package pkexec (policykit-1 on older systems), then click "
                                        "Uninstall.");
const QString noOsascript
    = QStringLiteral("Service removed. Administrator rights cannot be asked for because osascript is missing.");

// Answers every modal window that opens while it lives with OK, and keeps what each said
// and whether the controller was busy when it opened.
class ModalAnswers {
public:
    // renderings: a picture of each dialog in turn is saved under these names.
    explicit ModalAnswers(const Configurator &delegate, QStringList renderings = {})
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &delegate, renderings] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == m_answered)
                return;
            m_answered = modal;
            QStringList texts;
            for (QLabel *label : modal->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    texts.append(label->text());
            shown.append(texts);
            busyWhenShown.append(delegate.gate().isClosed());
            if (shown.size() <= renderings.size())
                saveRendering(modal, renderings[shown.size() - 1]);
            buttonTitled(modal, QStringLiteral("OK"))->click();
        });
        m_poll.start(5);
    }

    QList<QStringList> shown;
    QList<bool> busyWhenShown;

private:
    QTimer m_poll;
    QPointer<QWidget> m_answered;
};

// The application's requests to quit, held back: a quit would end the test program, and
// what quitting ends (child processes) would stay ended for the tests after it. The tests
// run inside the application's event loop, where a quit is a Quit event to the application.
class QuitRequests : public QObject {
public:
    int count = 0;
    std::function<void()> onQuit; // sees the state at the moment of the request

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != qApp || event->type() != QEvent::Quit)
            return false;
        ++count;
        if (onQuit)
            onQuit();
        return true;
    }
};

QuitRequests *quitRequests = nullptr;

// Starts the flow; true when the application then asked to quit.
bool quitsAfter(const std::function<void()> &start)
{
    const int before = quitRequests->count;
    start();
    return QTest::qWaitFor([before] { return quitRequests->count > before; }, 30000);
}

// A window over a temporary home with all the data the uninstaller removes, a fake service
// action script and a fake administrator prompt that moves without privileges.
struct UninstallFixture {
    BuiltWindow built { configText({}) };
    std::unique_ptr<FakeProgram> script;
    std::unique_ptr<FakeProgram> administrator;

    // packaged: the package manager's record of its files names the bundle.
    explicit UninstallFixture(const QString &bundleName = QStringLiteral("TarnwickPro.app"), bool packaged = false)
    {
        platform::Places &places = built.test.places;
        if (bundleName != QStringLiteral("TarnwickPro.app")) {
            places = places.withBundle(built.test.root() + QStringLiteral("/Applications/") + bundleName);
            QDir().mkpath(places.resources);
        }
        if (places.desktop == platform::Desktop::Linux) {
            // As dpkg lists a package's files. The package is installed either way; unless packaged,
            // the running copy is another one.
            places.packageFiles = built.test.root() + QStringLiteral("/dpkg/tarnwickpro.list");
            QDir().mkpath(QFileInfo(places.packageFiles).absolutePath());
            const QByteArray resources
                = packaged ? places.resources.toUtf8() : "/usr/lib/tarnwickpro/TarnwickPro.app/Contents/Resources";
            writeFile(places.packageFiles, "/.\n/usr\n/usr/bin/tarnwickpro\n" + resources + "\n" + resources + "/TarnwickPro\n");
        }
        script = std::make_unique<FakeProgram>(places.resource(QStringLiteral("ManageService.command")));
        const bool mac = places.desktop == platform::Desktop::MacOS;
        administrator = std::make_unique<FakeProgram>(mac ? places.osascript : places.pkexec);
        administrator->setBehaviour(mac ? fakeOsascript() : fakePkexec());
        // Nothing of the machine's own Trash is reached, should anything fall back on it.
        qputenv("HOME", places.home.toLocal8Bit());
        qputenv("XDG_DATA_HOME", (places.home + QStringLiteral("/.local/share")).toLocal8Bit());

        Configurator &delegate = built.open();
        delegate.service().startMonitoring();
    }

    ~UninstallFixture()
    {
        // Nothing the test made immutable may outlive it.
        QDirIterator items(built.test.root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (items.hasNext())
            setImmutable(items.next(), false);
        // The fakes end by writing beside themselves, also when the bundle they were in went to the Trash.
        QDir().mkpath(QFileInfo(built.test.service->path()).absolutePath());
        QDir().mkpath(QFileInfo(script->path()).absolutePath());
    }

    Configurator &delegate() const { return *built.delegate; }
    const platform::Places &places() const { return built.test.places; }
    QString status() const { return statusLine(delegate())->text(); }
    // Where the move with the user's rights puts the bundle: off macOS, in the freedesktop
    // layout at the place the variant names.
    QString trashedItems() const { return places().trashFolder + QStringLiteral("/files"); }

    // Every entry made: folders with something in them, the settings files as files.
    void fillData() const
    {
        const QList<uninstall::DataPath> paths = uninstall::dataPaths(places());
        for (qsizetype index = 0; index < paths.size(); ++index) {
            if (index < 6) {
                QDir().mkpath(paths[index].path + QStringLiteral("/inside"));
                writeFile(paths[index].path + QStringLiteral("/inside/data"), "x");
            } else {
                QDir().mkpath(QFileInfo(paths[index].path).absolutePath());
                writeFile(paths[index].path, "<plist/>");
            }
        }
    }

    QStringList remainingData() const
    {
        QStringList left;
        for (const uninstall::DataPath &item : uninstall::dataPaths(places()))
            if (QFileInfo::exists(item.path))
                left.append(item.shown);
        return left;
    }

    QStringList allData() const
    {
        QStringList all;
        for (const uninstall::DataPath &item : uninstall::dataPaths(places()))
            all.append(item.shown);
        return all;
    }

    // The user may not move the bundle; the fake prompt's administrator may, after whatever the
    // prompt does first.
    bool blockMoving(const QString &first = {}) const
    {
        if (!setImmutable(places().bundle, true))
            return false;
        const QString rights = first + clearImmutableCommand(places().bundle) + QLatin1Char('\n');
        administrator->setBehaviour(places().desktop == platform::Desktop::MacOS ? fakeOsascript(rights) : fakePkexec(rights));
        return true;
    }

    void uninstall() const { built.button(QStringLiteral("Uninstall"))->click(); }
};

// What `cmake --install` lays out around a bundle in <prefix>/lib/tarnwickpro, relative to the
// prefix, and two files of other programs beside them.
struct InstallTree {
    QString prefix;
    QStringList ours;
    QStringList others { QStringLiteral("bin/other"), QStringLiteral("share/applications/other.desktop") };

    // launcherTarget: where bin/tarnwickpro leads, relative to bin/.
    InstallTree(const QString &prefixPath, const QString &launcherTarget)
        : prefix(prefixPath)
    {
        const QString id = identifiers::bundleIdentifier();
        ours = QStringList { QStringLiteral("share/applications/%1.desktop").arg(id),
            QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id) };
        for (const QString &size : identifiers::hicolorSizes())
            ours.append(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size, id));
        for (const QString &file : ours + others) {
            QDir().mkpath(QFileInfo(path(file)).absolutePath());
            writeFile(path(file), "installed");
        }
        QFile::link(launcherTarget, path(QStringLiteral("bin/tarnwickpro")));
        ours.prepend(QStringLiteral("bin/tarnwickpro"));
    }
    QString path(const QString &relative) const { return prefix + QLatin1Char('/') + relative; }
    QStringList left(const QStringList &files) const
    {
        QStringList there;
        for (const QString &file : files)
            if (QFileInfo(path(file)).isSymLink() || QFileInfo::exists(path(file)))
                there.append(file);
        return there;
    }
};

QString confirmationDetail(const platform::Places &places)
{
    return places.desktop == platform::Desktop::MacOS ? QStringLiteral("macOS may request an administrator password")
                                                      : QStringLiteral("Linux may request an administrator password");
}

// The destination of the administrator move: the last quoted path of the command.
QString destinationOf(const QStringList &call)
{
    static const QRegularExpression last(QStringLiteral("'([^']*)'[^']*$"));
    return last.match(call.last()).captured(1);
}

} // namespace

class UninstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void busyOrCancelledDoesNothing_data();
    void busyOrCancelledDoesNothing();
    void failedRemoveKeepsEverything();
    void bundleNotOursIsLeftInPlace_data();
    void bundleNotOursIsLeftInPlace();
    void movableBundleGoesToTrashDataGoAndQuits_data();
    void movableBundleGoesToTrashDataGoAndQuits();
    void undeletableDataListedInOrderThenQuits();
    void trashBlockedByAFile();
    void administratorMove_data();
    void administratorMove();
    void retryUsesANewDestination();
    void slowPromptKeepsTheWindowTurning();
    void withoutAPromptNothingIsAsked();
    void installedTreeLeavesNothingBehind_data();
    void installedTreeLeavesNothingBehind();
};

void UninstallTest::busyOrCancelledDoesNothing_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("busy: no dialog") << true;
    QTest::newRow("confirmation cancelled") << false;
}

void UninstallTest::busyOrCancelledDoesNothing()
{
    QFETCH(bool, busy);
    const UninstallFixture test;
    test.fillData();
    if (busy)
        QVERIFY(test.delegate().gate().tryClose());
    statusLine(test.delegate())->setText(QStringLiteral("before"));
    if (busy) {
        ModalAnswers answers(test.delegate());
        test.uninstall();
        QCOMPARE(answers.shown.size(), 0);
    } else {
        pressCancel();
        test.uninstall();
        QCOMPARE(lastDialogTexts(),
            (QStringList {
                QStringLiteral("Remove TarnwickPro"), confirmationDetail(test.places()), QStringLiteral("Are you sure?") }));
    }
    QCOMPARE(test.status(), QStringLiteral("before"));
    QCOMPARE(test.delegate().gate().isClosed(), busy);
    QVERIFY(test.script->calls().isEmpty());
    QCOMPARE(test.remainingData(), test.allData());
}

void UninstallTest::failedRemoveKeepsEverything()
{
    const UninstallFixture test;
    test.fillData();
    test.script->respond(QStringLiteral("could not stop the service\n"), 1);
    ModalAnswers answers(test.delegate());
    test.uninstall();
    QTRY_COMPARE_WITH_TIMEOUT(test.status(), actionFailed, 20000);
    QCOMPARE(test.script->calls(), (QList<QStringList> { { QStringLiteral("remove") } }));
    QVERIFY(!test.delegate().gate().isClosed());
    QVERIFY(QFileInfo(test.places().bundle).isDir());
    QCOMPARE(test.remainingData(), test.allData());
    QVERIFY(serviceMonitor(test.delegate()) && serviceMonitor(test.delegate())->isActive());
}

void UninstallTest::bundleNotOursIsLeftInPlace_data()
{
    QTest::addColumn<QString>("bundleName");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<QString>("expected");
    QTest::newRow("renamed copy") << QStringLiteral("TarnwickPro 2.app") << false << cannotIdentify;
    QTest::newRow("not a bundle") << QStringLiteral("TarnwickPro.app.old") << false << cannotIdentify;
    if (TestPlaces::testedDesktop() == platform::Desktop::Linux)
        QTest::newRow("installed by the package manager") << QStringLiteral("TarnwickPro.app") << true << leftToPackage;
}

void UninstallTest::bundleNotOursIsLeftInPlace()
{
    QFETCH(QString, bundleName);
    QFETCH(bool, packaged);
    QFETCH(QString, expected);
    const UninstallFixture test(bundleName, packaged);
    test.fillData();
    ModalAnswers answers(test.delegate());
    test.uninstall();
    QTRY_COMPARE_WITH_TIMEOUT(test.status(), expected, 20000);
    QCOMPARE(test.script->calls().size(), 1);
    QVERIFY(!test.delegate().gate().isClosed());
    QVERIFY(QFileInfo(test.places().bundle).isDir());
    QCOMPARE(test.remainingData(), test.allData());
    QVERIFY(serviceMonitor(test.delegate()) && serviceMonitor(test.delegate())->isActive()); // the status check goes on
    QVERIFY(test.administrator->calls().isEmpty());
}

void UninstallTest::movableBundleGoesToTrashDataGoAndQuits_data()
{
    QTest::addColumn<bool>("withData");
    QTest::newRow("all data there") << true;
    QTest::newRow("no data at all") << false;
}

void UninstallTest::movableBundleGoesToTrashDataGoAndQuits()
{
    QFETCH(bool, withData);
    const UninstallFixture test;
    QDir(test.places().configFolder).removeRecursively();
    if (withData)
        test.fillData();
    ModalAnswers answers(test.delegate());
    QVERIFY(quitsAfter([&test] { test.uninstall(); }));

    QCOMPARE(answers.shown.size(), 1); // the confirmation only
    QCOMPARE(test.status(), removing);
    QVERIFY(!QFileInfo::exists(test.places().bundle));
    QVERIFY(QFileInfo(test.trashedItems() + QStringLiteral("/TarnwickPro.app/Contents/Resources")).isDir());
    QCOMPARE(test.remainingData(), QStringList());
    QVERIFY(!serviceMonitor(test.delegate()));
    QVERIFY(test.delegate().gate().isClosed()); // it quits with the gate still closed
    QVERIFY(test.administrator->calls().isEmpty());
}

void UninstallTest::undeletableDataListedInOrderThenQuits()
{
    const UninstallFixture test;
    test.fillData();
    const QList<uninstall::DataPath> paths = uninstall::dataPaths(test.places());
    // Entry 7 is a settings file; the flag on it keeps it. Entry 3's flagged content keeps the folder.
    if (!setImmutable(paths[2].path + QStringLiteral("/inside/data"), true) || !setImmutable(paths[6].path, true))
        QSKIP("this machine cannot make a file undeletable (needs root and a file system with the immutable flag)");

    const QString variant = test.places().desktop == platform::Desktop::Linux ? QStringLiteral("-linux") : QString();
    ModalAnswers answers(
        test.delegate(), { QStringLiteral("uninstall-confirmation") + variant, QStringLiteral("uninstall-data-left") + variant });
    qsizetype dialogsBeforeQuit = -1;
    quitRequests->onQuit = [&] {
        if (dialogsBeforeQuit < 0)
            dialogsBeforeQuit = answers.shown.size();
    };
    const bool quit = quitsAfter([&test] { test.uninstall(); });
    quitRequests->onQuit = {};
    QVERIFY(quit);
    QCOMPARE(dialogsBeforeQuit, 2); // after the dialog was dismissed

    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.shown[1],
        (QStringList {
            QStringLiteral("Some application data could not be removed"), paths[2].shown + QLatin1Char('\n') + paths[6].shown }));
    QCOMPARE(answers.busyWhenShown[1], false);
    QCOMPARE(test.status(), someLeft);
    QCOMPARE(test.remainingData(), (QStringList { paths[2].shown, paths[6].shown }));
}

void UninstallTest::trashBlockedByAFile()
{
    const UninstallFixture test;
    test.fillData();
    // The desktop's Trash and the one the administrator move uses are files: neither move can go there.
    for (const QString &trash : { test.places().home + QStringLiteral("/.local/share/Trash"), test.places().trashFolder }) {
        QDir().mkpath(QFileInfo(trash).absolutePath());
        writeFile(trash, "in the way");
    }
    ModalAnswers answers(test.delegate());
    test.uninstall();
    QTRY_COMPARE_WITH_TIMEOUT(test.status(), trashBlocked, 20000);
    QVERIFY(!statusLine(test.delegate())->toolTip().isEmpty());
    QVERIFY(!test.delegate().gate().isClosed());
    QVERIFY(QFileInfo(test.places().bundle).isDir());
    QCOMPARE(test.remainingData(), test.allData());
    QVERIFY(test.administrator->calls().isEmpty());
    QVERIFY(!serviceMonitor(test.delegate())); // stopped for good
}

void UninstallTest::administratorMove_data()
{
    QTest::addColumn<QString>("answer"); // empty: the administrator allows it
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("allowed") << QString() << QString();
    QTest::newRow("prompt cancelled") << QStringLiteral("echo 'execution error: User canceled. (-128)' >&2; exit 1")
                                      << QStringLiteral("execution error: User canceled. (-128)");
    QTest::newRow("success reported, app still there") << QStringLiteral("exit 0") << QString();
}

void UninstallTest::administratorMove()
{
    QFETCH(QString, answer);
    QFETCH(QString, toolTip);
    const UninstallFixture test;
    test.fillData();
    if (!test.blockMoving())
        QSKIP("this machine cannot keep a folder from being moved (needs root and a file system with the immutable flag)");
    if (!answer.isEmpty())
        test.administrator->setBehaviour(answer);
    statusLine(test.delegate())->setToolTip(QStringLiteral("stale"));

    ModalAnswers answers(test.delegate());
    if (answer.isEmpty()) {
        QVERIFY(quitsAfter([&test] { test.uninstall(); }));
        const QString destination = destinationOf(test.administrator->calls().value(0));
        QCOMPARE(QFileInfo(destination).absolutePath(), uninstall::trashItemsFolder(test.places()));
        QVERIFY(QFileInfo(destination + QStringLiteral("/Contents/Resources")).isDir());
        // Handed to the user (the fake prompt runs as root here), who can then empty the Trash.
        if (::geteuid() == 0)
            for (const QString &item : { destination, destination + QStringLiteral("/Contents/Resources") })
                QCOMPARE(QFileInfo(item).ownerId(), test.places().uid);
        QVERIFY(!QFileInfo::exists(test.places().bundle));
        QCOMPARE(test.remainingData(), QStringList());
        if (test.places().desktop == platform::Desktop::Linux) {
            const QByteArray record = readFile(test.places().trashFolder + QStringLiteral("/info/")
                + QFileInfo(destination).fileName() + QStringLiteral(".trashinfo"));
            QVERIFY2(record.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(test.places().bundle, "/") + "\n"),
                record.constData());
        }
        return;
    }
    test.uninstall();
    QTRY_COMPARE_WITH_TIMEOUT(test.status(), retry, 20000);
    QCOMPARE(statusLine(test.delegate())->toolTip(), toolTip);
    QVERIFY(!test.delegate().gate().isClosed());
    QVERIFY(QFileInfo(test.places().bundle).isDir());
    QCOMPARE(test.remainingData(), test.allData());
    QCOMPARE(test.administrator->calls().size(), 1);
    if (test.places().desktop == platform::Desktop::Linux)
        QVERIFY(QDir(test.places().trashFolder + QStringLiteral("/info")).isEmpty());
}

void UninstallTest::retryUsesANewDestination()
{
    const UninstallFixture test;
    if (!test.blockMoving())
        QSKIP("this machine cannot keep a folder from being moved (needs root and a file system with the immutable flag)");
    test.administrator->respond(QStringLiteral("denied"), 1);
    ModalAnswers answers(test.delegate());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        statusLine(test.delegate())->setText({});
        test.uninstall();
        QTRY_COMPARE_WITH_TIMEOUT(test.status(), retry, 20000);
    }
    QCOMPARE(test.script->calls().size(), 2); // each attempt removes the service first
    const QList<QStringList> calls = test.administrator->calls();
    QCOMPARE(calls.size(), 2);
    static const QRegularExpression name(
        QStringLiteral("^TarnwickPro-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.app$"));
    for (const QStringList &call : calls)
        QVERIFY2(name.match(QFileInfo(destinationOf(call)).fileName()).hasMatch(), qPrintable(destinationOf(call)));
    QVERIFY(destinationOf(calls[0]) != destinationOf(calls[1]));
}

// Nothing can ask for the rights: the user is told why, and that a retry alone will not help.
void UninstallTest::withoutAPromptNothingIsAsked()
{
    const UninstallFixture test;
    test.fillData();
    if (!test.blockMoving())
        QSKIP("this machine cannot keep a folder from being moved (needs root and a file system with the immutable flag)");
    QVERIFY(QFile::remove(test.administrator->path()));
    ModalAnswers answers(test.delegate());
    test.uninstall();
    const bool linux = test.places().desktop == platform::Desktop::Linux;
    QTRY_COMPARE_WITH_TIMEOUT(test.status(), linux ? noPkexec : noOsascript, 20000);
    QCOMPARE(statusLine(test.delegate())->toolTip(), QString());
    QVERIFY(!test.delegate().gate().isClosed());
    QVERIFY(QFileInfo(test.places().bundle).isDir());
    QCOMPARE(test.remainingData(), test.allData());
    if (linux)
        QVERIFY(QDir(test.places().trashFolder + QStringLiteral("/info")).isEmpty());
}

void UninstallTest::installedTreeLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("asAdministrator");
    QTest::addColumn<bool>("launcherIsOurs");
    QTest::newRow("with the user's rights") << false << true;
    QTest::newRow("with the administrator's") << true << true;
    // bin/tarnwickpro of another install: the tree is not this bundle's, so only the bundle goes.
    QTest::newRow("the launcher leads elsewhere") << false << false;
}

void UninstallTest::installedTreeLeavesNothingBehind()
{
    QFETCH(bool, asAdministrator);
    QFETCH(bool, launcherIsOurs);
    if (TestPlaces::testedDesktop() != platform::Desktop::Linux)
        QSKIP("on macOS the bundle is all that is installed");
    const UninstallFixture test(QStringLiteral("../prefix/lib/tarnwickpro/TarnwickPro.app"));
    const QString executable = test.places().bundle + QStringLiteral("/Contents/MacOS/TarnwickPro");
    QDir().mkpath(QFileInfo(executable).absolutePath());
    writeFile(executable, "#!/bin/sh\n");
    const InstallTree tree(test.built.test.root() + QStringLiteral("/prefix"),
        launcherIsOurs ? QStringLiteral("../lib/tarnwickpro/TarnwickPro.app/Contents/MacOS/TarnwickPro")
                       : QStringLiteral("/opt/elsewhere/tarnwickpro"));
    if (asAdministrator && !test.blockMoving())
        QSKIP("this machine cannot keep a folder from being moved (needs root and a file system with the immutable flag)");

    ModalAnswers answers(test.delegate());
    QVERIFY(quitsAfter([&test] { test.uninstall(); }));
    QVERIFY(!QFileInfo::exists(test.places().bundle));
    QCOMPARE(tree.left(tree.others), tree.others);
    if (launcherIsOurs) {
        QCOMPARE(tree.left(tree.ours), QStringList());
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("lib/tarnwickpro"))));
    } else {
        QCOMPARE(tree.left(tree.ours), tree.ours);
    }
    QCOMPARE(test.administrator->calls().size(), asAdministrator ? 1 : 0);
}

void UninstallTest::slowPromptKeepsTheWindowTurning()
{
    const UninstallFixture test;
    if (!test.blockMoving(QStringLiteral("sleep 3\n")))
        QSKIP("this machine cannot keep a folder from being moved (needs root and a file system with the immutable flag)");
    ModalAnswers answers(test.delegate());
    QAction *quit = nullptr;
    for (QAction *item : test.delegate().window()->menuBar()->actions().value(0)->menu()->actions())
        if (item->text() == QStringLiteral("Quit TarnwickPro"))
            quit = item;
    QVERIFY(quit);

    const int quitsBefore = quitRequests->count;
    const MainThreadStalls stalls;
    test.uninstall();
    QTRY_VERIFY_WITH_TIMEOUT(test.delegate().gate().isExclusive(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(test.administrator->calls().size(), 1, 20000);
    for (const QString &title : { QStringLiteral("Uninstall"), QStringLiteral("Reload"), QStringLiteral("Add Radio\u2026") }) {
        QVERIFY2(!test.built.button(title)->isEnabled(), qPrintable(title));
        test.built.button(title)->click();
    }
    QCOMPARE(answers.shown.size(), 1); // the confirmation only
    quit->trigger(); // answered while the prompt is open
    QCOMPARE(quitRequests->count, quitsBefore + 1);
    QVERIFY(QFileInfo(test.places().bundle).isDir());

    QTRY_COMPARE_WITH_TIMEOUT(quitRequests->count, quitsBefore + 2, 20000); // moved, data removed, quits
    QVERIFY2(stalls.longestMs() < 100, qPrintable(QString::number(stalls.longestMs()) + QStringLiteral(" ms")));
    QVERIFY(!QFileInfo::exists(test.places().bundle));
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QuitRequests requests;
    quitRequests = &requests;
    application.installEventFilter(&requests);
    UninstallTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    int status = 1;
    QTimer::singleShot(0, &application, [&] {
        status = QTest::qExec(&test, argc, argv);
        QCoreApplication::exit(status);
    });
    QApplication::exec();
    return status;
}
#include "test_uninstall.moc"
