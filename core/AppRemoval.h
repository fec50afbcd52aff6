#pragma once

#include "platform/Places.h"

#include <QString>
#include <QStringList>
#include <optional>

// Which application the uninstaller may remove, and how it asks for the rights to.
namespace uninstall {

// Only the bundle under its shipped name: a renamed copy may be another version or
// something the user keeps, so it is left alone.
bool isInstalledApp(const QString &location);

// The bundle belongs to the system's package manager: its record of the package's
// files names the bundle. Moving it away would leave the package broken.
bool installedByPackage(const platform::Places &places, const QString &location);

// The folder of the Trash that items are moved into (on the freedesktop Trash, its files/).
QString trashItemsFolder(const platform::Places &places);

// A name never used before, so a retry never meets the item of an earlier attempt.
QString trashItemName();

// What our install laid out beside a bundle in <prefix>/lib/<launcher>/: the launcher
// in <prefix>/bin that leads to this bundle, the desktop entry and the hicolor icons,
// those that are there. Nothing when the bundle is not in such a tree.
struct InstalledAlongside {
    QStringList files;
    QString bundleFolder; // <prefix>/lib/<launcher>, removed with them when left empty
    bool isEmpty() const { return files.isEmpty(); }
};
InstalledAlongside installedAlongside(const platform::Places &places, const QString &location);

// Removes them with the user's own rights; what cannot be removed stays.
void removeInstalledAlongside(const InstalledAlongside &installed);

// The text shown when no administrator prompt can be had; nothing when it can.
std::optional<QString> missingPromptText(const platform::Places &places);

// The administrator's command: the bundle moved to `to` in the Trash, handed to the
// user, then what the install laid out beside it removed.
QString administratorCommand(
    const platform::Places &places, const QString &location, const QString &to, const InstalledAlongside &installed);

struct Invocation {
    QString program;
    QStringList arguments;
};

// The shell command run with administrator rights: through AppleScript on macOS,
// through pkexec elsewhere.
Invocation administratorInvocation(const platform::Places &places, const QString &command);

// What moving the bundle to the Trash with administrator rights came to.
struct AdministratorMove {
    enum class Result { Moved, NoTrashFolder, NotMoved };
    Result result;
    QString reason; // why not, as the system or the prompt said it; empty when it said nothing
};

// Moves the bundle into the Trash under a new name with administrator rights (recording it
// in the freedesktop Trash), with what the install laid out beside it, and takes the record
// back when the bundle is still there. Blocks
// for as long as the prompt is open, five minutes at most; touches no controller.
AdministratorMove moveWithAdministratorRights(const platform::Places &places, const QString &location);

} // namespace uninstall
