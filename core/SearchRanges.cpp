#include "core/SearchRanges.h"

#include <optional>

namespace search {

namespace {

using platform::Ipv4Prefix;
using platform::NetworkInterface;

// Anything wider routes the Internet through the VPN (0/0, or the 0/1 and 128/1 pair).
constexpr int narrowestDefault = 1;
// The widest prefix a search takes whole: a /22 holds 1,022 hosts.
constexpr int widestSearched = 22;
constexpr int narrowed = 24;

quint32 mask(int length)
{
    return length <= 0 ? 0 : ~quint32(0) << (32 - length);
}

Ipv4Prefix normalised(Ipv4Prefix prefix)
{
    prefix.network &= mask(prefix.length);
    return prefix;
}

bool contains(const Ipv4Prefix &outer, const Ipv4Prefix &inner)
{
    return outer.length <= inner.length && (inner.network & mask(outer.length)) == outer.network;
}

bool looksLikeVpn(const NetworkInterface &interface)
{
    return interface.up && !interface.loopback && (interface.pointToPoint || !interface.broadcast);
}

QString text(const Ipv4Prefix &prefix)
{
    const quint32 a = prefix.network;
    return QStringLiteral("%1.%2.%3.%4/%5").arg(a >> 24).arg(a >> 16 & 0xFF).arg(a >> 8 & 0xFF).arg(a & 0xFF).arg(prefix.length);
}

// A network too large to search whole becomes the /24 of the interface's own address in it.
std::optional<Ipv4Prefix> searchable(const Ipv4Prefix &route, const NetworkInterface &interface)
{
    if (route.length >= widestSearched)
        return route;
    for (const Ipv4Prefix &own : interface.addresses)
        if (contains(route, Ipv4Prefix { own.network, 32 }))
            return normalised(Ipv4Prefix { own.network, narrowed });
    return std::nullopt;
}

} // namespace

QStringList suggestedRanges(const QList<platform::NetworkInterface> &interfaces)
{
    QList<Ipv4Prefix> chosen;
    for (const NetworkInterface &interface : interfaces) {
        if (!looksLikeVpn(interface))
            continue;
        QList<Ipv4Prefix> candidates = interface.routes;
        if (candidates.isEmpty()) // no route table read (macOS): the interface's own networks
            for (const Ipv4Prefix &own : interface.addresses)
                if (own.length < 32)
                    candidates.append(own);
        for (const Ipv4Prefix &candidate : std::as_const(candidates)) {
            if (candidate.length <= narrowestDefault || candidate.length > 32)
                continue;
            const std::optional<Ipv4Prefix> range = searchable(normalised(candidate), interface);
            if (range)
                chosen.append(*range);
        }
    }
    QStringList ranges;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        bool inside = false;
        for (qsizetype j = 0; j < chosen.size() && !inside; ++j) {
            const bool same = chosen[j].network == chosen[i].network && chosen[j].length == chosen[i].length;
            inside = same ? j < i : contains(chosen[j], chosen[i]); // the first of equals stays
        }
        if (!inside)
            ranges.append(text(chosen[i]));
    }
    return ranges;
}

} // namespace search
