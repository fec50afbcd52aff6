#include "DiscoveryPacket.h"

#include <QtEndian>

#include <algorithm>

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

QByteArray payloadValue(QStringView value, bool blanksAsDel)
{
    QByteArray safe;
    safe.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u' ')
            safe.append(blanksAsDel ? '\x7f' : '_');
        else if (u > 0x20 && u < 0x7F && u != u'=')
            safe.append(static_cast<char>(u));
    }
    return safe;
}

QByteArray encodePayload(const QList<PayloadField> &fields, qsizetype maxBytes)
{
    QList<QByteArray> words;
    words.reserve(fields.size());
    qsizetype size = -1;
    int highestRank = 0;
    for (const PayloadField &field : fields) {
        words.append(field.key + '=' + payloadValue(field.value, field.blanksAsDel));
        size += words.last().size() + 1;
        highestRank = std::max(highestRank, field.dropRank);
    }
    // Leave out whole ranks, highest first, so the lists that belong together go together.
    int keptRank = highestRank;
    while (size > maxBytes && keptRank > 0) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i].dropRank == keptRank)
                size -= words[i].size() + 1;
        --keptRank;
    }
    QByteArray payload;
    payload.reserve(std::max<qsizetype>(size, 0));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].dropRank > keptRank)
            continue;
        if (!payload.isEmpty())
            payload.append(' ');
        payload.append(words[i]);
    }
    return payload;
}

void setPacketCount(QByteArray &packet, unsigned packetCount)
{
    // The count is the low half of the header's second byte (bits 16 to 19 of word 0).
    if (packet.size() >= 2)
        packet[1] = static_cast<char>((static_cast<unsigned char>(packet[1]) & 0xF0) | (packetCount % 16));
}

QByteArray encodeDiscoveryPacket(const QByteArray &payload, unsigned packetCount)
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
    appendWord(packet, 0); // the integer timestamp: 0 in the published form
    appendWord(packet, 0);
    appendWord(packet, 0);
    packet.append(payload);
    packet.append(paddedSize - payload.size(), '\0');
    return packet;
}

} // namespace relay
