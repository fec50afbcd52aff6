#pragma once

#include <QString>

namespace relay {

// One short line on standard error, which the service manager keeps.
void logLine(const QString &text);

} // namespace relay
