#include "RunRelay.h"

#include "Log.h"
#include "RelayService.h"
#include "platform/Files.h"
#include "platform/SignalNotifier.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>

#include <cerrno>
#include <csignal>
#include <optional>

namespace relay {

namespace {

constexpr int failedStatus = 1;
// A restart may start the new service a moment before the old one has let go.
constexpr int kLockWaitMs = 5000;
constexpr int kLockRetryMs = 50;

} // namespace

int runRelay(const QString &configPath)
{
    QCoreApplication &application = *QCoreApplication::instance();
    platform::quitOnTerminationSignals(application);
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const QString path = QFileInfo(configPath).absoluteFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    RelayService::Options options;
    options.configPath = path;
    options.statusPath = QDir(folder).filePath(QStringLiteral("service-status.json"));
    options.connections = DescriptorBudget::forThisProcess();
    RelayService service(options);
    // SIGHUP as daemons take it: read the configuration again, rather than end.
    platform::SignalNotifier hangUp({ SIGHUP });
    QObject::connect(&hangUp, &platform::SignalNotifier::received, &service, &RelayService::readConfigurationAgain);

    // One service per configuration folder: a second would double every connection and packet.
    platform::makeFolders(folder);
    const QString lockPath = QDir(folder).filePath(QStringLiteral("service.lock"));
    std::optional<platform::FileLock> lock;
    const auto begin = [&] {
        // Only now is any temporary of the status file certainly nobody's.
        platform::removeStaleTemporaries(
            folder, QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral(R"(service-status\.json)"))), started);
        service.start();
    };
    // Returns whether to stop trying.
    const auto tryLock = [&](bool last) {
        auto taken = platform::FileLock::acquire(lockPath, 0);
        if (auto *held = std::get_if<platform::FileLock>(&taken)) {
            lock.emplace(std::move(*held));
            begin();
            return true;
        }
        const platform::Failure &error = std::get<platform::Failure>(taken);
        if (error.code != EWOULDBLOCK) {
            logLine(QStringLiteral("cannot lock %1 (%2); running without the lock").arg(lockPath, error.description));
            begin();
            return true;
        }
        if (last) {
            logLine(
                QStringLiteral("another TarnwickPro service is running for %1 (it holds %2); this one ends").arg(path, lockPath));
            QCoreApplication::exit(failedStatus);
        }
        return last;
    };
    QTimer retry;
    const QDeadlineTimer deadline(kLockWaitMs);
    if (!tryLock(false)) {
        logLine(QStringLiteral("waiting for the service already running for %1 to end").arg(path));
        retry.setInterval(kLockRetryMs);
        QObject::connect(&retry, &QTimer::timeout, [&] {
            if (tryLock(deadline.hasExpired()))
                retry.stop();
        });
        retry.start();
    }
    const int status = QCoreApplication::exec();
    logLine(QStringLiteral("stopping"));
    return status; // the radios' sockets are closed without waiting as the service goes
}

} // namespace relay
