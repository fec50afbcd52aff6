#include "Modal.h"
#include "Render.h"
#include "TestPlaces.h"
#include "WindowParts.h"
#include "gui/widgets/ServiceButton.h"
#include "updates/HollinUpdates.h"

#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

QWidget *named(Configurator &delegate, const char *name)
{
    return delegate.window()->findChild<QWidget *>(QString::fromLatin1(name));
}

QAction *menuItem(Configurator &delegate, const QString &menuTitle, const QString &itemTitle)
{
    for (QAction *top : delegate.window()->menuBar()->actions())
        if (top->menu() && top->text() == menuTitle)
            for (QAction *item : top->menu()->actions())
                if (item->text() == itemTitle)
                    return item;
    return nullptr;
}

// A launched configurator whose first status check is held until the test lets it go.
struct HeldLaunch {
    TestPlaces test;
    std::unique_ptr<Configurator> delegate;

    HeldLaunch()
    {
        test.serviceManager->setBehaviour(QStringLiteral("gate check\n") + test.notLoaded());
        delegate = std::make_unique<Configurator>(test.places);
        delegate->launch();
    }
    ~HeldLaunch()
    {
        test.serviceManager->open(QStringLiteral("check"));
        if (delegate->service().isChecking())
            QSignalSpy(&delegate->service(), &ServiceController::serviceChecked).wait(20000);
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
    void editCommandsActOnTheFocusedControl_data();
    void editCommandsActOnTheFocusedControl();
    void editCommandsInTheDialogsField_data();
    void editCommandsInTheDialogsField();
    void copiedValueIsTheWholeValue_data();
    void copiedValueIsTheWholeValue();
    void rendersTheMainWindow();
    void closingTheWindowOrQuitEndsTheApplication_data();
    void closingTheWindowOrQuitEndsTheApplication();
};

void ShellTest::windowStartsWithItsInitialTexts()
{
    // Built but not launched: what the window shows before any operation has written to it.
    TestPlaces test;
    Configurator delegate(test.places);
    delegate.build();

    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("Ready"));
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("Checking service\u2026"));
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Checking login startup"));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Checking\u2026"));
    QVERIFY(!serviceButton(delegate)->isEnabled());
    QVERIFY(!serviceButton(delegate)->active());
    QCOMPARE(serviceButton(delegate)->size(), QSize(100, 30));
    QCOMPARE(detailTitle(delegate)->text(), QStringLiteral("Select a radio"));
    QCOMPARE(detailValues(delegate).keys(), (QStringList { "callsign", "ipAddress", "model", "serialNumber", "version" }));
    const auto values = detailValues(delegate);
    for (QLabel *value : values)
        QCOMPARE(value->text(), QStringLiteral("\u2014"));
    QVERIFY(test.serviceManager->calls().isEmpty());
}

void ShellTest::launchStartsTheCheckLoadsTheDraftAndShowsTheWindow()
{
    HeldLaunch launch;
    Configurator &delegate = *launch.delegate;

    // The check has started and is held; the service texts still read as built.
    QVERIFY(delegate.service().isChecking());
    QTRY_VERIFY_WITH_TIMEOUT(launch.test.serviceManager->waitingAt(QStringLiteral("check")), 20000);
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("Checking service\u2026"));
    QCOMPARE(serviceStartup(delegate)->text(), QStringLiteral("Checking login startup"));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Checking\u2026"));
    QVERIFY(!serviceButton(delegate)->isEnabled());

    QVERIFY(serviceMonitor(delegate));
    QVERIFY(serviceMonitor(delegate)->isActive());
    QCOMPARE(serviceMonitor(delegate)->interval(), 3000);

    // The draft was loaded: no file yet, so the empty document and its status.
    QCOMPARE(statusLine(delegate)->text(), QStringLiteral("No radios configured"));
    QCOMPARE(detailTitle(delegate)->text(), QStringLiteral("Add your first radio"));
    QVERIFY(!QFileInfo::exists(launch.test.configPath()));

    QVERIFY(delegate.window()->isVisible());
    QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("TarnwickPro"));
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window(), 20000));
    // 620 high before the DISCOVERY pair, which takes its caption, its value and the spacing before them.
    QCOMPARE(delegate.window()->centralWidget()->size(), QSize(960, 620 + MainWindow::discoveryPairHeight));
    const QWidget *firmware = named(delegate, "detail.version");
    const QWidget *discovery = named(delegate, "detail.discovery");
    QCOMPARE(discovery->geometry().bottom() - firmware->geometry().bottom(), MainWindow::discoveryPairHeight);

    launch.test.serviceManager->open(QStringLiteral("check"));
    QVERIFY(QSignalSpy(&delegate.service(), &ServiceController::serviceChecked).wait(20000));
    QCOMPARE(serviceState(delegate)->text(), QStringLiteral("\u25CF Disabled"));
    QCOMPARE(serviceButton(delegate)->text(), QStringLiteral("Enable"));
}

void ShellTest::minimumSizeKeepsTheRadioArea()
{
    TestPlaces test;
    Configurator delegate(test.places);
    delegate.launch();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window(), 20000));
    QWidget *content = delegate.window()->centralWidget();
    // A long status is cut at its tail rather than widening the window.
    statusLine(delegate)->setText(QStringLiteral("Could not reach the radio at 10.8.0.21 ").repeated(20));

    delegate.window()->resize(300, 200);
    QTRY_VERIFY_WITH_TIMEOUT(content->height() < 620 + MainWindow::discoveryPairHeight, 20000);
    QCOMPARE(content->width(), 880);
    QCOMPARE(content->height(), 580 + MainWindow::discoveryPairHeight);

    QCOMPARE(named(delegate, "radioList")->width(), 390);
    QVERIFY(named(delegate, "detailPanel")->width() >= 300);
    QVERIFY(named(delegate, "radioArea")->height() >= 320);
    QCOMPARE(named(delegate, "radioList")->height(), named(delegate, "radioArea")->height());
    QCOMPARE(named(delegate, "serviceBar")->height(), 42);
    QCOMPARE(statusLine(delegate)->width(), 880 - 48);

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
        Configurator delegate(test.places);
        delegate.launch();
        QCOMPARE(reason(), std::nullopt);
        QVERIFY(delegate.gate().tryClose());
        QCOMPARE(reason(),
            std::optional<QString>(QStringLiteral("Wait for the current service or configuration operation to finish.")));
        delegate.gate().open();
        QCOMPARE(reason(), std::nullopt);
        QVERIFY(delegate.gate().tryClose());
    }
    // The function holds the controller weakly: once it is gone there is no reason to wait.
    QCOMPARE(reason(), std::nullopt);
}

void ShellTest::timerStartsNoSecondCheckWhileOneRuns()
{
    HeldLaunch launch;
    Configurator &delegate = *launch.delegate;
    FakeProgram &manager = *launch.test.serviceManager;
    QTRY_VERIFY_WITH_TIMEOUT(manager.waitingAt(QStringLiteral("check")), 20000);

    serviceMonitor(delegate)->setInterval(1);
    QSignalSpy ticks(serviceMonitor(delegate), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 20, 20000);
    QCOMPARE(manager.calls().size(), 1);
    QVERIFY(delegate.service().isChecking());

    QSignalSpy checked(&delegate.service(), &ServiceController::serviceChecked);
    manager.open(QStringLiteral("check"));
    QVERIFY(checked.wait(20000));
    const qsizetype perCheck = manager.calls().size();
    QVERIFY(perCheck > 1);

    // Once the check is back the gate is open again and the ticks start the next one.
    QTRY_VERIFY_WITH_TIMEOUT(manager.calls().size() > perCheck, 20000);
    serviceMonitor(delegate)->stop();
}

void ShellTest::menusHoldTheirItemsInOrder()
{
    TestPlaces test;
    Configurator delegate(test.places);
    delegate.launch();

    struct Item {
        QString title;
        QKeySequence shortcut;
    };
    const QList<std::pair<QString, QList<Item>>> expected = {
        { "TarnwickPro",
            { { "Quit TarnwickPro", QKeySequence(Qt::CTRL | Qt::Key_Q) }, { "Check for Updates\u2026", QKeySequence() },
                { "Check for Updates Automatically", QKeySequence() } } },
        { "Edit",
            { { "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z) }, { "Cut", QKeySequence(Qt::CTRL | Qt::Key_X) },
                { "Copy", QKeySequence(Qt::CTRL | Qt::Key_C) }, { "Paste", QKeySequence(Qt::CTRL | Qt::Key_V) },
                { "Select All", QKeySequence(Qt::CTRL | Qt::Key_A) } } },
        { "Radios",
            { { "Add Radio\u2026", QKeySequence() }, { "Find Radios\u2026", QKeySequence() },
                { "Check Discovery\u2026", QKeySequence() } } },
    };
    const QList<QAction *> menus = delegate.window()->menuBar()->actions();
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

namespace {

const QByteArray twoRadios = R"({"radios": [
    {"name": "FLEX-6600", "model": "FLEX-6600", "ipAddress": "10.8.0.21", "serialNumber": "1019-4321-6600-7788",
     "callsign": "G4TWK", "version": "3.7.4.12", "enabled": true},
    {"name": "FLEX-8400", "model": "FLEX-8400", "ipAddress": "10.8.0.35", "serialNumber": "2211-0070-8400-1100",
     "callsign": "G4TWK", "version": "3.8.19.180", "enabled": false}]})";

const QStringList editItems = { "Undo", "Cut", "Copy", "Paste", "Select All" };

// An Edit command chosen from the menu, or pressed as its shortcut through the window system.
void command(Configurator &delegate, const QString &title, bool byKeys)
{
    QAction *action = menuItem(delegate, QStringLiteral("Edit"), title);
    QVERIFY2(action, qPrintable(title));
    if (!byKeys) {
        action->trigger();
        return;
    }
    QWindow *window = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : delegate.window()->windowHandle();
    const QKeyCombination keys = action->shortcut()[0];
    QTest::keyClick(window, keys.key(), keys.keyboardModifiers());
}

QWidget *focusTarget(Configurator &delegate, const QString &target)
{
    if (target == QLatin1String("button"))
        return buttonTitled(delegate.window(), QStringLiteral("Add Radio\u2026"));
    if (target == QLatin1String("list"))
        return radioList(delegate);
    return detailValues(delegate).value(QStringLiteral("model"));
}

} // namespace

void ShellTest::editCommandsActOnTheFocusedControl_data()
{
    QTest::addColumn<QString>("target"); // what has the focus; empty: whatever the launch gave it
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<QString>("clipboard"); // after Select All, then every command in menu order

    QTest::newRow("Ctrl+C right after launch") << "" << true << "before";
    for (const bool byKeys : { false, true }) {
        const char *via = byKeys ? "shortcuts" : "menu";
        QTest::addRow("button, %s", via) << "button" << byKeys << "before";
        QTest::addRow("list, %s", via) << "list" << byKeys << "before";
        QTest::addRow("detail value, %s", via) << "value" << byKeys << "FLEX-6600";
    }
}

void ShellTest::editCommandsActOnTheFocusedControl()
{
    QFETCH(QString, target);
    QFETCH(bool, byKeys);
    QFETCH(QString, clipboard);

    TestPlaces test;
    test.writeConfig(twoRadios);
    Configurator delegate(test.places);
    delegate.launch();
    QVERIFY(QTest::qWaitForWindowActive(delegate.window(), 20000));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    if (target.isEmpty()) {
        command(delegate, QStringLiteral("Copy"), true);
    } else {
        QWidget *focus = focusTarget(delegate, target);
        focus->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(focus->hasFocus(), 20000);
        command(delegate, QStringLiteral("Select All"), byKeys);
        for (const QString &title : editItems)
            command(delegate, title, byKeys);
        QCOMPARE(QApplication::focusWidget(), focus);
    }

    // Still here, and nothing but the selectable value gave anything up or changed.
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(delegate.configuration().radioCount(), 2);
    QCOMPARE(delegate.window()->selectedRow(), 0);
    QCOMPARE(radioList(delegate)->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(detailValues(delegate).value(QStringLiteral("model"))->text(), QStringLiteral("FLEX-6600"));
    QVERIFY(!QApplication::activeModalWidget());
}

void ShellTest::editCommandsInTheDialogsField_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("select all") << QStringList { "Select All" } << ""
                                << "10.8.0.21"
                                << "10.8.0.21"
                                << "";
    QTest::newRow("copy") << QStringList { "Select All", "Copy" } << ""
                          << "10.8.0.21"
                          << "10.8.0.21"
                          << "10.8.0.21";
    QTest::newRow("cut") << QStringList { "Select All", "Cut" } << ""
                         << ""
                         << ""
                         << "10.8.0.21";
    QTest::newRow("paste") << QStringList { "Select All", "Paste" } << "10.8.0.35"
                           << "10.8.0.35"
                           << ""
                           << "10.8.0.35";
    QTest::newRow("undo") << QStringList { "Select All", "Cut", "Undo" } << ""
                          << "10.8.0.21"
                          << "10.8.0.21"
                          << "10.8.0.21";
    QTest::newRow("nothing selected") << QStringList { "Copy", "Cut", "Undo" } << "before"
                                      << "10.8.0.21"
                                      << ""
                                      << "before";
}

void ShellTest::editCommandsInTheDialogsField()
{
    QFETCH(QStringList, items);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);

    TestPlaces test;
    Configurator delegate(test.places);
    delegate.launch();
    QVERIFY(QTest::qWaitForWindowActive(delegate.window(), 20000));
    QGuiApplication::clipboard()->setText(clipboardBefore);

    // The prompt's own field, from inside its modal loop, with the menu as on macOS, where the
    // Edit menu serves the panel too.
    QLineEdit field(QStringLiteral("10.8.0.21"));
    QString seenText, seenSelected;
    bool focused = false;
    whenModal([&](QWidget *modal) {
        focused = QTest::qWaitFor([&field] { return QApplication::focusWidget() == &field; }, 20000);
        field.deselect();
        for (const QString &title : std::as_const(items))
            command(delegate, title, false);
        seenText = field.text();
        seenSelected = field.selectedText();
        buttonTitled(modal, QStringLiteral("Cancel"))->click();
    });
    QVERIFY(!delegate.dialogs().ask(QStringLiteral("Add Radio"), QStringLiteral("Enter the address."), {}, true, &field));
    QVERIFY(focused);
    QCOMPARE(seenText, text);
    QCOMPARE(seenSelected, selected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

void ShellTest::copiedValueIsTheWholeValue_data()
{
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<QString>("model");
    const QString longModel = QStringLiteral("FLEX-6600M with the front panel and the remote head ").repeated(4).trimmed();
    QTest::newRow("menu") << false << "FLEX-6600";
    QTest::newRow("shortcuts") << true << "FLEX-6600";
    QTest::newRow("value cut with an ellipsis, menu") << false << longModel;
    QTest::newRow("value cut with an ellipsis, shortcuts") << true << longModel;
}

void ShellTest::copiedValueIsTheWholeValue()
{
    QFETCH(bool, byKeys);
    QFETCH(QString, model);

    TestPlaces test;
    test.writeConfig(QByteArray(twoRadios).replace("\"model\": \"FLEX-6600\"", "\"model\": \"" + model.toUtf8() + '"'));
    Configurator delegate(test.places);
    delegate.launch();
    QVERIFY(QTest::qWaitForWindowActive(delegate.window(), 20000));
    ElidingLabel *value = detailValues(delegate).value(QStringLiteral("model"));
    QCOMPARE(value->value(), model);

    // Clicked, as a user starts a selection, then Select All and Copy.
    QTest::mouseClick(value, Qt::LeftButton, {}, QPoint(2, value->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(value->hasFocus(), 20000);
    QGuiApplication::clipboard()->clear();
    command(delegate, QStringLiteral("Select All"), byKeys);
    QCOMPARE(value->selectedText(), value->text());
    command(delegate, QStringLiteral("Copy"), byKeys);
    QCOMPARE(QGuiApplication::clipboard()->text(), model);
}

void ShellTest::rendersTheMainWindow()
{
    TestPlaces test;
    test.writeConfig(R"({"radios": [
        {"name": "FLEX-6600", "model": "FLEX-6600", "ipAddress": "10.8.0.21", "serialNumber": "1019-4321-6600-7788",
         "callsign": "G4TWK", "version": "3.7.4.12", "enabled": true},
        {"name": "FLEX-8400", "model": "FLEX-8400", "ipAddress": "10.8.0.35", "serialNumber": "2211-0070-8400-1100",
         "callsign": "G4TWK", "version": "3.8.19.180", "enabled": false}]})");
    Configurator delegate(test.places);
    delegate.launch();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window(), 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!delegate.service().isChecking(), 20000);
    QCOMPARE(delegate.configuration().radioCount(), 2);
    saveRendering(delegate.window(), QStringLiteral("main-window"));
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
    Configurator delegate(test.places);
    delegate.launch();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window(), 20000));

    QTimer::singleShot(0, &delegate, [&delegate, byQuitItem] {
        if (byQuitItem)
            menuItem(delegate, QStringLiteral("TarnwickPro"), QStringLiteral("Quit TarnwickPro"))->trigger();
        else
            delegate.window()->close();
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
