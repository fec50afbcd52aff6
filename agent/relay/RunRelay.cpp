#include "RunRelay.h"

#include "Log.h"
#include "QuitOnSignal.h"
#include "RelayService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>

namespace relay {

int runRelay(const QString &configPath)
{
    QuitOnSignal quit;
    if (!quit.ok()) {
        logLine(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    QObject::connect(&quit, &QuitOnSignal::received, [](int signal) {
        logLine(QStringLiteral("stopping on %1").arg(signal == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT")));
    });
    const QString path = QFileInfo(configPath).absoluteFilePath();
    RelayService::Options options;
    options.configPath = path;
    options.statusPath = QFileInfo(path).absoluteDir().filePath(QStringLiteral("service-status.json"));
    RelayService service(options);
    service.start();
    return QCoreApplication::exec();
}

} // namespace relay
