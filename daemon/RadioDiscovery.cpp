#include "daemon/RadioDiscovery.h"

#include "core/Document.h"
#include "daemon/RadioAddress.h"
#include "platform/Json.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace agent {

namespace {

// A radio's lines are short; this much without a line feed is not a radio.
constexpr qint64 maxPendingBytes = 64 * 1024;

DiscoveryResult failure(QString message, DiscoveryOutcome outcome = DiscoveryOutcome::NotARadio)
{
    DiscoveryResult result;
    result.outcome = outcome;
    result.error = std::move(message);
    return result;
}

std::chrono::milliseconds bounded(std::chrono::milliseconds wanted, const QDeadlineTimer &whole)
{
    if (whole.isForever())
        return wanted;
    return std::min(wanted, std::chrono::milliseconds(std::max<qint64>(whole.remainingTime(), 0)));
}

QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(static_cast<double>(duration.count()) / 1000.0, 'g', 3);
}

QString notARadio(const QString &address)
{
    return QStringLiteral("The device at %1 does not speak the radio protocol. "
                          "Check the address and port.")
        .arg(address);
}

// What the peer did instead of answering in time, in its own terms.
QString noAnswer(const InfoExchange &exchange, const QString &address, std::chrono::milliseconds bound)
{
    if (const std::optional<int> other = exchange.otherReply())
        return QStringLiteral("The radio at %1 replied to another request (sequence %2) but not to the request for its "
                              "details (sequence %3) within %4 seconds.")
            .arg(address)
            .arg(*other)
            .arg(InfoExchange::infoSequence)
            .arg(seconds(bound));
    if (exchange.sawStatus())
        return QStringLiteral("The radio at %1 kept sending status messages but did not answer the request for its "
                              "details within %2 seconds.")
            .arg(address, seconds(bound));
    return QStringLiteral("%1 accepted the connection but did not answer within %2 seconds. Check that the VPN to the "
                          "radio's network is working.")
        .arg(address, seconds(bound));
}

QString describeFailure(const InfoExchange &exchange, const QString &address)
{
    switch (exchange.failure()) {
    case InfoExchange::Failure::NotARadio:
        return notARadio(address);
    case InfoExchange::Failure::CommandRejected:
        return QStringLiteral("The radio at %1 refused to report its details (status %2%3).")
            .arg(address, QString::number(exchange.rejectionCode(), 16).toUpper(),
                exchange.rejectionText().isEmpty() ? QString() : QStringLiteral(": ") + exchange.rejectionText());
    case InfoExchange::Failure::MalformedAnswer:
        return QStringLiteral("The radio at %1 sent an answer that could not be understood.").arg(address);
    case InfoExchange::Failure::NoSerialNumber:
        return QStringLiteral("The radio at %1 did not report a serial number.").arg(address);
    case InfoExchange::Failure::None:
        break;
    }
    return QStringLiteral("The radio at %1 could not be queried.").arg(address);
}

} // namespace

DiscoveryResult discoverRadio(const QString &address, const DiscoveryTimeouts &timeouts)
{
    const std::optional<RadioEndpoint> endpoint = parseRadioEndpoint(address);
    if (!endpoint)
        return failure(QStringLiteral("\"%1\" is not an IPv4 address. Enter it like 192.168.1.20, "
                                      "optionally followed by :port.")
                           .arg(address),
            DiscoveryOutcome::Unreachable);

    const QDeadlineTimer whole = timeouts.whole ? QDeadlineTimer(*timeouts.whole) : QDeadlineTimer(QDeadlineTimer::Forever);
    QTcpSocket socket;
    // A radio is reached directly. A proxy from the desktop's settings would stand
    // between us and its API, and asking for one costs a look-up per connection.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(endpoint->host, endpoint->port);
    const std::chrono::milliseconds connectBound = bounded(timeouts.connect, whole);
    if (!socket.waitForConnected(static_cast<int>(connectBound.count()))) {
        switch (socket.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            return failure(QStringLiteral("The connection to %1 was refused. Check the address and "
                                          "that the radio is switched on.")
                               .arg(address),
                DiscoveryOutcome::Refused);
        case QAbstractSocket::SocketTimeoutError:
            return failure(QStringLiteral("No answer from %1 within %2 seconds. Check that the VPN "
                                          "to the radio's network is connected and the address is right.")
                               .arg(address, seconds(connectBound)),
                DiscoveryOutcome::NoAnswer);
        default:
            return failure(QStringLiteral("Cannot connect to %1 (%2). Check that the VPN to the "
                                          "radio's network is connected.")
                               .arg(address, socket.errorString()),
                DiscoveryOutcome::Unreachable);
        }
    }

    // Whatever the peer sends, the job ends by the deadline and holds at most
    // this much of the reply: a full buffer without a line feed is not a radio.
    socket.setReadBufferSize(maxPendingBytes);
    const std::chrono::milliseconds answerBound = bounded(timeouts.answer, whole);
    const QDeadlineTimer deadline(answerBound);
    InfoExchange exchange;
    bool greeted = false;
    // Every way out of the conversation says whether the peer greeted like a radio.
    const auto failed = [&greeted](QString message) {
        DiscoveryResult result = failure(std::move(message));
        result.greeted = greeted;
        return result;
    };
    while (!exchange.finished()) {
        // Checked before every line too: a peer that never stops talking still runs out of time.
        if (deadline.hasExpired())
            return failed(noAnswer(exchange, address, answerBound));
        if (socket.canReadLine()) {
            QByteArray line = socket.readLine();
            line.chop(1);
            const QByteArray reply = exchange.feed(line);
            greeted = greeted || exchange.status() == InfoExchange::Status::AwaitingAnswer;
            if (!reply.isEmpty()) {
                socket.write(reply);
                socket.flush();
            }
            continue;
        }
        char first = 0;
        if (socket.bytesAvailable() >= maxPendingBytes || (socket.peek(&first, 1) == 1 && !exchange.acceptsLineStart(first)))
            return failed(notARadio(address));
        if (socket.state() != QAbstractSocket::ConnectedState
            || !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
            if (socket.canReadLine())
                continue; // the last lines came in together with the close
            if (deadline.hasExpired() || socket.error() == QAbstractSocket::SocketTimeoutError)
                return failed(noAnswer(exchange, address, answerBound));
            if (socket.error() == QAbstractSocket::RemoteHostClosedError || socket.state() != QAbstractSocket::ConnectedState)
                return failed(QStringLiteral("The radio at %1 closed the connection before "
                                             "reporting its details.")
                                  .arg(address));
            return failed(QStringLiteral("The connection to %1 failed: %2.").arg(address, socket.errorString()));
        }
    }

    if (exchange.status() != InfoExchange::Status::Done)
        return failed(describeFailure(exchange, address));
    DiscoveryResult result;
    result.ok = true;
    result.outcome = DiscoveryOutcome::Radio;
    result.greeted = true;
    result.identity = exchange.identity();
    return result;
}

platform::JsonObject radioRecord(const RadioIdentity &identity, const QString &address)
{
    return platform::JsonObject {
        { document::key::name, identity.name },
        { document::key::model, identity.model },
        { document::key::serialNumber, identity.serialNumber },
        { document::key::callsign, identity.callsign },
        { document::key::version, identity.version },
        { document::key::ipAddress, address },
        { document::key::enabled, true },
    };
}

} // namespace agent
