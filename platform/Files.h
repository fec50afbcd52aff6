#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace platform {

// The whole file, or the error that kept it from being read.
std::variant<QByteArray, Failure> readBytes(const QString &path);

// The whole file as text; nothing when it is missing, unreadable or not valid UTF-8.
std::optional<QString> readText(const QString &path);

// Creates a file that must not exist yet (nothing at the path is followed or
// overwritten), readable and writable by its owner only from the start, and
// writes the bytes to it. On failure nothing of its own is left at the path.
std::optional<Failure> writeNewFile(const QString &path, const QByteArray &bytes);

struct AtomicWrite {
    // The mode of a file that does not exist yet; an existing file keeps its own.
    uint newFileMode = 0600;
    // Runs once the new content is on disk, just before it takes the old one's
    // place (tests kill the process there).
    std::function<void()> beforeReplace;
};

// The one atomic writer: replaces the file as a whole, so a reader, or a crash
// at any moment, finds the old content or the new, never a mix. The new content
// is written beside the file under a temporary name of the form
// ".<name>.tmp-<8 hex digits>" and renamed into place.
std::optional<Failure> writeFileAtomically(const QString &path, const QByteArray &bytes, const AtomicWrite &options = {});

// Removes the atomic writer's temporaries beside `folder`'s files whose names
// match `names` (the whole name), left behind by a writer that was killed, and
// only those last changed no later than `notAfter`.
void removeStaleTemporaries(const QString &folder, const QRegularExpression &names, const QDateTime &notAfter);

// Creates the folder and any missing parents, each new one 0700 whatever the umask.
std::optional<Failure> makeFolders(const QString &path);

// Why a file was not read by readRegularFile.
struct FileRefusal {
    enum class Kind { Unreadable, NotARegularFile, TooLarge };
    Kind kind;
    QString reason; // the system's words, for Unreadable
};

// Which version of a file was read: its modification time (to the millisecond) and size.
struct FileStamp {
    QDateTime modified;
    qint64 size = 0;
    bool operator==(const FileStamp &) const = default;
};

// The whole content of a regular file no larger than maxBytes. A pipe, a device
// or a folder is refused without being read, so nothing can block or flood.
// `stamp`, when given, is set from the file that was opened, not from its name later.
std::variant<QByteArray, FileRefusal> readRegularFile(const QString &path, qint64 maxBytes, FileStamp *stamp = nullptr);

// An exclusive advisory lock (flock) on a file, held while the value lives. The
// file is created 0600 when missing and left in place: removing it would let a
// waiter lock a file nobody else sees.
class FileLock {
public:
    // Waits at most `timeout` for the lock.
    static std::variant<FileLock, Failure> acquire(const QString &path, int timeoutMs);
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) = delete;
    FileLock(const FileLock &) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd = -1;
};

bool exists(const QString &path);
// Removes a file; a failure is the caller's to ignore or report.
bool removeFile(const QString &path);

} // namespace platform
