#pragma once

#include <QString>

#include <optional>

// Qt Core only, so the configurator can word a discovery check the same way.
namespace agent {

// One announcement of a radio heard on this computer.
struct HeardAnnouncement {
    QString from; // the sender's address
    QString announcedAddress; // the announcement's "ip"
    quint16 announcedPort = 4992;
};

struct DiscoveryVerdict {
    enum class Case { Reachable, NotAnswering, NotHeard, HeardFromRadio };
    Case verdict;
    QString text; // one plain line for a person
};

// What a check of one radio from this computer found: whether it was heard,
// and whether the announced address answered a connection with a radio's
// greeting (ignored when nothing was heard). A radio that announces itself is
// on this network, whatever the relay does.
DiscoveryVerdict discoveryVerdict(const std::optional<HeardAnnouncement> &heard, bool answers);

QString verdictWord(DiscoveryVerdict::Case verdict);

} // namespace agent
