#pragma once

#include "radioaddress.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace tarnwick::relay {

inline constexpr int kDefaultBroadcastIntervalMs = 3000;

// One configured radio as the relay sees it. `entry` is the whole entry as
// written, so an entry that did not change can be told from one that did.
struct RelayRadio {
    QJsonObject entry;
    QString address;                             // "ipAddress" as written
    std::optional<agent::RadioEndpoint> endpoint; // nothing when the address is not usable
    bool enabled = false;
    QString serialNumber;
    QString name;
};

struct RelayConfig {
    int broadcastIntervalMs = kDefaultBroadcastIntervalMs;
    QList<RelayRadio> radios;
};

// 3000 unless the value is a positive integer that fits an int.
int broadcastInterval(const QJsonObject &document);

// The configuration in a usable document, or what is wrong with the text.
std::variant<RelayConfig, QString> readRelayConfig(const QByteArray &text);

} // namespace tarnwick::relay
