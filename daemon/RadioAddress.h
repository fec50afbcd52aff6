#pragma once

#include "core/Document.h"
#include <QHostAddress>
#include <QStringView>
#include <optional>

namespace agent {

inline constexpr quint16 radioPort = document::radioPort;

struct RadioEndpoint {
    QHostAddress host;
    quint16 port = radioPort;
};

// Accepts only plain dotted-decimal IPv4 ("a.b.c.d", optionally ":port").
// QHostAddress alone would also take "127.1" or octal "010.0.0.1", which a
// person never means and which the relay would read differently.
std::optional<RadioEndpoint> parseRadioEndpoint(QStringView text);

} // namespace agent
