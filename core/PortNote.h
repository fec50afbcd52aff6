#pragma once

#include <QString>

namespace document {

// Clients built on FlexRadio's own library ignore the port a radio announces and dial the
// standard one, so an address with another port reaches only the clients that read it.
// Empty for an address without a port or with the standard one.
QString portNote(const QString &ipAddress);

} // namespace document
