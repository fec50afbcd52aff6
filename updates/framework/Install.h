#pragma once

#include <QString>
#include <optional>

namespace updates {

// Whether the user may replace the bundle: it and the folder holding it must
// be writable. A bundle installed by the system's package manager is not.
bool canReplaceBundle(const QString &bundle);

// The unpacked update's bundle, checked: the folder named like the running
// bundle inside the unpacked folder, a real folder whose links all lead inside it,
// holding the executable; or why it is unusable.
std::optional<QString> unusableBundle(const QString &unpacked, const QString &bundleName, const QString &executable);

// Puts the replacement in the bundle's place in one step. Afterwards the old
// bundle is at the replacement's path, for the caller to remove. On failure
// the bundle is as it was.
std::optional<QString> replaceBundle(const QString &bundle, const QString &replacement);

// The same where two folders cannot be exchanged in one step: the old bundle
// moves aside and is moved back on any failure.
std::optional<QString> replaceInTwoSteps(const QString &bundle, const QString &replacement);

} // namespace updates
