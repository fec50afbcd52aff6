#pragma once

#include "core/Probe.h"
#include "platform/Failure.h"
#include "platform/Json.h"

#include <QString>
#include <variant>

// A radio the probe has read, going into the document it was read for.
namespace adding {

// Whether an entry already stands for the radio: the same address text, or the
// same serial number, where two missing serial numbers count as the same.
bool sameRadio(const platform::JsonObject &entry, const QString &address, const platform::JsonObject &details);

struct AlreadyListed {
    bool operator==(const AlreadyListed &) const = default;
};

// The document to write, the snapshot's with the details as its last radio; or
// why nothing is added.
using Outcome = std::variant<platform::JsonObject, AlreadyListed, platform::Failure>;

Outcome withRadio(const QString &snapshot, const QString &address, const probe::Outcome &probed);

} // namespace adding
