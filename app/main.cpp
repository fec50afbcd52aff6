#include "app/AppDelegate.h"
#include "platform/ConfigurationMove.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarnwickPro"));
    const platform::Places places = platform::Places::fromSystem();
    platform::moveOldConfiguration(places);
    AppDelegate delegate(places);
    delegate.applicationDidFinishLaunching();
    return application.exec();
}
