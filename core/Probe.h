#pragma once

#include "platform/Failure.h"
#include "platform/Json.h"
#include "platform/Places.h"

#include <QString>
#include <variant>

namespace probe {

// A radio's details as the service executable printed them, or why not.
using Outcome = std::variant<platform::JsonObject, platform::Failure>;

// Runs the service executable's discover job for the address, unchanged.
// Blocks until it ends; touches no controller, so any thread may call it.
Outcome discovery(const platform::Places &places, const QString &address);

} // namespace probe
