#pragma once

#include "platform/NetworkInterface.h"

namespace platform {

// The computer's interfaces with their IPv4 addresses, and on Linux the routes of the table at
// routeTable (/proc/net/route); routes are left empty where it is empty or cannot be read.
QList<NetworkInterface> networkInterfaces(const QString &routeTable);

} // namespace platform
