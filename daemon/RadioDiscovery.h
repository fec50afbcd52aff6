#pragma once

#include "daemon/RadioProtocol.h"
#include "platform/Json.h"

#include <QString>
#include <chrono>

namespace agent {

struct DiscoveryTimeouts {
    std::chrono::milliseconds connect { 4000 };
    std::chrono::milliseconds answer { 4000 }; // from connected until the info answer
};

struct DiscoveryResult {
    bool ok = false;
    RadioIdentity identity;
    QString error; // for a person; set when !ok
};

// Blocking: asks the radio at `address` ("a.b.c.d[:port]") who it is.
// Never takes longer than the two timeouts together.
DiscoveryResult discoverRadio(const QString &address, const DiscoveryTimeouts &timeouts = {});

// The radio as the configurator stores it; ipAddress is kept exactly as entered.
platform::JsonObject radioRecord(const RadioIdentity &identity, const QString &address);

} // namespace agent
