#pragma once

#include "updates/Release.h"

#include <QByteArray>
#include <QList>
#include <QVersionNumber>
#include <optional>
#include <variant>

namespace updates {

// A version made only of dotted decimal numbers without leading zeros ("1", "1.4", "1.4.10");
// nothing otherwise.
std::optional<QVersionNumber> parseVersion(const QString &text);

// The feed's releases, or a sentence saying why the feed cannot be used.
// A feed with one unusable release is refused whole: a publishing mistake
// must show, not quietly hide a release.
std::variant<QList<Release>, QString> parseFeed(const QByteArray &json);

// The release with the highest version above the running one, if any.
std::optional<Release> newestNewerThan(const QList<Release> &releases, const QVersionNumber &running);

} // namespace updates
