#pragma once

#include "platform/Places.h"

#include <QString>
#include <QStringList>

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
// in the freedesktop Trash), and takes the record back when the bundle is still there. Blocks
// for as long as the prompt is open, five minutes at most; touches no controller.
AdministratorMove moveWithAdministratorRights(const platform::Places &places, const QString &location);

} // namespace uninstall
