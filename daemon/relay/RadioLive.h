#pragma once

#include "DiscoveryPacket.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace relay {

// What a radio has told about itself so far over its API connection.
struct RadioLive {
    struct GuiClient {
        QString handle;
        QString program;
        QString station;
        QString host;
        QString ip;
        bool operator==(const GuiClient &) const = default;
    };

    QHash<QString, QString> info; // the info answer's pairs
    QString firmware; // from the version answer, when it carried one
    QString availableSlices;
    QString availablePanadapters;
    QList<GuiClient> guiClients;

    QString serialNumber() const { return info.value(QStringLiteral("chassis_serial")); }
    QString name() const { return info.value(QStringLiteral("name")); }

    // Takes in the firmware version from a version answer ("SmartSDR-MB=3.3.32#FPGA-MB=...").
    void takeVersionAnswer(QStringView message);

    // Takes in one status message (the part after "S<handle>|"); returns
    // whether anything announced changed.
    bool takeStatus(QStringView status);

    bool operator==(const RadioLive &) const = default;
};

// The announced fields, in the order radios send them. `ip` and `port` are where
// clients should connect: the configured address, reached through the VPN.
QList<PayloadField> announcementFields(const RadioLive &radio, const QString &ip, quint16 port);

} // namespace relay
