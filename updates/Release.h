#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

namespace updates {

// One release as the feed lists it.
struct Release {
    QString version; // as written in the feed, e.g. "1.4.2"
    QVersionNumber number;
    QUrl url; // the archive, always HTTPS
    qint64 size = 0; // the archive's exact size in bytes
    QByteArray signature; // Ed25519 signature of the whole archive (64 bytes)
};

} // namespace updates
