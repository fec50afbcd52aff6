#include "daemon/AddressRange.h"

#include <QLocale>
#include <QRegularExpression>

#include <optional>

namespace agent {

namespace {

const QString example = QStringLiteral("like 10.8.0.0/24 or 10.8.0.1–10.8.0.254.");

// Dotted decimal without leading zeros, as parseRadioEndpoint takes it.
std::optional<quint32> parseIpv4(QStringView text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"((0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,2}))")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    quint32 address = 0;
    for (int i = 1; i <= 4; ++i) {
        const uint octet = match.capturedView(i).toUInt();
        if (octet > 255)
            return std::nullopt;
        address = address << 8 | octet;
    }
    return address;
}

struct Block {
    quint32 network;
    int prefix;
};

// RFC 1918, the shared space carrier and mesh VPNs hand out (100.64/10), and link-local.
constexpr Block privateBlocks[] = {
    { 0x0A000000, 8 },
    { 0xAC100000, 12 },
    { 0xC0A80000, 16 },
    { 0x64400000, 10 },
    { 0xA9FE0000, 16 },
};

quint32 mask(int prefix)
{
    return prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
}

bool insideOnePrivateBlock(quint32 first, quint32 last)
{
    for (const Block &block : privateBlocks)
        if ((first & mask(block.prefix)) == block.network && (last & mask(block.prefix)) == block.network)
            return true;
    return false;
}

RangeProblem problem(RangeProblem::Kind kind, QString message)
{
    return RangeProblem { kind, std::move(message) };
}

std::variant<AddressRange, RangeProblem> parseShape(QStringView text)
{
    static const QRegularExpression cidr(QRegularExpression::anchoredPattern(QStringLiteral(R"(([0-9.]+)\s*/\s*([0-9]{1,2}))")));
    static const QRegularExpression span(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(([0-9.]+)\s*[-\x{2013}\x{2014}]\s*([0-9.]+))")));
    const QString quoted = u'"' + text.toString() + u'"';
    const RangeProblem notARange
        = problem(RangeProblem::Kind::NotARange, quoted + QStringLiteral(" is not an address range. Enter one ") + example);

    if (const QRegularExpressionMatch match = cidr.match(text); match.hasMatch()) {
        const std::optional<quint32> address = parseIpv4(match.capturedView(1));
        const int prefix = match.capturedView(2).toInt();
        if (!address || prefix > 32)
            return notARange;
        AddressRange range;
        range.first = *address & mask(prefix);
        range.last = range.first | ~mask(prefix);
        if (prefix <= 30) { // the network's own and its broadcast address are no host's
            ++range.first;
            --range.last;
        }
        return range;
    }
    if (const QRegularExpressionMatch match = span.match(text); match.hasMatch()) {
        const std::optional<quint32> first = parseIpv4(match.capturedView(1));
        const std::optional<quint32> last = parseIpv4(match.capturedView(2));
        if (!first || !last)
            return notARange;
        if (*last < *first)
            return problem(RangeProblem::Kind::Backwards,
                QStringLiteral("The range %1 ends before it begins. Enter one %2").arg(quoted, example));
        return AddressRange { *first, *last, false };
    }
    return notARange;
}

} // namespace

QString ipv4Text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg(address >> 16 & 0xFF)
        .arg(address >> 8 & 0xFF)
        .arg(address & 0xFF);
}

std::variant<AddressRange, RangeProblem> parseScanRange(QStringView text, PublicRanges publicRanges)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return problem(RangeProblem::Kind::Empty, QStringLiteral("Enter an address range to search, ") + example);
    if (trimmed.count(u':') >= 2) // one colon is rather an IPv4 address with a port
        return problem(RangeProblem::Kind::IPv6,
            QStringLiteral("Only IPv4 ranges can be searched; \"%1\" is IPv6.").arg(trimmed.toString()));

    auto parsed = parseShape(trimmed);
    auto *range = std::get_if<AddressRange>(&parsed);
    if (!range)
        return parsed;
    // 64-bit: 0.0.0.0/0 holds 2^32 addresses, one more than a quint32 counts.
    const quint64 count = quint64(range->last) - range->first + 1;
    const QLocale thousands(QLocale::English, QLocale::UnitedStates); // 65,536
    if (count > maxScanAddresses)
        return problem(RangeProblem::Kind::TooLarge,
            QStringLiteral("%1 holds %2 addresses; at most %3 can be searched at once.")
                .arg(trimmed.toString(), thousands.toString(count), thousands.toString(maxScanAddresses)));
    range->isPrivate = insideOnePrivateBlock(range->first, range->last);
    if (!range->isPrivate && publicRanges == PublicRanges::Refuse)
        return problem(RangeProblem::Kind::Public,
            QStringLiteral("%1 is not a private network range; search it only if it is the radios' network.")
                .arg(trimmed.toString()));
    return parsed;
}

} // namespace agent
