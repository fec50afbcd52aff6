#pragma once

#include <QString>

namespace platform {

// Something is at the path: a file, a folder, or a link (even one to nowhere).
bool itemExists(const QString &path);

// Deletes the item with everything below it. A link is removed as a link: what it
// points to is never entered. False when anything of it is left.
bool removeItem(const QString &path);

} // namespace platform
