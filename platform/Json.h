#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QJsonValue>
#include <optional>
#include <variant>

namespace platform {

// Parses an object or an array at the top level; anything else is a parse error.
std::variant<QJsonValue, Error> parseJson(const QByteArray &utf8);

// The one document writer: pretty-printed, the keys of every object sorted,
// integers kept as integers. Nothing for a value that is not an object or array.
std::optional<QByteArray> writeJson(const QJsonValue &value);

} // namespace platform
