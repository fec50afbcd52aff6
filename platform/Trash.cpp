#include "platform/Trash.h"

#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace platform {

namespace {

QString recordPath(const QString &trash, const QString &name)
{
    return trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
}

bool gone(const QString &path)
{
    return !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
}

#ifndef Q_OS_MACOS
// "name", then "name.2", "name.3", … as file managers number a name already in the Trash.
QString candidate(const QString &name, int attempt)
{
    return attempt == 1 ? name : name + QLatin1Char('.') + QString::number(attempt);
}

enum class Move { Done, Failed, OtherDevice };

// A rename that never replaces what is there: an empty folder of the same name would
// otherwise be taken over silently.
Move renameNew(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return Move::Done;
    const int error = errno;
    if (error == EINVAL && !QFileInfo::exists(to) && !QFileInfo(to).isSymLink() // a file system without it
        && ::rename(source.constData(), target.constData()) == 0)
        return Move::Done;
    return error == EXDEV ? Move::OtherDevice : Move::Failed;
}

bool moveToHomeTrash(const QString &path, const QString &trash)
{
    // The Trash is the user's alone, as the freedesktop Trash asks; a file in its way fails here.
    if (makeFolders(trash + QStringLiteral("/files")) || makeFolders(trash + QStringLiteral("/info")))
        return false;
    const QString name = QFileInfo(path).fileName();
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString taken = candidate(name, attempt);
        if (!writeTrashRecord(trash, taken, path)) {
            if (QFileInfo(recordPath(trash, taken)).isSymLink() || QFileInfo::exists(recordPath(trash, taken)))
                continue; // the name has a record already
            return false; // info/ takes no record at all
        }
        const QString target = trash + QStringLiteral("/files/") + taken;
        const Move move = renameNew(path, target);
        if (move == Move::Done)
            return true;
        removeTrashRecord(trash, taken);
        if (move == Move::OtherDevice) {
            // The home Trash is on another file system: Qt moves the item to that file system's
            // own Trash; its record there is then written again here, so that it reads right.
            QString inTrash;
            if (!QFile::moveToTrash(path, &inTrash) || !gone(path))
                return false;
            const QFileInfo moved(inTrash);
            const QString otherTrash = QFileInfo(moved.absolutePath()).absolutePath();
            (void)writeFileAtomically(recordPath(otherTrash, moved.fileName()), trashRecord(path, QDateTime::currentDateTime()));
            return true;
        }
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
            return false; // not a name taken in files/ without a record, but a failed move
    }
    return false;
}
#endif

} // namespace

bool moveToTrash(const QString &path, const QString &trash)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(trash)
    return QFile::moveToTrash(path) && gone(path);
#else
    return moveToHomeTrash(path, trash) && gone(path);
#endif
}

QByteArray trashRecord(const QString &original, const QDateTime &deleted)
{
    return "[Trash Info]\nPath=" + QFile::encodeName(original).toPercentEncoding("/")
        + "\nDeletionDate=" + deleted.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

bool writeTrashRecord(const QString &trash, const QString &name, const QString &original)
{
    return succeeded(writeNewFile(recordPath(trash, name), trashRecord(original, QDateTime::currentDateTime())));
}

void removeTrashRecord(const QString &trash, const QString &name)
{
    removeFile(recordPath(trash, name));
}

} // namespace platform
