#pragma once

#include <QString>

#include <optional>

namespace agent {

inline constexpr double maxListenSeconds = 10;
inline constexpr int maxHeardLines = 256; // distinct announcements printed; the rest are only counted

// The listen job: hears the radios' announcements on UDP 4992 beside any other
// listener, then checks each radio of the configuration at `configPath` (when
// given) at the address it was announced with. Prints JSON lines (see
// main.cpp) and returns the exit status.
int runListen(const QString &secondsText, const std::optional<QString> &configPath);

} // namespace agent
