#pragma once

#include "core/Probe.h"
#include "platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <variant>

// Before a commit every radio must carry details read from the radio itself,
// and a radio must still answer with the serial number on record.
namespace identity {

// Reads one radio's details from its address; blocks until it has an answer.
using Probe = std::function<probe::Outcome(const QString &address)>;

// The checked document as the writer's UTF-8 bytes, or the error that ended the check.
using Outcome = std::variant<QByteArray, platform::Failure>;

// Works on its own parse of the snapshot and probes one radio at a time, in
// list order; the first error ends the check and later radios are not probed.
Outcome check(const QString &snapshot, const Probe &probe);

} // namespace identity
