#include "platform/Files.h"

#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

Error fileError(const QFileDevice &file)
{
    return Error{QStringLiteral("QFileDevice"), int(file.error()), file.errorString()};
}

} // namespace

std::variant<QByteArray, Error> readBytes(const QString &path)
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

std::optional<Error> writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly is O_CREAT|O_EXCL: an existing file or link at the path makes it fail.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fileError(file);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const Error error = fileError(file);
        file.remove(); // ours, and incomplete
        return error;
    }
    return std::nullopt;
}

std::optional<Error> writeFileAtomically(const QString &path, const QByteArray &bytes, const std::function<void()> &beforeReplace)
{
    // commit() syncs the temporary file before renaming it into place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return fileError(file);
    if (beforeReplace)
        beforeReplace();
    if (!file.commit())
        return fileError(file);
    return std::nullopt;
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
