#pragma once

#include <QString>
#include <optional>

namespace platform {

enum class ExchangeResult { Exchanged, Unsupported, Failed };

// Swaps two items of the same file system in one step: either both names have
// changed places or nothing has. Unsupported where the system or the file
// system offers no such step.
ExchangeResult exchangePaths(const QString &first, const QString &second);

// Whether this user may create, rename and remove items in the folder
// (false on a read-only file system too).
bool canWriteIn(const QString &folder);

} // namespace platform
