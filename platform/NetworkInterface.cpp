#include "platform/NetworkInterface.h"

#include <QtEndian>

#include <bit>
#include <optional>

namespace platform {

namespace {

constexpr uint routeUp = 0x0001; // RTF_UP
constexpr uint routeReject = 0x0200; // RTF_REJECT: an unreachable route leads nowhere

// The kernel prints each address as the 32-bit word that holds it in network order.
std::optional<quint32> hexAddress(const QByteArray &field)
{
    bool ok = false;
    const quint32 word = field.toUInt(&ok, 16);
    if (!ok || field.size() != 8)
        return std::nullopt;
    return qFromBigEndian(word);
}

} // namespace

QList<Route> parseRouteTable(const QByteArray &text)
{
    QList<Route> routes;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool ok = false;
        const uint flags = fields[3].toUInt(&ok, 16);
        const std::optional<quint32> destination = hexAddress(fields[1]);
        const std::optional<quint32> mask = hexAddress(fields[7]);
        if (!ok || !destination || !mask || (flags & routeUp) == 0 || (flags & routeReject) != 0)
            continue;
        const int length = std::popcount(*mask);
        if (*mask != (length == 0 ? 0 : ~quint32(0) << (32 - length)))
            continue; // not a prefix
        routes.append(Route { QString::fromUtf8(fields[0]), Ipv4Prefix { *destination & *mask, length } });
    }
    return routes;
}

} // namespace platform
