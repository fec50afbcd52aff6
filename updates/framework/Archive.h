#pragma once

#include <QString>
#include <optional>

namespace updates {

// Unpacks a tar (optionally gzip, bzip2 or xz compressed) or zip archive into
// the folder, which must exist. Entries that would land outside it (absolute
// paths, "..", paths through links) and devices are refused. Returns why it
// failed, or nothing.
std::optional<QString> unpackArchive(const QString &archive, const QString &folder);

} // namespace updates
