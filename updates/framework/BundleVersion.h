#pragma once

#include <QString>
#include <optional>

namespace updates {

// Whether the unpacked bundle is the release the feed announced, by its own Info.plist
// (CFBundleShortVersionString and CFBundleVersion, which the signature covers), and newer
// than the running version; why not, or nothing.
std::optional<QString> wrongBundleVersion(const QString &bundle, const QString &announced, const QString &running);

} // namespace updates
