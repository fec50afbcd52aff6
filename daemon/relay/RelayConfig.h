#pragma once

#include "core/Document.h"
#include "daemon/RadioAddress.h"
#include "platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace relay {

// One configured radio as the relay sees it. `entry` is the whole entry as
// written, so an entry that did not change can be told from one that did.
struct RelayRadio {
    platform::JsonObject entry;
    QString address; // "ipAddress" as written
    std::optional<agent::RadioEndpoint> endpoint; // nothing when the address is not usable
    bool enabled = false;
    QString serialNumber;
    QString name;
};

struct RelayConfig {
    int broadcastIntervalMs = document::defaultBroadcastIntervalMs;
    QList<RelayRadio> radios;
};

// The document's interval, or 3000 unless it is a positive integer that fits an int.
int broadcastInterval(const platform::JsonObject &document);

// The configuration in a usable document, or what is wrong with the text.
std::variant<RelayConfig, QString> readRelayConfig(const QByteArray &text);

} // namespace relay
