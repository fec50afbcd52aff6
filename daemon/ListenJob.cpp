#include "daemon/ListenJob.h"

#include "daemon/Announcement.h"
#include "daemon/Attempts.h"
#include "daemon/ConfigImport.h"
#include "daemon/DiscoveryVerdict.h"
#include "daemon/JsonLines.h"
#include "daemon/RadioAddress.h"
#include "daemon/RadioDiscovery.h"
#include "daemon/relay/RelayConfig.h"
#include "platform/Files.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace agent {

namespace {

constexpr int checkConnectionsAtOnce = 64;

int refuse(const QString &message)
{
    printMessageLine(message);
    return 1;
}

struct Heard {
    HeardAnnouncement where;
    QString serial;
    int count = 0;
};

struct Listening {
    QList<Heard> heard; // distinct (sender, serial, announced address), in the order first heard
    int announcements = 0;
    int ignored = 0; // datagrams that were no announcement
    int unlisted = 0; // announcements beyond maxHeardLines distinct ones
};

// The announcement's "port", when it is a port; the radio API's otherwise.
quint16 announcedPort(const Announcement &announcement)
{
    bool ok = false;
    const uint port = announcement.value(QStringLiteral("port")).toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : radioPort;
}

void take(Listening &listening, const QByteArray &datagram, const QString &from)
{
    const std::optional<Announcement> announcement = parseAnnouncement(datagram);
    if (!announcement) {
        ++listening.ignored;
        return;
    }
    ++listening.announcements;
    Heard heard { { from, announcement->value(QStringLiteral("ip")), announcedPort(*announcement) },
        announcement->value(QStringLiteral("serial")), 1 };
    for (Heard &known : listening.heard)
        if (known.where.from == heard.where.from && known.serial == heard.serial
            && known.where.announcedAddress == heard.where.announcedAddress) {
            ++known.count;
            return;
        }
    if (listening.heard.size() >= maxHeardLines) {
        ++listening.unlisted;
        return;
    }
    listening.heard.append(heard);
    platform::JsonObject fields;
    for (const auto &[key, value] : announcement->fields)
        if (!fields.contains(key))
            fields.insert(key, value);
    printJsonLine({ { QStringLiteral("event"), QStringLiteral("heard") }, { QStringLiteral("from"), from },
        { QStringLiteral("announcement"), fields } });
}

// Binds beside any other listener that allows it, as a client program does.
int openListener(QString *error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(radioPort);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

Listening listen(int fd, std::chrono::milliseconds duration)
{
    Listening listening;
    const QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        pollfd waiting { fd, POLLIN, 0 };
        if (::poll(&waiting, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))) <= 0)
            continue; // the deadline, or a signal that did not end us
        // One byte more than an announcement may have, so a larger datagram shows as too large.
        QByteArray datagram(maxAnnouncementBytes + 1, Qt::Uninitialized);
        sockaddr_in from {};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(fd, datagram.data(), static_cast<size_t>(datagram.size()), MSG_DONTWAIT,
            reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size < 0)
            continue;
        datagram.truncate(size);
        take(listening, datagram, QHostAddress(ntohl(from.sin_addr.s_addr)).toString());
    }
    return listening;
}

// Where this radio was heard: from the radio itself if it announced itself, else the first relay heard.
std::optional<HeardAnnouncement> heardFor(const relay::RelayRadio &radio, const Listening &listening)
{
    std::optional<HeardAnnouncement> found;
    const QString host = radio.endpoint ? radio.endpoint->host.toString() : QString();
    for (const Heard &heard : listening.heard) {
        const bool same = (!radio.serialNumber.isEmpty() && heard.serial == radio.serialNumber)
            || (!host.isEmpty() && heard.where.announcedAddress == host);
        if (!same)
            continue;
        if (heard.where.from == heard.where.announcedAddress)
            return heard.where;
        if (!found)
            found = heard.where;
    }
    return found;
}

platform::JsonObject check(const relay::RelayRadio &radio, const Listening &listening)
{
    platform::JsonObject line { { QStringLiteral("event"), QStringLiteral("radio") },
        { QStringLiteral("ipAddress"), radio.address }, { QStringLiteral("serialNumber"), radio.serialNumber },
        { QStringLiteral("name"), radio.name }, { QStringLiteral("enabled"), radio.enabled } };
    const std::optional<HeardAnnouncement> heard = heardFor(radio, listening);
    bool answers = false;
    if (heard) {
        const QString endpoint = heard->announcedAddress + u':' + QString::number(heard->announcedPort);
        line.insert(QStringLiteral("heardFrom"), heard->from);
        line.insert(QStringLiteral("announced"), endpoint);
        DiscoveryTimeouts timeouts;
        timeouts.connect = timeouts.answer = std::chrono::milliseconds(2000);
        timeouts.whole = std::chrono::milliseconds(3000);
        // The greeting is the check; a radio that then declines "info" still answers.
        const DiscoveryResult result = discoverRadio(endpoint, timeouts);
        answers = result.greeted;
        line.insert(QStringLiteral("answers"), answers);
        if (!answers)
            line.insert(QStringLiteral("error"), boundedMessage(result.error));
    }
    const DiscoveryVerdict verdict = discoveryVerdict(heard, answers);
    line.insert(QStringLiteral("verdict"), verdictWord(verdict.verdict));
    line.insert(QStringLiteral("text"), verdict.text);
    return line;
}

} // namespace

int runListen(const QString &secondsText, const std::optional<QString> &configPath)
{
    bool ok = false;
    const double seconds = secondsText.toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > maxListenSeconds)
        return refuse(QStringLiteral("\"%1\" is not a time to listen for: give the seconds, more than 0 and at most %2.")
                          .arg(secondsText)
                          .arg(maxListenSeconds));

    relay::RelayConfig config;
    if (configPath) {
        const auto read = platform::readRegularFile(*configPath, document::maxBytes);
        if (const auto *refusal = std::get_if<platform::FileRefusal>(&read))
            return refuse(refusal->kind == platform::FileRefusal::Kind::Unreadable
                    ? QStringLiteral("Cannot read %1: %2").arg(*configPath, refusal->reason)
                    : QStringLiteral("Cannot read %1: it is not a configuration file.").arg(*configPath));
        auto parsed = relay::readRelayConfig(std::get<QByteArray>(read));
        if (const QString *problem = std::get_if<QString>(&parsed))
            return refuse(QStringLiteral("Cannot use %1: %2.").arg(*configPath, *problem));
        config = std::get<relay::RelayConfig>(parsed);
    }

    QString error;
    const int fd = openListener(&error);
    if (fd < 0)
        return refuse(QStringLiteral("Cannot listen on UDP port %1: %2.").arg(radioPort).arg(error));
    endAtOnceOnTerminationSignals();
    QElapsedTimer clock;
    clock.start();
    const auto duration = std::chrono::milliseconds(qRound64(seconds * 1000));
    printJsonLine({ { QStringLiteral("event"), QStringLiteral("listening") }, { QStringLiteral("port"), int(radioPort) },
        { QStringLiteral("milliseconds"), int(duration.count()) }, { QStringLiteral("radios"), int(config.radios.size()) } });
    const Listening listening = listen(fd, duration);
    ::close(fd);

    // Each check writes its own element only; nothing else is shared.
    std::vector<platform::JsonObject> results(static_cast<size_t>(config.radios.size()));
    const QList<relay::RelayRadio> &radios = config.radios;
    runAttempts(radios.size(), checkConnectionsAtOnce,
        [&](qsizetype index) { results[static_cast<size_t>(index)] = check(radios.at(index), listening); });
    for (const platform::JsonObject &line : std::as_const(results))
        printJsonLine(line);

    printJsonLine({ { QStringLiteral("event"), QStringLiteral("done") }, { QStringLiteral("heard"), int(listening.heard.size()) },
        { QStringLiteral("announcements"), listening.announcements }, { QStringLiteral("ignored"), listening.ignored },
        { QStringLiteral("unlisted"), listening.unlisted }, { QStringLiteral("radios"), int(config.radios.size()) },
        { QStringLiteral("elapsedMs"), int(clock.elapsed()) } });
    return 0;
}

} // namespace agent
