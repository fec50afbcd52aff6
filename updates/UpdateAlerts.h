#pragma once

#include "updates/Release.h"

#include <QString>

// The standard alerts the updater shows; each waits until it is dismissed.
namespace updates::alerts {

void upToDate(const QString &running);
// True when the user chooses to install now.
bool askToInstall(const Release &release, const QString &running);
void updateThroughPackageManager(const Release &release, const QString &running);
void refused(const QString &reason);
void checkFailed(const QString &detail);
void updateFailed(const QString &detail);

} // namespace updates::alerts
