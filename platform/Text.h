#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Equality under Unicode canonical equivalence, nothing more: no trimming, no case folding.
bool sameText(const QString &a, const QString &b);

// Strict UTF-8: nothing when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8Strict(const QByteArray &bytes);

// Lenient UTF-8: invalid sequences become U+FFFD.
QString decodeUtf8(const QByteArray &bytes);

} // namespace platform
