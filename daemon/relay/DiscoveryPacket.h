#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace relay {

inline constexpr quint16 kDiscoveryPort = 4992;

struct PayloadField {
    QByteArray key;
    QString value;
};

// A value as it may stand in the blank-separated payload: blanks become '_';
// '=', control characters and anything outside printable ASCII are dropped,
// so no value can forge a key or end the payload early.
QByteArray payloadValue(QStringView value);

// "key=value" pairs separated by single blanks.
QByteArray encodePayload(const QList<PayloadField> &fields);

// The VITA-49 extension-data packet radios announce themselves with: seven
// big-endian header words, then the payload padded with zero bytes to whole words.
QByteArray encodeDiscoveryPacket(const QByteArray &payload, unsigned packetCount, quint32 timestampSeconds);

} // namespace relay
