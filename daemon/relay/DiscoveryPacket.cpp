#include "DiscoveryPacket.h"

#include <QtEndian>

namespace relay {

namespace {

constexpr quint32 kExtensionDataWithStreamId = 0x30000000;
constexpr quint32 kClassIdPresent = 0x08000000;
constexpr quint32 kIntegerTimestampOther = 0x00C00000;
constexpr quint32 kFractionalTimestampSampleCount = 0x00100000;
constexpr quint32 kStreamId = 0x00000800;
constexpr quint32 kOui = 0x001C2D;
constexpr quint32 kInformationClass = 0x534C;
constexpr quint32 kPacketClass = 0xFFFF;
constexpr int kHeaderWords = 7;

void appendWord(QByteArray &packet, quint32 word)
{
    char bytes[4];
    qToBigEndian(word, bytes);
    packet.append(bytes, 4);
}

} // namespace

QByteArray payloadValue(QStringView value)
{
    QByteArray safe;
    safe.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u' ')
            safe.append('_');
        else if (u > 0x20 && u < 0x7F && u != u'=')
            safe.append(static_cast<char>(u));
    }
    return safe;
}

QByteArray encodePayload(const QList<PayloadField> &fields)
{
    QByteArray payload;
    for (const PayloadField &field : fields) {
        if (!payload.isEmpty())
            payload.append(' ');
        payload.append(field.key).append('=').append(payloadValue(field.value));
    }
    return payload;
}

QByteArray encodeDiscoveryPacket(const QByteArray &payload, unsigned packetCount, quint32 timestampSeconds)
{
    const qsizetype paddedSize = (payload.size() + 3) / 4 * 4;
    const auto words = static_cast<quint32>(kHeaderWords + paddedSize / 4);
    QByteArray packet;
    packet.reserve(kHeaderWords * 4 + paddedSize);
    appendWord(packet,
        kExtensionDataWithStreamId | kClassIdPresent | kIntegerTimestampOther | kFractionalTimestampSampleCount
            | (packetCount % 16) << 16 | (words & 0xFFFF));
    appendWord(packet, kStreamId);
    appendWord(packet, kOui);
    appendWord(packet, kInformationClass << 16 | kPacketClass);
    appendWord(packet, timestampSeconds);
    appendWord(packet, 0);
    appendWord(packet, 0);
    packet.append(payload);
    packet.append(paddedSize - payload.size(), '\0');
    return packet;
}

} // namespace relay
