#include "RadioTracker.h"

#include <QTcpSocket>

namespace relay {

namespace {

using namespace std::chrono_literals;
// From starting to connect until the radio has said who it is.
constexpr auto kAnswerDeadline = 5s;
// A radio's lines are short; this much without a line feed is not a radio.
constexpr qint64 kMaxPendingBytes = 64 * 1024;
// Read ahead of the lines taken in, so a flooding radio is held back by TCP itself.
constexpr qint64 kReadBufferBytes = 256 * 1024;
// Lines taken in per event-loop turn: a radio that sends without pause still leaves
// every other radio, timer and signal its turn.
constexpr int kLinesPerTurn = 256;

} // namespace

RadioTracker::RadioTracker(
    agent::RadioEndpoint endpoint, const KeepAliveClock &keepAlive, DescriptorBudget &budget, TimerQueue &timers, QObject *parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
    , m_budget(budget)
    , m_retry(timers, [this] { connectNow(); })
    , m_deadline(timers, [this] {
        fail(m_socket && m_socket->state() == QAbstractSocket::ConnectedState ? QStringLiteral("the radio did not answer")
                                                                              : QStringLiteral("no connection within 5 seconds"));
    })
{
    m_readMore.setSingleShot(true);
    m_readMore.setInterval(0);
    connect(&m_readMore, &QTimer::timeout, this, &RadioTracker::readLines);
    connect(&keepAlive, &KeepAliveClock::ping, this, &RadioTracker::ping);
    connect(&keepAlive, &KeepAliveClock::check, this, &RadioTracker::checkAnswered);
}

RadioTracker::~RadioTracker()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort(); // nothing to wait for when the relay stops
        m_budget.giveBack();
    }
}

void RadioTracker::start()
{
    connectNow();
}

void RadioTracker::connectNow()
{
    m_conversation = ApiConversation();
    if (!m_budget.take())
        return fail(m_budget.shortage());
    m_socket = std::make_unique<QTcpSocket>();
    QTcpSocket *socket = m_socket.get();
    socket->setReadBufferSize(kReadBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &RadioTracker::readLines);
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (socket->error() == QAbstractSocket::RemoteHostClosedError)
            fail(QStringLiteral("the radio closed the connection"));
        else if (socket->error() == QAbstractSocket::SocketResourceError)
            fail(m_budget.shortage());
        else
            fail(socket->errorString());
    });
    m_deadline.start(kAnswerDeadline);
    socket->connectToHost(m_endpoint.host, m_endpoint.port);
}

void RadioTracker::readLines()
{
    m_heardSincePing = true;
    bool changed = false;
    for (int lines = 0; m_socket && m_socket->canReadLine(); ++lines) {
        if (lines == kLinesPerTurn) {
            m_readMore.start();
            break;
        }
        QByteArray line = m_socket->readLine();
        line.chop(1);
        const QByteArray reply = m_conversation.feed(line);
        if (!reply.isEmpty())
            m_socket->write(reply);
        if (const auto &failure = m_conversation.failure())
            return fail(*failure);
        changed |= m_conversation.takeChanged();
        if (m_state != State::Answering && m_conversation.ready()) {
            m_deadline.stop();
            m_backoff.reset();
            m_nextTry = {};
            changed = false; // taken in whole with the new state
            setState(State::Answering);
        }
    }
    // Once per turn at most, however many lines changed the radio's view.
    if (changed && m_state == State::Answering)
        emit liveChanged();
    if (m_socket && !m_socket->canReadLine() && m_socket->bytesAvailable() > kMaxPendingBytes)
        fail(QStringLiteral("the device does not speak the radio protocol"));
}

void RadioTracker::ping()
{
    if (m_state != State::Answering)
        return;
    m_heardSincePing = false;
    m_socket->write(m_conversation.ping());
    m_socket->flush(); // now, rather than from a posted event per radio
}

void RadioTracker::checkAnswered()
{
    // Not even a status line since the ping: the radio, or the way to it, has gone quiet.
    if (m_state == State::Answering && !m_heardSincePing)
        fail(QStringLiteral("the radio stopped answering"));
}

void RadioTracker::fail(const QString &reason)
{
    m_deadline.stop();
    m_readMore.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Not deleted here: this may run inside one of the socket's own signals. Parented, so
        // a stop that comes before the deferred delete still frees it.
        QTcpSocket *socket = m_socket.release();
        socket->setParent(this);
        socket->deleteLater();
        m_budget.giveBack(); // abort() closed its descriptor
    }
    const bool newError = reason != m_lastError;
    m_lastError = reason;
    const std::chrono::milliseconds wait = m_backoff.next();
    m_retry.start(wait);
    m_nextTry = QDateTime::currentDateTimeUtc().addMSecs(wait.count());
    if (m_state != State::Unreachable)
        setState(State::Unreachable);
    else if (newError)
        emit stateChanged();
    emit retryScheduled();
}

void RadioTracker::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

} // namespace relay
