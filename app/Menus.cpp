#include "app/AppDelegate.h"

#include "updates/HollinUpdates.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// Edit commands act on whatever has the keyboard focus, as a first responder would.
void sendToFocus(QKeySequence::StandardKey command)
{
    QWidget *focus = QApplication::focusWidget();
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    if (!focus || keys.isEmpty())
        return;
    const QKeyCombination combination = keys.first()[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(focus, &press);
}

} // namespace

void AppDelegate::buildMenus()
{
    // The window adopts the bar when it is built; on macOS a bar without a window is the global one.
    auto *bar = new QMenuBar;
    m_menuBar = bar;

    // Untitled on macOS, where the system names it after the application.
    QMenu *appMenu = bar->addMenu(QStringLiteral("TarnwickPro"));
    QAction *quit = appMenu->addAction(QStringLiteral("Quit TarnwickPro"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    HollinUpdates::shared().addMenuItems(appMenu);

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    const struct {
        const char *title;
        QKeySequence::StandardKey command;
        Qt::Key key;
    } items[] = {
        {"Undo", QKeySequence::Undo, Qt::Key_Z},
        {"Cut", QKeySequence::Cut, Qt::Key_X},
        {"Copy", QKeySequence::Copy, Qt::Key_C},
        {"Paste", QKeySequence::Paste, Qt::Key_V},
        {"Select All", QKeySequence::SelectAll, Qt::Key_A},
    };
    for (const auto &item : items) {
        QAction *action = edit->addAction(QString::fromLatin1(item.title), [command = item.command] { sendToFocus(command); });
        action->setShortcut(QKeySequence(Qt::CTRL | item.key));
    }
}
