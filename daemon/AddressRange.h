#pragma once

#include <QString>
#include <QStringView>

#include <variant>

// Qt Core only, so the configurator can check a range with the very rules the
// scan job applies before it sends anything.
namespace agent {

inline constexpr quint32 maxScanAddresses = 1024;

// Inclusive, in host byte order.
struct AddressRange {
    quint32 first = 0;
    quint32 last = 0;
    bool isPrivate = false; // wholly inside one network that is never routed on the Internet

    quint32 count() const { return last - first + 1; }
};

struct RangeProblem {
    enum class Kind { Empty, NotARange, IPv6, Backwards, TooLarge, Public };
    Kind kind;
    QString message; // one line, for a person
};

enum class PublicRanges { Refuse, Allow };

// "10.8.0.0/24" (the network and broadcast addresses left out up to a /30,
// host bits ignored) or "10.8.0.1–10.8.0.254" (en dash or hyphen, blanks
// allowed around it). A public range is a problem of its own kind unless
// allowed, so a caller can ask for confirmation and try again.
std::variant<AddressRange, RangeProblem> parseScanRange(QStringView text, PublicRanges publicRanges = PublicRanges::Refuse);

QString ipv4Text(quint32 address);

} // namespace agent
