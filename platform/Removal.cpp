#include "platform/Removal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

bool itemExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool removeItem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path) || !itemExists(path);
}

} // namespace platform
