#pragma once

#include <QHostAddress>
#include <QStringView>
#include <optional>

namespace agent {

// A radio's port: its API listens there, and its discovery packets go there.
inline constexpr quint16 radioPort = 4992;

struct RadioEndpoint {
    QHostAddress host;
    quint16 port = radioPort;
};

// Accepts only plain dotted-decimal IPv4 ("a.b.c.d", optionally ":port").
// QHostAddress alone would also take "127.1" or octal "010.0.0.1", which a
// person never means and which the relay would read differently.
std::optional<RadioEndpoint> parseRadioEndpoint(QStringView text);

} // namespace agent
