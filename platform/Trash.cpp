#include "platform/Trash.h"

#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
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
    return QFile::moveToTrash(path);
}

bool writeTrashRecord(const QString &trash, const QString &name, const QString &original)
{
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(original, "/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + '\n';
    return !writeNewFile(recordPath(trash, name), record);
}

void removeTrashRecord(const QString &trash, const QString &name)
{
    removeFile(recordPath(trash, name));
}

} // namespace platform
