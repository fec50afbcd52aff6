#pragma once

#include "platform/Places.h"

namespace platform {

// Earlier Linux builds kept the configuration folder in ~/Library/Application Support.
// Moves it to the configuration folder once, at start: an existing configuration
// folder is never touched, and a move cut short (the program killed, the machine
// off) is finished by the next call. A failure leaves everything for the next start.
void moveOldConfiguration(const Places &places);

} // namespace platform
