#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <optional>
#include <variant>

namespace updates {

// One release as the feed lists it.
struct Release {
    QString version; // as written in the feed, e.g. "1.4.2"
    QVersionNumber number;
    QUrl url; // the archive, always HTTPS
    qint64 size = 0; // the archive's exact size in bytes
    QByteArray signature; // Ed25519 signature of the whole archive (64 bytes)
};

// A version made only of dotted decimal numbers ("1", "1.4", "1.4.10"); nothing otherwise.
std::optional<QVersionNumber> parseVersion(const QString &text);

// The feed's releases, or a sentence saying why the feed cannot be used.
// A feed with one unusable release is refused whole: a publishing mistake
// must show, not quietly hide a release.
std::variant<QList<Release>, QString> parseFeed(const QByteArray &json);

// The release with the highest version above the running one, if any.
std::optional<Release> newestNewerThan(const QList<Release> &releases, const QVersionNumber &running);

} // namespace updates
