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
    // Client and capacity counts under the names the discovery packet gives them
    // (licensed_clients, available_clients, max_panadapters, max_slices), as the
    // radio's own status reported them; absent until it does.
    QHash<QString, QString> counts;

    QString serialNumber() const { return info.value(QStringLiteral("chassis_serial")); }
    QString name() const { return info.value(QStringLiteral("name")); }

    // The GUI clients in the order they connected.
    QList<GuiClient> guiClients() const;
    qsizetype guiClientCount() const { return m_clientOrder.size(); }

    // The firmware version to announce: the version answer's, else the info answer's,
    // whichever has four dot-separated numbers first; empty when neither has.
    QString announcedVersion() const;

    // Whether a further GUI client would be turned away, so the radio is "In_Use":
    // - from the radio's own available_clients when it reports them (none left);
    // - else from its licensed_clients (that many GUI clients connected);
    // - else from the firmware: before 3.0 a radio serves one GUI client, from 3.0 on
    //   it registers each GUI client as one of possibly many, so without a count it
    //   is never full.
    bool inUse() const;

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
