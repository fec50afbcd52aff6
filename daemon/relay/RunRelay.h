#pragma once

#include <QString>

namespace relay {

// Runs the relay for the configuration at `configPath` until SIGTERM or SIGINT; the exit status.
int runRelay(const QString &configPath);

} // namespace relay
