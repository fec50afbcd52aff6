#include "platform/Privileged.h"

#include "platform/Process.h"
#include "platform/Text.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace platform {

namespace {

constexpr int promptBoundMs = 5 * 60 * 1000;

QString failure(const QProcess &process, const QString &output)
{
    if (!output.trimmed().isEmpty())
        return output.trimmed();
    const QString name = QFileInfo(process.program()).fileName();
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 was ended before it finished.").arg(name);
    return QStringLiteral("%1 ended with status %2.").arg(name).arg(process.exitCode());
}

} // namespace

std::optional<QString> runPrivileged(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return process.errorString();
    // The prompt is waited for off the main thread; quitting closes it as it ends every child.
    QElapsedTimer open;
    open.start();
    while (!process.waitForFinished(100)) {
        const bool quitting = childProcessesEnded();
        if (!quitting && open.elapsed() < promptBoundMs && process.state() != QProcess::NotRunning)
            continue;
        process.kill();
        process.waitForFinished(-1);
        if (quitting)
            return QStringLiteral("The application quit before the administrator prompt was answered.");
        return QStringLiteral("No answer to the administrator prompt within five minutes.");
    }
    const QString output = decodeUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return std::nullopt;
    return failure(process, output);
}

} // namespace platform
