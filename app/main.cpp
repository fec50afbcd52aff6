#include "app/Configurator.h"
#include "platform/ConfigurationMove.h"
#include "platform/Identifiers.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(identifiers::productName());
    QApplication::setApplicationVersion(identifiers::version());
    QGuiApplication::setDesktopFileName(identifiers::bundleIdentifier()); // matches the installed desktop entry
    platform::quitOnTerminationSignals(application);
    const platform::Places places = platform::Places::fromSystem();
    platform::moveOldConfiguration(places);
    Configurator configurator(places);
    configurator.launch();
    return application.exec();
}
