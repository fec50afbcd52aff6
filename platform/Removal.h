#pragma once

#include "platform/Error.h"

#include <QString>
#include <optional>

namespace platform {

// Something is at the path: a file, a folder, or a link (even one to nowhere).
bool itemExists(const QString &path);

// Deletes the item with everything below it. A link is removed as a link: what it
// points to is never entered. False when anything of it is left.
bool removeItem(const QString &path);

// Makes the folder and any missing parents; an existing folder is success.
std::optional<Error> makeFolders(const QString &path);

} // namespace platform
