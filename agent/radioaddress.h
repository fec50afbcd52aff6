#pragma once

#include <QHostAddress>
#include <QStringView>

#include <optional>

namespace tarnwick::agent {

inline constexpr quint16 kRadioApiPort = 4992;

struct RadioEndpoint {
    QHostAddress host;
    quint16 port = kRadioApiPort;
};

// Accepts only plain dotted-decimal IPv4 ("a.b.c.d", optionally ":port").
// QHostAddress alone would also take "127.1" or octal "010.0.0.1", which a
// person never means and which the relay would read differently.
std::optional<RadioEndpoint> parseRadioEndpoint(QStringView text);

} // namespace tarnwick::agent
