#include "platform/Process.h"

#include "platform/Text.h"

#include <QProcess>

namespace platform {

std::variant<ProcessOutput, Error> runProcess(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return Error{QStringLiteral("QProcess"), int(process.error()), process.errorString()};

    // QProcess drains the pipe while it waits, so a chatty child never blocks on a full pipe.
    process.waitForFinished(-1);
    QByteArray bytes = process.readAll();

    ProcessOutput result;
    result.output = decodeUtf8(bytes);
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace platform
