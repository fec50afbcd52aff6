#include "daemon/RadioAddress.h"

namespace agent {

namespace {

// A decimal number of at most `maxDigits` ASCII digits at `at`, which it moves past them. No
// leading zeros: "010" is octal to some parsers, decimal to others; "0" alone is zero.
std::optional<quint32> number(QStringView text, qsizetype &at, qsizetype maxDigits)
{
    const qsizetype start = at;
    quint32 value = 0;
    while (at < text.size() && at - start < maxDigits && text[at] >= u'0' && text[at] <= u'9') {
        value = value * 10 + quint32(text[at].unicode() - u'0');
        ++at;
    }
    if (at == start || (text[start] == u'0' && at - start > 1))
        return std::nullopt;
    return value;
}

bool skip(QStringView text, qsizetype &at, char16_t separator)
{
    if (at >= text.size() || text[at] != separator)
        return false;
    ++at;
    return true;
}

} // namespace

std::optional<RadioEndpoint> parseRadioEndpoint(QStringView text)
{
    qsizetype at = 0;
    quint32 ip = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0 && !skip(text, at, u'.'))
            return std::nullopt;
        const std::optional<quint32> value = number(text, at, 3);
        if (!value || *value > 255)
            return std::nullopt;
        ip = ip << 8 | *value;
    }

    RadioEndpoint endpoint;
    endpoint.host = QHostAddress(ip);
    // None of these can be a radio; connecting to 0.0.0.0 would even reach this machine.
    if (endpoint.host == QHostAddress(QHostAddress::AnyIPv4) || endpoint.host.isBroadcast() || endpoint.host.isMulticast())
        return std::nullopt;

    if (skip(text, at, u':')) {
        const std::optional<quint32> port = number(text, at, 5);
        if (!port || *port == 0 || *port > 65535)
            return std::nullopt;
        endpoint.port = static_cast<quint16>(*port);
    }
    // The whole text: a final line feed or anything else after the address is no address.
    if (at != text.size())
        return std::nullopt;
    return endpoint;
}

} // namespace agent
