#include "RelayService.h"

#include "Log.h"

#include <unordered_map>

namespace relay {

namespace {

const QString kAnnounced = QStringLiteral("announced");
const QString kUnreachable = QStringLiteral("unreachable");
const QString kDisabled = QStringLiteral("disabled");
// The radio answers, but its packets do not go out; lastError says why.
const QString kNotAnnounced = QStringLiteral("not announced");
// Radios are pinged this often, and must answer within the second figure.
constexpr std::chrono::milliseconds kKeepAlivePeriod { 5000 };
constexpr std::chrono::milliseconds kAnswerWithin { 2000 };
// Where nothing tells of interface changes, the list is read again this often.
constexpr std::chrono::milliseconds kInterfacesMaxAge { 10000 };
// Thousands of radios taken up at once connect, and close, this many per event-loop
// turn, so that neither the take-up nor any turn holds up the others' announcements.
constexpr size_t kSettleBatch = 200;
// A radio whose values keep changing must not keep the disk busy: the status file
// is written at most once a second. A change of state goes out at once, or within
// the second figure of the last write, so that a thousand radios failing one after
// another do not write a thousand files either.
constexpr qint64 kStatusWriteGapMs = 1000;
constexpr qint64 kStateWriteGapMs = 100;
// Packet counts alone do not make a write each round: they are brought up to date with
// every write, and at least this often.
constexpr int kCountersRefreshMs = 10000;

quintptr idOf(const void *radio)
{
    return reinterpret_cast<quintptr>(radio);
}

// Clients are to connect to the configured address, through the VPN.
QByteArray payloadOf(const RadioTracker &tracker)
{
    return encodePayload(announcementFields(tracker.live(), tracker.endpoint().host.toString(), tracker.endpoint().port));
}

quint64 endpointKey(const agent::RadioEndpoint &endpoint)
{
    return quint64(endpoint.host.toIPv4Address()) << 16 | endpoint.port;
}

} // namespace

RelayService::RelayService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_budget(m_options.connections)
    , m_targets(m_options.interfaces)
    , m_announcer([this] { return m_targets.targets(); }, m_options.discoveryPort)
    , m_watcher(m_options.configPath)
    , m_publisher(m_options.statusPath)
    , m_keepAlive(kKeepAlivePeriod, kAnswerWithin)
{
    m_publishSoon.setSingleShot(true);
    connect(&m_publishSoon, &QTimer::timeout, this, &RelayService::publish);
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &RelayService::settleBatch);
    if (!m_interfaces.isWatching())
        m_targets.setMaxAge(kInterfacesMaxAge);
    connect(&m_interfaces, &InterfaceMonitor::changed, this, [this] { m_targets.invalidate(); });

    connect(&m_watcher, &ConfigWatcher::changed, this, [this](const RelayConfig &config) {
        m_configuration = ConfigurationReport { QDateTime::currentDateTimeUtc(), m_watcher.stamp() };
        takeUp(config);
    });
    connect(&m_watcher, &ConfigWatcher::inForce, this, [this] {
        m_configuration = ConfigurationReport { QDateTime::currentDateTimeUtc(), m_watcher.stamp() };
        schedulePublish(false);
    });
    m_countersDue.setInterval(kCountersRefreshMs);
    connect(&m_countersDue, &QTimer::timeout, this, [this] { schedulePublish(false); });
    connect(&m_watcher, &ConfigWatcher::refused, this, &RelayService::refuse);
    // The announcer knows its radios by their Radio's address, and has withdrawn any that went.
    connect(&m_announcer, &Announcer::failureChanged, this, [this](quintptr id) {
        Radio &radio = *reinterpret_cast<Radio *>(id);
        showSending(radio);
        schedulePublish(true);
    });
    connect(&m_watcher, &ConfigWatcher::missing, this, &RelayService::lose);
}

RelayService::~RelayService() = default;

void RelayService::start()
{
    logLine(QStringLiteral("service started, configuration %1").arg(m_options.configPath));
    m_started = true;
    m_watcher.start();
}

void RelayService::readConfigurationAgain()
{
    if (!m_started)
        return; // still waiting for another service to let go: it is not ours to read yet
    logLine(QStringLiteral("SIGHUP: reading the configuration again"));
    m_watcher.readAgain();
}

void RelayService::refuse(const QString &reason)
{
    logLine(QStringLiteral("configuration refused (%1); %2")
                .arg(reason,
                    m_haveConfig ? QStringLiteral("keeping the last good one") : QStringLiteral("no radios until it is mended")));
}

void RelayService::lose(const QString &reason)
{
    logLine(QStringLiteral("configuration missing (%1); no radios until it is back").arg(reason));
    apply(RelayConfig {});
    m_haveConfig = false;
    m_configuration.reset();
    schedulePublish(true);
}

void RelayService::takeUp(const RelayConfig &config)
{
    if (config.writtenIntervalMs)
        logLine(QStringLiteral("\"broadcastIntervalMs\" %1 is out of range (%2 to %3 ms); broadcasting every %4 ms")
                    .arg(*config.writtenIntervalMs)
                    .arg(kShortestIntervalMs)
                    .arg(kLongestIntervalMs)
                    .arg(config.broadcastIntervalMs));
    const int enabled = apply(config);
    m_haveConfig = true;
    logLine(
        QStringLiteral("configuration taken up: %1 of %2 enabled, broadcast every %3 ms")
            .arg(enabled)
            .arg(config.radios.size() == 1 ? QStringLiteral("1 radio") : QStringLiteral("%1 radios").arg(config.radios.size()))
            .arg(config.broadcastIntervalMs));
    schedulePublish(true);
}

int RelayService::apply(const RelayConfig &config)
{
    m_announcer.setInterval(config.broadcastIntervalMs);
    m_intervalMs = config.broadcastIntervalMs;

    // An entry that did not change keeps its tracker and so its connection; found by its hash.
    std::vector<std::unique_ptr<Radio>> previous = std::move(m_radios);
    m_radios.clear();
    m_radios.reserve(size_t(config.radios.size()));
    std::unordered_multimap<size_t, size_t> previousByHash;
    previousByHash.reserve(previous.size());
    for (size_t i = 0; i < previous.size(); ++i)
        if (!previous[i]->sameAs) // a duplicate has no connection to keep
            previousByHash.emplace(previous[i]->config.entryHash, i);
    const auto takePrevious = [&](const RelayRadio &radio) -> std::unique_ptr<Radio> {
        auto [first, last] = previousByHash.equal_range(radio.entryHash);
        for (auto candidate = first; candidate != last; ++candidate) {
            std::unique_ptr<Radio> &old = previous[candidate->second];
            if (old->config.entry == radio.entry) {
                previousByHash.erase(candidate);
                return std::move(old);
            }
        }
        return nullptr;
    };

    int enabled = 0;
    std::vector<Radio *> fresh;
    std::unordered_map<quint64, const Radio *> byEndpoint; // who speaks for each address and port
    for (const RelayRadio &radio : config.radios) {
        enabled += radio.enabled ? 1 : 0;
        const bool connects = radio.enabled && radio.endpoint;
        const Radio *primary = nullptr;
        if (connects)
            if (const auto known = byEndpoint.find(endpointKey(*radio.endpoint)); known != byEndpoint.end())
                primary = known->second;
        if (primary) {
            auto duplicate = std::make_unique<Radio>();
            duplicate->config = radio;
            duplicate->sameAs = primary;
            logLine(QStringLiteral("%1: the same address and port as %2; one connection and one announcement for both")
                        .arg(describe(*duplicate), describe(*primary)));
            m_radios.push_back(std::move(duplicate));
            continue;
        }
        if (std::unique_ptr<Radio> kept = takePrevious(radio)) {
            m_radios.push_back(std::move(kept));
        } else {
            m_radios.push_back(makeRadio(radio));
            fresh.push_back(m_radios.back().get());
        }
        if (connects)
            byEndpoint.emplace(endpointKey(*radio.endpoint), m_radios.back().get());
    }
    for (std::unique_ptr<Radio> &gone : previous) {
        if (!gone)
            continue;
        if (!gone->sameAs) {
            m_announcer.withdraw(idOf(gone.get()));
            logLine(QStringLiteral("%1: no longer configured").arg(describe(*gone)));
        }
        if (gone->tracker && !gone->waitingToStart) {
            gone->tracker->disconnect(this); // whatever it still says is nobody's business
            m_retired.push_back(std::move(gone));
        }
    }
    previous.clear();

    for (Radio *radio : fresh) {
        if (!radio->tracker) {
            setState(*radio, radio->state, radio->lastError);
        } else {
            radio->since = QDateTime::currentDateTimeUtc();
            radio->waitingToStart = true;
            m_toStart.emplace_back(radio->tracker.get(), radio);
        }
    }
    if (settling())
        settleBatch(); // the first batch at once: a handful of radios need no second turn
    return enabled;
}

std::unique_ptr<RelayService::Radio> RelayService::makeRadio(const RelayRadio &config)
{
    auto radio = std::make_unique<Radio>();
    radio->config = config;
    if (!config.enabled) {
        radio->state = kDisabled;
        return radio;
    }
    radio->state = kUnreachable;
    if (!config.endpoint) {
        radio->lastError = QStringLiteral("\"%1\" is not an IPv4 address").arg(config.address);
        return radio;
    }
    if (config.endpoint->port != agent::radioPort)
        logLine(QStringLiteral("%1: port %2 is announced, but clients built on FlexRadio's library dial %3 anyway")
                    .arg(describe(*radio))
                    .arg(config.endpoint->port)
                    .arg(agent::radioPort));
    radio->tracker = std::make_unique<RadioTracker>(*config.endpoint, m_keepAlive, m_budget, m_timers);
    follow(*radio);
    return radio;
}

void RelayService::follow(Radio &radio)
{
    RadioTracker *tracker = radio.tracker.get();
    Radio *slot = &radio;
    connect(tracker, &RadioTracker::stateChanged, this, [this, slot, tracker] {
        if (tracker->state() == RadioTracker::State::Answering) {
            slot->liveName = tracker->live().name();
            slot->liveSerial = tracker->live().serialNumber();
            m_announcer.announce(idOf(slot), payloadOf(*tracker));
            showSending(*slot);
        } else {
            m_announcer.withdraw(idOf(slot));
            setState(*slot, kUnreachable, tracker->lastError());
        }
        schedulePublish(true);
    });
    // The file keeps the time of the next try true, also for a reason already reported.
    connect(tracker, &RadioTracker::retryScheduled, this, [this] { schedulePublish(false); });
    connect(tracker, &RadioTracker::liveChanged, this, [this, slot, tracker] {
        slot->liveName = tracker->live().name();
        slot->liveSerial = tracker->live().serialNumber();
        m_announcer.announce(idOf(slot), payloadOf(*tracker));
        schedulePublish(false);
    });
}

void RelayService::showSending(Radio &radio)
{
    // It answers: whatever kept it away is over, unless its packets do not go out.
    const QString failure = m_announcer.failure(idOf(&radio));
    setState(radio, failure.isEmpty() ? kAnnounced : kNotAnnounced, failure);
}

void RelayService::setState(Radio &radio, const QString &state, const QString &error)
{
    // A new radio's first outcome is logged even when it matches the state it started in,
    // and every new reason a radio is not announced.
    const bool newState = state != radio.state || !radio.settled;
    const bool withReason = state == kUnreachable || state == kNotAnnounced;
    const bool newReason = withReason && error != radio.lastError;
    radio.lastError = error;
    if (!newState && !newReason)
        return;
    radio.settled = true;
    if (newState) {
        radio.state = state;
        radio.since = QDateTime::currentDateTimeUtc();
    }
    logLine(withReason ? QStringLiteral("%1: %2: %3").arg(describe(radio), state, radio.lastError)
                       : QStringLiteral("%1: %2").arg(describe(radio), state));
}

QString RelayService::describe(const Radio &radio) const
{
    const QString name = radio.liveName.isEmpty() ? radio.config.name : radio.liveName;
    const QString serial = radio.liveSerial.isEmpty() ? radio.config.serialNumber : radio.liveSerial;
    QStringList known;
    for (const QString &part : { name, serial })
        if (!part.isEmpty())
            known << part;
    const QString address = radio.config.address.isEmpty() ? QStringLiteral("without address") : radio.config.address;
    return known.isEmpty() ? QStringLiteral("radio %1").arg(address)
                           : QStringLiteral("radio %1 (%2)").arg(address, known.join(QStringLiteral(", ")));
}

void RelayService::settleBatch()
{
    for (size_t started = 0; started < kSettleBatch && !m_toStart.empty(); m_toStart.pop_front())
        if (const auto &[tracker, radio] = m_toStart.front(); tracker) {
            radio->waitingToStart = false;
            tracker->start();
            ++started;
        }
    const size_t closing = std::min(kSettleBatch, m_retired.size());
    m_retired.erase(m_retired.end() - std::ptrdiff_t(closing), m_retired.end());
    if (settling())
        m_settle.start();
}

void RelayService::schedulePublish(bool stateChanged)
{
    // While a take-up's radios are still connecting, the many outcomes are gathered a second at a time.
    const qint64 gap = stateChanged && !settling() ? kStateWriteGapMs : kStatusWriteGapMs;
    const qint64 wait = m_sinceWrite.isValid() ? std::max<qint64>(0, gap - m_sinceWrite.elapsed()) : 0;
    if (!m_publishSoon.isActive() || m_publishSoon.remainingTime() > wait)
        m_publishSoon.start(int(wait));
}

void RelayService::publish()
{
    QList<RadioReport> reports;
    reports.reserve(qsizetype(m_radios.size()));
    bool announcing = false;
    for (const std::unique_ptr<Radio> &entry : m_radios) {
        const Radio &radio = entry->sameAs ? *entry->sameAs : *entry; // a duplicate shows what its twin does
        RadioReport report;
        report.ipAddress = entry->config.address;
        report.serialNumber = radio.liveSerial.isEmpty() ? entry->config.serialNumber : radio.liveSerial;
        report.name = radio.liveName.isEmpty() ? entry->config.name : radio.liveName;
        report.state = radio.state;
        report.since = radio.since;
        report.lastError = radio.lastError;
        if (const RadioTracker *tracker = radio.tracker.get()) {
            const bool answers = tracker->state() == RadioTracker::State::Answering;
            if (!answers)
                report.nextTry = tracker->nextTry();
            const Announcer::Sending sending = m_announcer.sending(idOf(&radio));
            for (const QHostAddress &target : sending.to)
                report.broadcastTo.append({ m_targets.interfaceOf(target), target.toString() });
            report.packetsSent = qint64(sending.packets);
            report.lastPacket = sending.last;
            if (answers)
                for (const RadioLive::GuiClient &client : tracker->live().guiClients())
                    report.guiClients.append(
                        { client.program.left(RadioLive::kMaxValueChars), client.station.left(RadioLive::kMaxValueChars) });
            announcing |= answers;
        }
        reports.append(std::move(report));
    }
    if (m_publisher.publish(ServiceReport { m_startedAt, m_intervalMs, m_configuration }, reports))
        m_sinceWrite.start();
    if (announcing && !m_countersDue.isActive())
        m_countersDue.start();
    else if (!announcing)
        m_countersDue.stop();
}

} // namespace relay
