#pragma once

#include "platform/Json.h"

#include <cstdio>

namespace agent {

// One compact JSON object per line, written whole and flushed at once, so a
// reader sees each line as soon as it is printed. Safe from any thread.
void printJsonLine(const platform::JsonObject &object, std::FILE *stream = stdout);

} // namespace agent
