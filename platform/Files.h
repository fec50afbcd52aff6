#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <functional>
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

// The one atomic writer: replaces the file as a whole, so a reader, or a crash
// at any moment, finds the old content or the new, never a mix. beforeReplace
// runs once the new content is on disk, just before it takes the old one's
// place (tests kill the process there).
std::optional<Error> writeFileAtomically(const QString &path, const QByteArray &bytes,
                                         const std::function<void()> &beforeReplace = {});

bool exists(const QString &path);
// Removes a file; a failure is the caller's to ignore or report.
bool removeFile(const QString &path);

} // namespace platform
