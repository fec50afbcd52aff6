#include "RelayService.h"

#include "Log.h"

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

quintptr idOf(const void *radio)
{
    return reinterpret_cast<quintptr>(radio);
}

// Clients are to connect to the configured address, through the VPN.
QByteArray payloadOf(const RadioTracker &tracker)
{
    return encodePayload(announcementFields(tracker.live(), tracker.endpoint().host.toString(), tracker.endpoint().port));
}

} // namespace

RelayService::RelayService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_announcer(m_options.targets, m_options.discoveryPort)
    , m_watcher(m_options.configPath)
    , m_publisher(m_options.statusPath)
    , m_keepAlive(kKeepAlivePeriod, kAnswerWithin)
{
    m_publishSoon.setSingleShot(true);
    m_publishSoon.setInterval(0);
    connect(&m_publishSoon, &QTimer::timeout, this, &RelayService::publish);

    connect(&m_watcher, &ConfigWatcher::changed, this, &RelayService::takeUp);
    connect(&m_watcher, &ConfigWatcher::refused, this, &RelayService::refuse);
    // The announcer knows its radios by their Radio's address, and has withdrawn any that went.
    connect(&m_announcer, &Announcer::failureChanged, this, [this](quintptr id) {
        Radio &radio = *reinterpret_cast<Radio *>(id);
        showSending(radio);
        schedulePublish();
    });
}

RelayService::~RelayService() = default;

void RelayService::start()
{
    logLine(QStringLiteral("service started, configuration %1").arg(m_options.configPath));
    m_watcher.start();
}

void RelayService::refuse(const QString &reason)
{
    logLine(QStringLiteral("configuration refused (%1); %2")
                .arg(reason,
                    m_haveConfig ? QStringLiteral("keeping the last good one") : QStringLiteral("no radios until it is mended")));
}

void RelayService::takeUp(const RelayConfig &config)
{
    m_announcer.setInterval(config.broadcastIntervalMs);

    // An entry that did not change keeps its tracker and so its connection.
    std::vector<std::unique_ptr<Radio>> previous = std::move(m_radios);
    m_radios.clear();
    int enabled = 0;
    std::vector<Radio *> fresh;
    for (const RelayRadio &radio : config.radios) {
        enabled += radio.enabled ? 1 : 0;
        const auto same = std::find_if(previous.begin(), previous.end(),
            [&](const std::unique_ptr<Radio> &old) { return old && old->config.entry == radio.entry; });
        if (same != previous.end()) {
            m_radios.push_back(std::move(*same));
        } else {
            m_radios.push_back(makeRadio(radio));
            fresh.push_back(m_radios.back().get());
        }
    }
    for (const std::unique_ptr<Radio> &gone : previous)
        if (gone) {
            m_announcer.withdraw(idOf(gone.get()));
            logLine(QStringLiteral("%1: no longer configured").arg(describe(*gone)));
        }
    previous.clear();

    m_haveConfig = true;
    logLine(
        QStringLiteral("configuration taken up: %1 of %2 enabled, broadcast every %3 ms")
            .arg(enabled)
            .arg(config.radios.size() == 1 ? QStringLiteral("1 radio") : QStringLiteral("%1 radios").arg(config.radios.size()))
            .arg(config.broadcastIntervalMs));
    for (Radio *radio : fresh) {
        if (!radio->tracker) {
            setState(*radio, radio->state);
        } else {
            radio->since = QDateTime::currentDateTimeUtc();
            radio->tracker->start();
        }
    }
    schedulePublish();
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
    if (config.endpoint->port != agent::radioApiPort)
        logLine(QStringLiteral("%1: port %2 is announced, but clients built on FlexRadio's library dial %3 anyway")
                    .arg(describe(*radio))
                    .arg(config.endpoint->port)
                    .arg(agent::radioApiPort));
    radio->tracker = std::make_unique<RadioTracker>(*config.endpoint, m_keepAlive);
    follow(*radio);
    return radio;
}

void RelayService::follow(Radio &radio)
{
    RadioTracker *tracker = radio.tracker.get();
    Radio *slot = &radio;
    connect(tracker, &RadioTracker::stateChanged, this, [this, slot, tracker] {
        slot->lastError = tracker->lastError();
        if (tracker->state() == RadioTracker::State::Answering) {
            slot->liveName = tracker->live().name();
            slot->liveSerial = tracker->live().serialNumber();
            m_announcer.announce(idOf(slot), payloadOf(*tracker));
            showSending(*slot);
        } else {
            m_announcer.withdraw(idOf(slot));
            setState(*slot, kUnreachable);
        }
        schedulePublish();
    });
    connect(tracker, &RadioTracker::liveChanged, this, [this, slot, tracker] {
        slot->liveName = tracker->live().name();
        slot->liveSerial = tracker->live().serialNumber();
        m_announcer.announce(idOf(slot), payloadOf(*tracker));
        schedulePublish();
    });
}

void RelayService::showSending(Radio &radio)
{
    const QString failure = m_announcer.failure(idOf(&radio));
    const bool newReason = failure != radio.lastError;
    if (failure.isEmpty() && radio.state == kNotAnnounced)
        radio.lastError.clear(); // the error was the sending's, and it is mended
    else if (!failure.isEmpty())
        radio.lastError = failure;
    const QString state = failure.isEmpty() ? kAnnounced : kNotAnnounced;
    if (state == radio.state && radio.settled && state == kNotAnnounced && newReason)
        logLine(QStringLiteral("%1: %2: %3").arg(describe(radio), state, radio.lastError));
    setState(radio, state);
}

void RelayService::setState(Radio &radio, const QString &state)
{
    // A new radio's first outcome is logged even when it matches the state it started in.
    if (state == radio.state && radio.settled)
        return;
    radio.settled = true;
    radio.state = state;
    radio.since = QDateTime::currentDateTimeUtc();
    logLine(state == kUnreachable || state == kNotAnnounced
            ? QStringLiteral("%1: %2: %3").arg(describe(radio), state, radio.lastError)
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

void RelayService::schedulePublish()
{
    if (!m_publishSoon.isActive())
        m_publishSoon.start();
}

void RelayService::publish()
{
    QList<RadioReport> reports;
    for (const std::unique_ptr<Radio> &radio : m_radios) {
        reports.append(RadioReport {
            radio->config.address,
            radio->liveSerial.isEmpty() ? radio->config.serialNumber : radio->liveSerial,
            radio->liveName.isEmpty() ? radio->config.name : radio->liveName,
            radio->state,
            radio->since,
            radio->lastError,
        });
    }
    m_publisher.publish(reports);
}

} // namespace relay
