#include "app/AppDelegate.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarnwickPro"));
    AppDelegate delegate(platform::Places::fromSystem());
    delegate.applicationDidFinishLaunching();
    return application.exec();
}
