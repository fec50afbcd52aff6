#include "daemon/ScanJob.h"

#include "daemon/Attempts.h"
#include "daemon/JsonLines.h"
#include "daemon/RadioDiscovery.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>

namespace agent {

namespace {

QString outcomeWord(DiscoveryOutcome outcome)
{
    switch (outcome) {
    case DiscoveryOutcome::Radio:
        return QStringLiteral("radio");
    case DiscoveryOutcome::Refused:
        return QStringLiteral("refused");
    case DiscoveryOutcome::NoAnswer:
        return QStringLiteral("noAnswer");
    case DiscoveryOutcome::Unreachable:
        return QStringLiteral("unreachable");
    case DiscoveryOutcome::NotARadio:
        break;
    }
    return QStringLiteral("notARadio");
}

constexpr DiscoveryOutcome allOutcomes[] = { DiscoveryOutcome::Radio, DiscoveryOutcome::Refused, DiscoveryOutcome::NoAnswer,
    DiscoveryOutcome::Unreachable, DiscoveryOutcome::NotARadio };

} // namespace

int runScan(const QString &rangeText, PublicRanges publicRanges)
{
    const auto parsed = parseScanRange(rangeText, publicRanges);
    if (const auto *problem = std::get_if<RangeProblem>(&parsed)) {
        printMessageLine(problem->message);
        return 1;
    }
    endAtOnceOnTerminationSignals();
    const AddressRange range = std::get<AddressRange>(parsed);
    const auto total = static_cast<int>(range.count());
    const QString rangeShown = rangeText.trimmed();
    printJsonLine({ { QStringLiteral("event"), QStringLiteral("scanning") }, { QStringLiteral("range"), rangeShown },
        { QStringLiteral("first"), ipv4Text(range.first) }, { QStringLiteral("last"), ipv4Text(range.last) },
        { QStringLiteral("total"), total } });

    QElapsedTimer clock;
    clock.start();
    std::mutex lock; // keeps the counts and the order of "tried" numbers together
    int tried = 0;
    int counts[std::size(allOutcomes)] = {};
    DiscoveryTimeouts timeouts;
    timeouts.connect = timeouts.answer = std::chrono::milliseconds(scanBoundMs);
    timeouts.whole = std::chrono::milliseconds(scanBoundMs);

    runAttempts(total, scanConnectionsAtOnce, [&](qsizetype index) {
        const QString address = ipv4Text(range.first + static_cast<quint32>(index));
        const DiscoveryResult result = discoverRadio(address, timeouts);
        const std::lock_guard<std::mutex> held(lock);
        if (result.ok)
            printJsonLine({ { QStringLiteral("event"), QStringLiteral("radio") },
                { QStringLiteral("radio"), radioRecord(result.identity, address) } });
        ++counts[static_cast<int>(result.outcome)];
        platform::JsonObject progress { { QStringLiteral("event"), QStringLiteral("tried") },
            { QStringLiteral("address"), address }, { QStringLiteral("outcome"), outcomeWord(result.outcome) },
            { QStringLiteral("tried"), ++tried }, { QStringLiteral("total"), total } };
        if (result.outcome == DiscoveryOutcome::NotARadio) {
            progress.insert(QStringLiteral("greeted"), result.greeted);
            progress.insert(QStringLiteral("error"), boundedMessage(result.error));
        }
        printJsonLine(progress);
    });

    platform::JsonObject summary { { QStringLiteral("event"), QStringLiteral("done") }, { QStringLiteral("range"), rangeShown },
        { QStringLiteral("tried"), tried }, { QStringLiteral("total"), total },
        { QStringLiteral("elapsedMs"), static_cast<int>(clock.elapsed()) } };
    for (const DiscoveryOutcome outcome : allOutcomes)
        summary.insert(outcome == DiscoveryOutcome::Radio ? QStringLiteral("found") : outcomeWord(outcome),
            counts[static_cast<int>(outcome)]);
    printJsonLine(summary);
    return 0;
}

} // namespace agent
