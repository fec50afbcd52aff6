#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace agent {

// The largest datagram read as an announcement; radios send a few hundred bytes.
inline constexpr qsizetype maxAnnouncementBytes = 4096;

// A radio's discovery packet taken apart: its "key=value" fields in order.
struct Announcement {
    QList<std::pair<QString, QString>> fields;
    QString value(const QString &key) const; // the first field of that key
};

// Nothing for a datagram that is not a radio's discovery packet (another
// program's traffic on the port, or one larger than maxAnnouncementBytes).
std::optional<Announcement> parseAnnouncement(QByteArrayView datagram);

} // namespace agent
