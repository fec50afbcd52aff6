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
    size_t entryHash = 0; // equal entries hash alike, so a take-up finds the unchanged ones at once
    QString address; // "ipAddress" as written
    std::optional<agent::RadioEndpoint> endpoint; // nothing when the address is not usable
    bool enabled = false;
    QString serialNumber;
    QString name;
};

// Clients drop a radio after about 17 s without a packet, and a packet every few
// milliseconds floods the network: the interval the service keeps to.
inline constexpr int kShortestIntervalMs = 500;
inline constexpr int kLongestIntervalMs = 10000;

struct RelayConfig {
    int broadcastIntervalMs = document::defaultBroadcastIntervalMs;
    std::optional<qint64> writtenIntervalMs; // the document's value, when it was brought into range
    QList<RelayRadio> radios;
};

struct BroadcastInterval {
    int ms = 3000;
    std::optional<qint64> written; // set when `ms` is the written value brought into range
};

// The document's interval brought into range, or 3000 unless it is a positive integer.
BroadcastInterval broadcastInterval(const platform::JsonObject &document);

// The configuration in a usable document, or what is wrong with the text.
std::variant<RelayConfig, QString> readRelayConfig(const QByteArray &text);

} // namespace relay
