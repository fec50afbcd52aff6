#pragma once

#include "platform/Json.h"

#include <cstdio>

namespace agent {

// One compact JSON object per line, written whole and flushed at once, so a
// reader sees each line as soon as it is printed. Safe from any thread.
void printJsonLine(const platform::JsonObject &object, std::FILE *stream = stdout);

// One line for a person, where a job refuses to start its work.
void printMessageLine(const QString &message, std::FILE *stream = stderr);

// A message that may quote a peer (a radio's refusal), cut to a length a line
// can carry a thousand times over: at most maxMessageChars characters, "…" after a cut.
inline constexpr qsizetype maxMessageChars = 300;
QString boundedMessage(const QString &message);

} // namespace agent
