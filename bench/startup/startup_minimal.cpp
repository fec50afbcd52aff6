#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

// The yardstick: the least a Qt Widgets program with text does to show a main window of the same
// size: a menu bar with one item and one label.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FirstPaint watch;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Yardstick"));
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
    window.setCentralWidget(new QLabel(QStringLiteral("Radios")));
    window.resize(960, 620);
    window.show();
    return application.exec();
}
