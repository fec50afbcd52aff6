#pragma once

#include <QString>

// Sets or clears the file system's immutable flag: an immutable item cannot be
// deleted, renamed or changed, even by root. False where the machine does not
// allow it (no such flag on the file system, or no right to set it).
bool setImmutable(const QString &path, bool on);

// The same from a fake program's bash snippet.
QString clearImmutableCommand(const QString &path);
