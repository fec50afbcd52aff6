#pragma once

#include <QString>

namespace relay {

// One short line on standard error, which the service manager keeps; control
// characters in it (from a radio's name, say) become blanks.
void logLine(const QString &text);

} // namespace relay
