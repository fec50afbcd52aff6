#include "platform/Removal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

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

std::optional<Error> makeFolders(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (!error && QFileInfo(path).isDir())
        return std::nullopt;
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    return Error { QStringLiteral("POSIX"), error.value(),
        QStringLiteral("The folder “%1” could not be made: %2.")
            .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.message())) };
}

} // namespace platform
