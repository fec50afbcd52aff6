#pragma once

#include "daemon/AddressRange.h"

#include <QString>

namespace agent {

inline constexpr int scanConnectionsAtOnce = 64;
inline constexpr int scanBoundMs = 1000; // per address: connect, greeting and info together

// The scan job: asks every address of the range on the radio API port who it
// is and prints JSON lines as it goes (see main.cpp). Returns the exit status.
int runScan(const QString &rangeText, PublicRanges publicRanges);

} // namespace agent
