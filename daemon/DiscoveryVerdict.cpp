#include "daemon/DiscoveryVerdict.h"

namespace agent {

DiscoveryVerdict discoveryVerdict(const std::optional<HeardAnnouncement> &heard, bool answers)
{
    using Case = DiscoveryVerdict::Case;
    if (!heard)
        return { Case::NotHeard,
            QStringLiteral("not heard on this computer: is the service running, or is a firewall blocking UDP port 4992?") };
    if (heard->from == heard->announcedAddress)
        return { Case::HeardFromRadio,
            QStringLiteral("heard from the radio itself: it is on this network, and the relay is not needed") };
    const QString endpoint = heard->announcedAddress + u':' + QString::number(heard->announcedPort);
    if (answers)
        return { Case::Reachable, QStringLiteral("heard from %1, reachable at %2").arg(heard->from, endpoint) };
    return { Case::NotAnswering, QStringLiteral("heard, but %1 does not answer: is the VPN connected?").arg(endpoint) };
}

QString verdictWord(DiscoveryVerdict::Case verdict)
{
    switch (verdict) {
    case DiscoveryVerdict::Case::Reachable:
        return QStringLiteral("reachable");
    case DiscoveryVerdict::Case::NotAnswering:
        return QStringLiteral("notAnswering");
    case DiscoveryVerdict::Case::NotHeard:
        return QStringLiteral("notHeard");
    case DiscoveryVerdict::Case::HeardFromRadio:
        break;
    }
    return QStringLiteral("heardFromRadio");
}

} // namespace agent
