#pragma once

#include <QByteArray>
#include <QtEndian>

namespace announcementpacket {

// A discovery packet as a radio sends it, made here rather than by the relay's own
// encoder, so the listen job is read against the published form: extension data
// with stream id 0x800 and class id (OUI 0x001C2D, class 0x534C/0xFFFF), zero
// timestamps, the payload padded with zero bytes to whole words.
inline QByteArray datagram(const QByteArray &payload)
{
    const auto words = static_cast<quint32>(7 + (payload.size() + 3) / 4);
    const quint32 header[7] = { 0x38D00000u | words, 0x00000800u, 0x001C2Du, 0x534CFFFFu, 0, 0, 0 };
    QByteArray packet;
    for (const quint32 word : header) {
        char bytes[4];
        qToBigEndian(word, bytes);
        packet.append(bytes, 4);
    }
    packet.append(payload);
    packet.append(static_cast<qsizetype>(words) * 4 - packet.size(), '\0');
    return packet;
}

} // namespace announcementpacket
