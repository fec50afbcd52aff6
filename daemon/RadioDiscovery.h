#pragma once

#include "daemon/RadioProtocol.h"
#include "platform/Json.h"

#include <QString>
#include <chrono>
#include <optional>

namespace agent {

struct DiscoveryTimeouts {
    std::chrono::milliseconds connect { 4000 };
    std::chrono::milliseconds answer { 4000 }; // from connected until the info answer
    // A bound on both together, for callers that try many addresses.
    std::optional<std::chrono::milliseconds> whole;
};

// How far the conversation got, for callers that sort many addresses.
enum class DiscoveryOutcome {
    Radio,
    Refused, // the address answered at once that nothing listens there
    NoAnswer, // nothing came back within the bound
    Unreachable, // the network said no (no route, host unreachable ...)
    NotARadio, // connected, then the conversation failed
};

struct DiscoveryResult {
    bool ok = false;
    DiscoveryOutcome outcome = DiscoveryOutcome::Unreachable;
    bool greeted = false; // the peer sent a radio's greeting, whatever came after
    RadioIdentity identity;
    QString error; // for a person; set when !ok
};

// Blocking: asks the radio at `address` ("a.b.c.d[:port]") who it is.
// Never takes longer than the two timeouts together.
DiscoveryResult discoverRadio(const QString &address, const DiscoveryTimeouts &timeouts = {});

// The radio as the configurator stores it; ipAddress is kept exactly as entered.
platform::JsonObject radioRecord(const RadioIdentity &identity, const QString &address);

} // namespace agent
