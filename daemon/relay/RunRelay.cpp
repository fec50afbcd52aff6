#include "RunRelay.h"

#include "Log.h"
#include "RelayService.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace relay {

int runRelay(const QString &configPath)
{
    platform::quitOnTerminationSignals(*QCoreApplication::instance());
    const QString path = QFileInfo(configPath).absoluteFilePath();
    RelayService::Options options;
    options.configPath = path;
    options.statusPath = QFileInfo(path).absoluteDir().filePath(QStringLiteral("service-status.json"));
    RelayService service(options);
    service.start();
    const int status = QCoreApplication::exec();
    logLine(QStringLiteral("stopping"));
    return status; // the radios' sockets are closed without waiting as the service goes
}

} // namespace relay
