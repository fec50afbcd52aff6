#include "daemon/Announcement.h"

#include <QtEndian>

namespace agent {

namespace {

// Header, stream id, OUI, class codes, and the integer and two-word fractional timestamps.
constexpr qsizetype headerBytes = 28;
constexpr quint32 extensionDataWithStreamId = 0x3;
constexpr quint32 flexOui = 0x001C2D;
constexpr quint32 discoveryClass = 0x534CFFFF;

quint32 word(QByteArrayView datagram, int index)
{
    return qFromBigEndian<quint32>(datagram.constData() + 4 * index);
}

} // namespace

QString Announcement::value(const QString &key) const
{
    for (const auto &[name, value] : fields)
        if (name == key)
            return value;
    return {};
}

std::optional<Announcement> parseAnnouncement(QByteArrayView datagram)
{
    if (datagram.size() < headerBytes || datagram.size() > maxAnnouncementBytes || datagram.size() % 4 != 0)
        return std::nullopt;
    const quint32 header = word(datagram, 0);
    const qsizetype sizeInBytes = qsizetype(header & 0xFFFF) * 4;
    if (header >> 28 != extensionDataWithStreamId || (word(datagram, 2) & 0xFFFFFF) != flexOui
        || word(datagram, 3) != discoveryClass || sizeInBytes < headerBytes || sizeInBytes > datagram.size())
        return std::nullopt;

    QByteArrayView payload = datagram.sliced(headerBytes, sizeInBytes - headerBytes);
    if (const qsizetype end = payload.indexOf('\0'); end >= 0)
        payload = payload.first(end); // the padding
    Announcement announcement;
    for (const QByteArrayView pair : QByteArray::fromRawData(payload.constData(), payload.size()).split(' ')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals <= 0)
            continue; // a stray blank, or a word that is no field
        // Radios write a blank inside a value (a station's name) as 0x7F.
        const QString value = QString::fromUtf8(pair.sliced(equals + 1)).replace(QChar(0x7F), u' ');
        announcement.fields.append({ QString::fromUtf8(pair.first(equals)), value });
    }
    if (announcement.fields.isEmpty())
        return std::nullopt;
    return announcement;
}

} // namespace agent
