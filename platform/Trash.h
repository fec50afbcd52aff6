#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace platform {

// Moves the item to the user's Trash as the desktop does it: the Finder's Trash on
// macOS, elsewhere the freedesktop Trash `trash` (the home Trash, .../Trash). Only an
// item that has left its place counts as moved. The item's place in the Trash is not kept.
bool moveToTrash(const QString &path, const QString &trash);

// The freedesktop Trash lists an item in files/ only with its record in info/:
// writes info/<name>.trashinfo for an item about to be moved in as files/<name>.
// The record is made first and exclusively, so it also claims the name.
bool writeTrashRecord(const QString &trash, const QString &name, const QString &original);
void removeTrashRecord(const QString &trash, const QString &name);

// The record's text: the original path percent-encoded byte for byte (so a line
// break, a blank or a "%41" read back as they were), the time local and without a zone.
QByteArray trashRecord(const QString &original, const QDateTime &deleted);

} // namespace platform
