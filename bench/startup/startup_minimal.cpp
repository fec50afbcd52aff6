#include "FirstPaint.h"

#include <QApplication>
#include <QWidget>

// The yardstick: the least a Qt Widgets program does to show a window of the same size.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FirstPaint watch;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(960, 620);
    window.show();
    return application.exec();
}
