#pragma once

#include "core/Probe.h"
#include "platform/Failure.h"
#include "platform/Json.h"

#include <QList>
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

// Whether a radio found by a search, at the address it reports, already stands in the entries.
bool listed(const QList<platform::JsonObject> &entries, const platform::JsonObject &found);

// The document to write, the snapshot's with the found radios after its last, in their order, each
// unchanged; a radio already listed, or found twice, is added once or not at all. AlreadyListed when
// none is new.
Outcome withRadios(const QString &snapshot, const QList<platform::JsonObject> &found);

} // namespace adding
