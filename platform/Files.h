#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace platform {

// The whole file, or the error that kept it from being read.
std::variant<QByteArray, Error> readBytes(const QString &path);

// The whole file as text; nothing when it is missing, unreadable or not valid UTF-8.
std::optional<QString> readText(const QString &path);

// Creates a file that must not exist yet (nothing at the path is followed or
// overwritten) and writes the bytes to it. On failure nothing of its own is
// left at the path.
std::optional<Error> writeNewFile(const QString &path, const QByteArray &bytes);

// Replaces the file as a whole, so a reader sees the old or the new content.
std::optional<Error> writeFileAtomically(const QString &path, const QByteArray &bytes);

bool exists(const QString &path);
// Removes a file; a failure is the caller's to ignore or report.
bool removeFile(const QString &path);

} // namespace platform
