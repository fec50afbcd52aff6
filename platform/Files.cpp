#include "platform/Files.h"

#include "platform/Text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Failure fileError(const QFileDevice &file)
{
    return Failure { QStringLiteral("QFileDevice"), int(file.error()), file.errorString() };
}

// The error of the last system call, naming what it was about.
Failure systemError(const QString &path, int number = errno)
{
    return Failure { QStringLiteral("NSPOSIXErrorDomain"), number,
        path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(number)) };
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

const QString temporaryMark = QStringLiteral(".tmp-");

QString temporaryPath(const QFileInfo &target)
{
    const QString random = QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + temporaryMark + random;
}

// Writes all of it, or says why not.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// A rename is only durable once the folder that holds the name is on disk too.
void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::variant<QByteArray, Failure> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(file);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fileError(file);
    return bytes;
}

std::optional<QString> readText(const QString &path)
{
    auto bytes = readBytes(path);
    if (auto *data = std::get_if<QByteArray>(&bytes))
        return decodeUtf8Strict(*data);
    return std::nullopt;
}

std::optional<Failure> writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly is O_CREAT|O_EXCL: an existing file or link at the path makes it fail.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fileError(file);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const Failure error = fileError(file);
        file.remove(); // ours, and incomplete
        return error;
    }
    return std::nullopt;
}

std::optional<Failure> writeFileAtomically(const QString &path, const QByteArray &bytes, const AtomicWrite &options)
{
    const QFileInfo target(path);
    struct stat existing { };
    const mode_t mode = ::stat(encoded(path).constData(), &existing) == 0 ? existing.st_mode & 0777 : mode_t(options.newFileMode);

    // O_EXCL: a name that is already taken is never written through.
    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = temporaryPath(target);
        fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return systemError(temporary);
    // fchmod is not subject to the umask, so the mode is exactly the one chosen.
    if (!writeAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const Failure error = systemError(temporary);
        ::close(fd);
        ::unlink(encoded(temporary).constData());
        return error;
    }
    ::close(fd);
    if (options.beforeReplace)
        options.beforeReplace();
    if (::rename(encoded(temporary).constData(), encoded(path).constData()) != 0) {
        const Failure error = systemError(path);
        ::unlink(encoded(temporary).constData());
        return error;
    }
    syncFolder(target.absolutePath());
    return std::nullopt;
}

void removeStaleTemporaries(const QString &folder, const QRegularExpression &names, const QDateTime &notAfter)
{
    static const QRegularExpression temporary(QRegularExpression::anchoredPattern(QStringLiteral(R"(\.(.+)\.tmp-[0-9a-f]{8})")));
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = temporary.match(file.fileName());
        if (match.hasMatch() && names.match(match.captured(1)).hasMatch() && file.lastModified() <= notAfter)
            QFile::remove(file.absoluteFilePath());
    }
}

std::optional<Failure> makeFolders(const QString &path)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(at); at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    for (const QString &folder : missing) {
        if (::mkdir(encoded(folder).constData(), 0700) == 0)
            ::chmod(encoded(folder).constData(), 0700); // mkdir's mode passes through the umask
        else if (errno != EEXIST)
            return systemError(folder);
    }
    if (!QFileInfo(path).isDir())
        return systemError(path, ENOTDIR);
    return std::nullopt;
}

std::variant<QByteArray, FileRefusal> readRegularFile(const QString &path, qint64 maxBytes, FileStamp *stamp)
{
    // O_NONBLOCK: opening a pipe nobody writes to must not wait; the type is checked before any read.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRefusal { FileRefusal::Kind::Unreadable, QString::fromLocal8Bit(std::strerror(errno)) };
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRefusal { FileRefusal::Kind::Unreadable, file.errorString() };
    }
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return FileRefusal { FileRefusal::Kind::Unreadable, QString::fromLocal8Bit(std::strerror(errno)) };
    if (!S_ISREG(status.st_mode))
        return FileRefusal { FileRefusal::Kind::NotARegularFile, {} };
    if (status.st_size > maxBytes)
        return FileRefusal { FileRefusal::Kind::TooLarge, {} };
    // At most one byte past the bound, should the file grow while it is read.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return FileRefusal { FileRefusal::Kind::Unreadable, file.errorString() };
    if (bytes.size() > maxBytes)
        return FileRefusal { FileRefusal::Kind::TooLarge, {} };
    if (stamp) {
#ifdef __APPLE__
        const timespec &modified = status.st_mtimespec;
#else
        const timespec &modified = status.st_mtim;
#endif
        *stamp = { QDateTime::fromMSecsSinceEpoch(qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000, Qt::UTC),
            qint64(status.st_size) };
    }
    return bytes;
}

std::variant<FileLock, Failure> FileLock::acquire(const QString &path, int timeoutMs)
{
    const int fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError(path);
    FileLock lock(fd);
    QDeadlineTimer deadline(timeoutMs);
    // flock has no timed form; another import holds it only from its backup to its replace.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return systemError(path);
        if (deadline.hasExpired())
            return systemError(path, EWOULDBLOCK);
        QThread::msleep(2);
    }
    return lock;
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

bool removeFile(const QString &path)
{
    return QFile::remove(path);
}

} // namespace platform
