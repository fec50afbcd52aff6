#pragma once

#include <QString>
#include <optional>

namespace updates {

// What an update archive may hold.
struct ArchiveRules {
    QString bundleName; // symbolic links may point only inside this top folder, which is no link itself
    qint64 maximumSize = 0; // bytes unpacked, at most
    qint64 freeSpace = -1; // bytes free where the folder is; negative when not known
    qint64 maximumEntries = 100000; // files, folders and links; a bundle has a few thousand
};

// Unpacks a tar (optionally gzip, bzip2 or xz compressed) or zip archive into
// the folder, which must exist. The whole archive is read first, and nothing is
// written when an entry would land outside the folder (absolute paths, "..",
// paths through links), is a link pointing out of the bundle, a hard link or a
// device, or when the archive unpacks to more than the rules or the free space
// allow. Returns why it failed, or nothing.
std::optional<QString> unpackArchive(const QString &archive, const QString &folder, const ArchiveRules &rules);

} // namespace updates
