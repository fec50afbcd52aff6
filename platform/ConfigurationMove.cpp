#include "platform/ConfigurationMove.h"

#include <QDir>
#include <filesystem>

namespace platform {

namespace {

namespace fs = std::filesystem;

fs::path path(const QString &text)
{
    return fs::path(text.toStdString());
}

// A link counts as something in the way, even when it leads nowhere.
bool present(const fs::path &at)
{
    std::error_code error;
    return fs::symlink_status(at, error).type() != fs::file_type::not_found;
}

bool renameNew(const fs::path &from, const fs::path &to)
{
    // Never lands on something: rename(2) would replace an empty folder.
    return !present(to) && QDir().rename(QString::fromStdString(from.string()), QString::fromStdString(to.string()));
}

bool removeAll(const fs::path &at)
{
    std::error_code error;
    fs::remove_all(at, error);
    return !error;
}

// Folders, files with their permissions, and links as links.
bool copyAll(const fs::path &from, const fs::path &to)
{
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return !error;
}

} // namespace

// The road, and what each step leaves if it is cut short:
//   1. old -> new in one rename (the same file system: nothing half-done can remain);
//   otherwise, across file systems:
//   2. old -> old.moving, one rename, so the old place no longer looks like a configuration to move;
//   3. old.moving copied to new.partial; then new.partial -> new, one rename;
//   4. old.moving removed.
// A later start resumes from old.moving: it copies again when new is missing, or only removes it.
void moveOldConfiguration(const Places &places)
{
    if (places.oldConfigFolder.isEmpty())
        return;
    const fs::path old = path(places.oldConfigFolder);
    const fs::path moving = path(places.oldConfigFolder + QStringLiteral(".moving"));
    const fs::path target = path(places.configFolder);
    const fs::path partial = path(places.configFolder + QStringLiteral(".partial"));

    if (!present(moving)) {
        if (!present(old) || present(target))
            return;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (renameNew(old, target) || !renameNew(old, moving))
            return;
    }
    if (!present(target) && !(removeAll(partial) && copyAll(moving, partial) && renameNew(partial, target)))
        return; // old.moving is kept whole for the next start
    removeAll(moving);
}

} // namespace platform
