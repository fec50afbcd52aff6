#include "app/AppDelegate.h"
#include "app/ServiceButton.h"
#include "updates/HollinUpdates.h"
#include "Render.h"
#include "TestPlaces.h"

#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

QWidget *named(AppDelegate &delegate, const char *name)
{
    return delegate.window->findChild<QWidget *>(QString::fromLatin1(name));
}

QAction *menuItem(AppDelegate &delegate, const QString &menuTitle, const QString &itemTitle)
{
    for (QAction *top : delegate.window->menuBar()->actions())
        if (top->menu() && top->text() == menuTitle)
            for (QAction *item : top->menu()->actions())
                if (item->text() == itemTitle)
                    return item;
    return nullptr;
}

// A launched configurator whose first status check is held until the test lets it go.
struct HeldLaunch {
    TestPlaces test;
    std::unique_ptr<AppDelegate> delegate;

    HeldLaunch()
    {
        test.serviceManager->setBehaviour(QStringLiteral("gate check\n") + test.notLoaded());
        delegate = std::make_unique<AppDelegate>(test.places);
        delegate->applicationDidFinishLaunching();
    }
    ~HeldLaunch()
    {
        test.serviceManager->open(QStringLiteral("check"));
        if (delegate->checkingService)
            QSignalSpy(delegate.get(), &AppDelegate::serviceChecked).wait(20000);
    }
};

} // namespace

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void windowStartsWithItsInitialTexts();
    void launchStartsTheCheckLoadsTheDraftAndShowsTheWindow();
    void minimumSizeKeepsTheRadioArea();
    void blockedReasonFollowsBusy();
    void timerStartsNoSecondCheckWhileOneRuns();
    void menusHoldTheirItemsInOrder();
    void editItemsActOnTheFocusedWidget_data();
    void editItemsActOnTheFocusedWidget();
    void rendersTheMainWindow();
    void closingTheWindowOrQuitEndsTheApplication_data();
    void closingTheWindowOrQuitEndsTheApplication();
};

void ShellTest::windowStartsWithItsInitialTexts()
{
    // Built but not launched: what the window shows before any operation has written to it.
    TestPlaces test;
    AppDelegate delegate(test.places);
    delegate.buildMenus();
    delegate.buildWindow();

    QCOMPARE(delegate.status->text(), QStringLiteral("Ready"));
    QCOMPARE(delegate.serviceState->text(), QStringLiteral("Checking service\u2026"));
    QCOMPARE(delegate.serviceStartup->text(), QStringLiteral("Checking login startup"));
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Checking\u2026"));
    QVERIFY(!delegate.enableButton->isEnabled());
    QVERIFY(!delegate.enableButton->active());
    QCOMPARE(delegate.enableButton->size(), QSize(100, 30));
    QCOMPARE(delegate.detailTitle->text(), QStringLiteral("Select a radio"));
    QCOMPARE(delegate.values.keys(),
             (QStringList{"callsign", "ipAddress", "model", "serialNumber", "version"}));
    for (QLabel *value : std::as_const(delegate.values))
        QCOMPARE(value->text(), QStringLiteral("\u2014"));
    QVERIFY(test.serviceManager->calls().isEmpty());
}

void ShellTest::launchStartsTheCheckLoadsTheDraftAndShowsTheWindow()
{
    HeldLaunch launch;
    AppDelegate &delegate = *launch.delegate;

    // The check has started and is held; the service texts still read as built.
    QVERIFY(delegate.checkingService);
    QTRY_VERIFY_WITH_TIMEOUT(launch.test.serviceManager->waitingAt(QStringLiteral("check")), 20000);
    QCOMPARE(delegate.serviceState->text(), QStringLiteral("Checking service\u2026"));
    QCOMPARE(delegate.serviceStartup->text(), QStringLiteral("Checking login startup"));
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Checking\u2026"));
    QVERIFY(!delegate.enableButton->isEnabled());

    QVERIFY(delegate.serviceTimer);
    QVERIFY(delegate.serviceTimer->isActive());
    QCOMPARE(delegate.serviceTimer->interval(), 3000);

    // The draft was loaded: no file yet, so the empty document and its status.
    QCOMPARE(delegate.status->text(), QStringLiteral("No radios configured"));
    QCOMPARE(delegate.detailTitle->text(), QStringLiteral("Add your first radio"));
    QVERIFY(!QFileInfo::exists(launch.test.configPath()));

    QVERIFY(delegate.window->isVisible());
    QCOMPARE(delegate.window->windowTitle(), QStringLiteral("TarnwickPro"));
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window, 20000));
    QCOMPARE(delegate.window->centralWidget()->size(), QSize(960, 620));

    launch.test.serviceManager->open(QStringLiteral("check"));
    QVERIFY(QSignalSpy(&delegate, &AppDelegate::serviceChecked).wait(20000));
    QCOMPARE(delegate.serviceState->text(), QStringLiteral("\u25CF Disabled"));
    QCOMPARE(delegate.enableButton->text(), QStringLiteral("Enable"));
}

void ShellTest::minimumSizeKeepsTheRadioArea()
{
    TestPlaces test;
    AppDelegate delegate(test.places);
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window, 20000));
    QWidget *content = delegate.window->centralWidget();
    // A long status is cut at its tail rather than widening the window.
    delegate.status->setText(QStringLiteral("Could not reach the radio at 10.8.0.21 ").repeated(20));

    delegate.window->resize(300, 200);
    QTRY_VERIFY_WITH_TIMEOUT(content->height() < 620, 20000);
    QCOMPARE(content->width(), 880);
    QVERIFY(content->height() >= 580);

    QCOMPARE(named(delegate, "radioList")->width(), 390);
    QVERIFY(named(delegate, "detailPanel")->width() >= 300);
    QVERIFY(named(delegate, "radioArea")->height() >= 320);
    QCOMPARE(named(delegate, "radioList")->height(), named(delegate, "radioArea")->height());
    QCOMPARE(named(delegate, "serviceBar")->height(), 42);
    QCOMPARE(delegate.status->width(), 880 - 48);

    // Even at its smallest the column keeps its margins and its 18-point spacing: nothing overlaps.
    const QLayout *column = content->layout();
    QCOMPARE(column->count(), 7);
    QCOMPARE(column->itemAt(0)->geometry().top(), 24);
    for (int i = 1; i < column->count(); ++i)
        QCOMPARE(column->itemAt(i)->geometry().top(), column->itemAt(i - 1)->geometry().bottom() + 1 + 18);
    QCOMPARE(column->itemAt(column->count() - 1)->geometry().bottom() + 1, content->height() - 20);
    QCOMPARE(named(delegate, "radioArea")->geometry().right() + 1, content->width() - 24);
}

void ShellTest::blockedReasonFollowsBusy()
{
    const auto reason = [] { return HollinUpdates::shared().blockedReason(); };
    {
        TestPlaces test;
        AppDelegate delegate(test.places);
        delegate.applicationDidFinishLaunching();
        QCOMPARE(reason(), std::nullopt);
        delegate.busy = true;
        QCOMPARE(reason(), std::optional<QString>(QStringLiteral("Wait for the current service or configuration operation to finish.")));
        delegate.busy = false;
        QCOMPARE(reason(), std::nullopt);
        delegate.busy = true;
    }
    // The function holds the controller weakly: once it is gone there is no reason to wait.
    QCOMPARE(reason(), std::nullopt);
}

void ShellTest::timerStartsNoSecondCheckWhileOneRuns()
{
    HeldLaunch launch;
    AppDelegate &delegate = *launch.delegate;
    FakeProgram &manager = *launch.test.serviceManager;
    QTRY_VERIFY_WITH_TIMEOUT(manager.waitingAt(QStringLiteral("check")), 20000);

    delegate.serviceTimer->setInterval(1);
    QSignalSpy ticks(delegate.serviceTimer, &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 20, 20000);
    QCOMPARE(manager.calls().size(), 1);
    QVERIFY(delegate.checkingService);

    QSignalSpy checked(&delegate, &AppDelegate::serviceChecked);
    manager.open(QStringLiteral("check"));
    QVERIFY(checked.wait(20000));
    const qsizetype perCheck = manager.calls().size();
    QVERIFY(perCheck > 1);

    // Once the check is back the gate is open again and the ticks start the next one.
    QTRY_VERIFY_WITH_TIMEOUT(manager.calls().size() > perCheck, 20000);
    delegate.serviceTimer->stop();
}

void ShellTest::menusHoldTheirItemsInOrder()
{
    TestPlaces test;
    AppDelegate delegate(test.places);
    delegate.applicationDidFinishLaunching();

    struct Item {
        QString title;
        QKeySequence shortcut;
    };
    const QList<std::pair<QString, QList<Item>>> expected = {
        {"TarnwickPro",
         {{"Quit TarnwickPro", QKeySequence(Qt::CTRL | Qt::Key_Q)},
          {"Check for Updates\u2026", QKeySequence()},
          {"Check for Updates Automatically", QKeySequence()}}},
        {"Edit",
         {{"Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
          {"Cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
          {"Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
          {"Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
          {"Select All", QKeySequence(Qt::CTRL | Qt::Key_A)}}},
    };
    const QList<QAction *> menus = delegate.window->menuBar()->actions();
    QCOMPARE(menus.size(), expected.size());
    for (qsizetype m = 0; m < menus.size(); ++m) {
        QVERIFY(menus[m]->menu());
        QCOMPARE(menus[m]->text(), expected[m].first);
        const QList<QAction *> items = menus[m]->menu()->actions();
        QCOMPARE(items.size(), expected[m].second.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            QVERIFY(!items[i]->isSeparator());
            QCOMPARE(items[i]->text(), expected[m].second[i].title);
            QCOMPARE(items[i]->shortcut(), expected[m].second[i].shortcut);
        }
    }
}

void ShellTest::editItemsActOnTheFocusedWidget_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("select all") << QStringList{"Select All"} << "" << "Kenwood" << "Kenwood" << "";
    QTest::newRow("copy") << QStringList{"Select All", "Copy"} << "" << "Kenwood" << "Kenwood" << "Kenwood";
    QTest::newRow("cut") << QStringList{"Select All", "Cut"} << "" << "" << "" << "Kenwood";
    QTest::newRow("paste") << QStringList{"Select All", "Paste"} << "Flex" << "Flex" << "" << "Flex";
    QTest::newRow("undo") << QStringList{"Select All", "Cut", "Undo"} << "" << "Kenwood" << "Kenwood" << "Kenwood";
}

void ShellTest::editItemsActOnTheFocusedWidget()
{
    QFETCH(QStringList, items);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);

    TestPlaces test;
    AppDelegate delegate(test.places);
    delegate.applicationDidFinishLaunching();
    auto *field = new QLineEdit(QStringLiteral("Kenwood"), delegate.window->centralWidget());
    field->show();
    QVERIFY(QTest::qWaitForWindowActive(delegate.window, 20000));
    field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 20000);
    field->deselect();
    QGuiApplication::clipboard()->setText(clipboardBefore);

    for (const QString &title : items) {
        QAction *action = menuItem(delegate, QStringLiteral("Edit"), title);
        QVERIFY2(action, qPrintable(title));
        action->trigger();
    }
    QCOMPARE(field->text(), text);
    QCOMPARE(field->selectedText(), selected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

void ShellTest::rendersTheMainWindow()
{
    TestPlaces test;
    test.writeConfig(R"({"radios": [
        {"name": "FLEX-6600", "model": "FLEX-6600", "ipAddress": "10.8.0.21", "serialNumber": "1019-4321-6600-7788",
         "callsign": "G4TWK", "version": "3.7.4.12", "enabled": true},
        {"name": "FLEX-8400", "model": "FLEX-8400", "ipAddress": "10.8.0.35", "serialNumber": "2211-0070-8400-1100",
         "callsign": "G4TWK", "version": "3.8.19.180", "enabled": false}]})");
    AppDelegate delegate(test.places);
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!delegate.checkingService, 20000);
    QCOMPARE(delegate.numberOfRows(), 2);
    saveRendering(delegate.window, QStringLiteral("main-window"));
}

void ShellTest::closingTheWindowOrQuitEndsTheApplication_data()
{
    QTest::addColumn<bool>("byQuitItem");
    QTest::newRow("closing the window") << false;
    QTest::newRow("Quit TarnwickPro") << true;
}

void ShellTest::closingTheWindowOrQuitEndsTheApplication()
{
    QFETCH(bool, byQuitItem);
    QApplication::setQuitOnLastWindowClosed(false); // the launch is what turns it on
    TestPlaces test;
    AppDelegate delegate(test.places);
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window, 20000));

    QTimer::singleShot(0, &delegate, [&delegate, byQuitItem] {
        if (byQuitItem)
            menuItem(delegate, QStringLiteral("TarnwickPro"), QStringLiteral("Quit TarnwickPro"))->trigger();
        else
            delegate.window->close();
    });
    // Should neither end the loop, the watchdog fails the test instead of hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);
    QCOMPARE(QApplication::exec(), 0);
}

QTEST_MAIN(ShellTest)
#include "test_shell.moc"
