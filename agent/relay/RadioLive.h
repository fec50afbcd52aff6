#pragma once

#include "DiscoveryPacket.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace relay {

// What a radio has told about itself so far over its API connection.
struct RadioLive {
    // A radio serves a handful of GUI clients (two on today's multiFLEX radios); a
    // radio that reports more is not believed beyond this many, so nothing the radio
    // sends makes the list, or the cost of following it, grow.
    static constexpr qsizetype kMaxGuiClients = 8;
    // What a radio itself sends for a name, a callsign or a station is a few dozen characters.
    static constexpr qsizetype kMaxValueChars = 64;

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

    QString serialNumber() const { return info.value(QStringLiteral("chassis_serial")); }
    QString name() const { return info.value(QStringLiteral("name")); }

    // The GUI clients in the order they connected.
    QList<GuiClient> guiClients() const;
    qsizetype guiClientCount() const { return m_clientOrder.size(); }

    // Takes in the firmware version from a version answer ("SmartSDR-MB=3.3.32#FPGA-MB=...").
    void takeVersionAnswer(QStringView message);

    // Takes in one status message (the part after "S<handle>|"); returns
    // whether anything announced changed.
    bool takeStatus(QStringView status);

private:
    bool takeRadioStatus(const QHash<QString, QString> &pairs);
    bool takeClientStatus(const QString &handle, QStringView event, const QHash<QString, QString> &pairs);

    QHash<QString, GuiClient> m_clients; // by handle
    QStringList m_clientOrder; // their handles, at most kMaxGuiClients
};

// The announced fields, in the order radios send them. `ip` and `port` are where
// clients should connect: the configured address, reached through the VPN.
QList<PayloadField> announcementFields(const RadioLive &radio, const QString &ip, quint16 port);

} // namespace relay
