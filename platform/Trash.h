#pragma once

#include <QString>
#include <optional>

namespace platform {

// Moves the item to the user's Trash as the desktop does it (the Finder's Trash on
// macOS, the freedesktop Trash elsewhere). The item's place in the Trash is not kept.
bool moveToTrash(const QString &path);

// The freedesktop Trash lists an item in files/ only with its record in info/:
// writes info/<name>.trashinfo for an item about to be moved in as files/<name>.
// The record is made first and exclusively, so it also claims the name.
bool writeTrashRecord(const QString &trash, const QString &name, const QString &original);
void removeTrashRecord(const QString &trash, const QString &name);

} // namespace platform
