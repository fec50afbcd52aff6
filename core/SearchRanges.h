#pragma once

#include "platform/NetworkInterface.h"

#include <QList>
#include <QStringList>

// Where to look for radios first: the networks the computer reaches through its VPN.
namespace search {

// The ranges to offer, best first, in "a.b.c.d/n" form: the routes of the interfaces that look like a
// VPN's (point-to-point, or up without broadcast: tun, wg, ppp, utun), or their own networks where no
// route was read. A default route is the Internet, not the radios' network; a network too large to
// search is narrowed to the /24 that holds the interface's address; a range inside another is left out.
QStringList suggestedRanges(const QList<platform::NetworkInterface> &interfaces);

} // namespace search
