#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>

namespace {

// A menu bar builds the icon of its overflow button when it is made, and reading that image
// loads every image-format plugin installed. The yardstick's one menu never overflows, so it
// reads no image, and so does not depend on which plugins the machine happens to have.
class NoOverflowIcon : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return QIcon();
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

// The yardstick: the least a Qt Widgets program with text does to show a main window of the same
// size: a menu bar with one item and one label.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setStyle(new NoOverflowIcon(QStringLiteral("Fusion")));
    FirstPaint watch;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Yardstick"));
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
    window.setCentralWidget(new QLabel(QStringLiteral("Radios")));
    window.resize(960, 620);
    window.show();
    return application.exec();
}
