#include "platform/Folders.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

ExchangeResult exchangePaths(const QString &first, const QString &second)
{
#if defined(__linux__)
    const int result = ::renameat2(
        AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD, QFile::encodeName(second).constData(), RENAME_EXCHANGE);
    if (result == 0)
        return ExchangeResult::Exchanged;
    return errno == EINVAL || errno == ENOSYS ? ExchangeResult::Unsupported : ExchangeResult::Failed;
#else
    Q_UNUSED(first);
    Q_UNUSED(second);
    return ExchangeResult::Unsupported;
#endif
}

bool canWriteIn(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace platform
