#include "daemon/RadioAddress.h"

#include <QRegularExpression>

namespace agent {

std::optional<RadioEndpoint> parseRadioEndpoint(QStringView text)
{
    // No leading zeros anywhere: "010" is octal to some parsers, decimal to others.
    // Anchored to the whole text: "$" alone would also match before a final line feed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(((?:0|[1-9][0-9]{0,2})(?:\.(?:0|[1-9][0-9]{0,2})){3})(?::([1-9][0-9]{0,4}))?)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    RadioEndpoint endpoint;
    if (!endpoint.host.setAddress(match.captured(1)) || endpoint.host.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt; // an octet above 255

    // None of these can be a radio; connecting to 0.0.0.0 would even reach this machine.
    if (endpoint.host == QHostAddress(QHostAddress::AnyIPv4) || endpoint.host.isBroadcast() || endpoint.host.isMulticast())
        return std::nullopt;

    if (match.hasCaptured(2)) {
        bool ok = false;
        const uint port = match.captured(2).toUInt(&ok);
        if (!ok || port > 65535)
            return std::nullopt;
        endpoint.port = static_cast<quint16>(port);
    }
    return endpoint;
}

} // namespace agent
