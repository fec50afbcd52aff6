#include "gui/Menus.h"

#include "gui/DiscoveryCheckController.h"
#include "updates/HollinUpdates.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// The first control, from the focus outwards to its window, that can do the command: a text field,
// a selectable label, a list that selects. Called directly, never as a key press, which the
// command's own shortcut would catch again.
QWidget *focusedTarget(const char *command)
{
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod(command) >= 0)
            return widget;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

void sendToFocusedControl(const char *command)
{
    QWidget *target = focusedTarget(command);
    if (!target) // nothing here can do it: ignored, as a control that cannot
        return;
    const QByteArray name = QByteArray(command).chopped(2); // "copy()" -> "copy"
    QMetaObject::invokeMethod(target, name.constData());
}

} // namespace

QMenuBar *buildMenuBar(DiscoveryCheckController &check)
{
    // The window adopts the bar when it is built; on macOS a bar without a window is the global one.
    auto *bar = new QMenuBar;

    // Untitled on macOS, where the system names it after the application.
    QMenu *appMenu = bar->addMenu(QStringLiteral("TarnwickPro"));
    QAction *quit = appMenu->addAction(QStringLiteral("Quit TarnwickPro"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    HollinUpdates::shared().addMenuItems(appMenu);

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    const struct {
        const char *title;
        const char *command;
        Qt::Key key;
    } items[] = {
        { "Undo", "undo()", Qt::Key_Z },
        { "Cut", "cut()", Qt::Key_X },
        { "Copy", "copy()", Qt::Key_C },
        { "Paste", "paste()", Qt::Key_V },
        { "Select All", "selectAll()", Qt::Key_A },
    };
    for (const auto &item : items) {
        QAction *action
            = edit->addAction(QString::fromLatin1(item.title), [command = item.command] { sendToFocusedControl(command); });
        action->setShortcut(QKeySequence(Qt::CTRL | item.key));
    }

    QMenu *radios = bar->addMenu(QStringLiteral("Radios"));
    radios->addAction(QStringLiteral("Check Discovery\u2026"), &check, &DiscoveryCheckController::checkDiscovery);
    return bar;
}
