#include "platform/Trash.h"

#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

QString recordPath(const QString &trash, const QString &name)
{
    return trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
}

} // namespace

bool moveToTrash(const QString &path)
{
#ifndef Q_OS_MACOS
    // Qt makes the Trash inside the data folder but not the data folder itself, which a fresh
    // account may not have yet. And when it cannot make the Trash (a file in its way) Qt 6.4
    // moves the item into "files" of the working folder and reports success: so the Trash
    // must be there first, or the move fails here.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    if (makeFolders(trash)) // the user's alone, as the freedesktop Trash asks
        return false;
#endif
    // Only an item that has left its place counts as moved: the data removal that follows relies on it.
    return QFile::moveToTrash(path) && !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
}

bool writeTrashRecord(const QString &trash, const QString &name, const QString &original)
{
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(original, "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + '\n';
    return !writeNewFile(recordPath(trash, name), record);
}

void removeTrashRecord(const QString &trash, const QString &name)
{
    removeFile(recordPath(trash, name));
}

} // namespace platform
