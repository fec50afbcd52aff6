#pragma once

#include "daemon/RadioAddress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace relay {

// A whole datagram fits a VPN's MTU, so it is neither fragmented nor dropped on the way.
inline constexpr qsizetype kMaxDatagramBytes = 1400;
inline constexpr qsizetype kDiscoveryHeaderBytes = 28;
inline constexpr qsizetype kMaxPayloadBytes = kMaxDatagramBytes - kDiscoveryHeaderBytes;

struct PayloadField {
    QByteArray key;
    QString value;
    // 0: always sent. When the payload would be too long, the fields of the highest
    // rank are left out first, then those of the next, until it fits.
    int dropRank = 0;
    // Station names keep their blanks as the API writes them, 0x7F; elsewhere they become '_'.
    bool blanksAsDel = false;
};

// A value as it may stand in the blank-separated payload: blanks become '_' (or
// 0x7F); '=', control characters and anything outside printable ASCII are dropped,
// so no value can forge a key or end the payload early.
QByteArray payloadValue(QStringView value, bool blanksAsDel = false);

// "key=value" pairs separated by single blanks, at most `maxBytes` long: optional
// fields are left out by rank until it fits.
QByteArray encodePayload(const QList<PayloadField> &fields, qsizetype maxBytes = kMaxPayloadBytes);

// The VITA-49 extension-data packet radios announce themselves with: seven
// big-endian header words (the integer timestamp 0, as the published form has it),
// then the payload padded with zero bytes to whole words.
QByteArray encodeDiscoveryPacket(const QByteArray &payload, unsigned packetCount);

// Sets the packet count of an encoded packet in place, so a packet is encoded once
// and sent many times.
void setPacketCount(QByteArray &packet, unsigned packetCount);

} // namespace relay
