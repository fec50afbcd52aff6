#include "app/AppDelegate.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarnwickPro"));
    QApplication::setQuitOnLastWindowClosed(true); // closing the main window quits
    AppDelegate delegate(platform::Places::fromSystem());
    delegate.applicationDidFinishLaunching();
    return application.exec();
}
