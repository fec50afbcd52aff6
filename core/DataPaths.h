#pragma once

#include "platform/Places.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the uninstaller deletes of its own data, and in which order.
namespace uninstall {

struct DataPath {
    QString shown; // as the user is told it could not be deleted: relative to the home folder
    QString path;
};

// The bundle identifier as written, then in lower case: both forms have been used.
QStringList settingsDomains();

// The configuration folder, the earlier product's folder, then per identifier form the
// caches, the saved window state and the settings file.
QList<DataPath> dataPaths(const platform::Places &places);

// Deletes every item that exists, in order, and names those that are left, in order.
// Nothing there is no failure.
QStringList removeData(const QList<DataPath> &paths);

} // namespace uninstall
