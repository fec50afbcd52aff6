#pragma once

#include "ApiConversation.h"
#include "Backoff.h"
#include "DescriptorBudget.h"
#include "KeepAliveClock.h"
#include "TimerQueue.h"
#include "daemon/RadioAddress.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace relay {

// Keeps one API connection to one radio: connects, learns who it is, follows its
// status, checks it still answers, and reconnects with a growing back-off.
class RadioTracker : public QObject {
    Q_OBJECT
public:
    enum class State { Connecting, Answering, Unreachable };

    // A connection takes one of `budget`'s slots while it is open; retries and deadlines run on `timers`.
    RadioTracker(agent::RadioEndpoint endpoint, const KeepAliveClock &keepAlive, DescriptorBudget &budget, TimerQueue &timers,
        QObject *parent = nullptr);
    ~RadioTracker() override;

    void start();

    State state() const { return m_state; }
    const QString &lastError() const { return m_lastError; }
    // When the next connection attempt starts; invalid while the radio answers.
    const QDateTime &nextTry() const { return m_nextTry; }
    // Valid while the radio answers.
    const RadioLive &live() const { return m_conversation.live(); }
    const agent::RadioEndpoint &endpoint() const { return m_endpoint; }

signals:
    void stateChanged();
    void liveChanged(); // while answering: an announced value changed
    void retryScheduled(); // after every failed attempt, whether or not its reason was new

private:
    void connectNow();
    void readLines();
    void ping();
    void checkAnswered();
    void fail(const QString &reason);
    void setState(State state);

    agent::RadioEndpoint m_endpoint;
    DescriptorBudget &m_budget;
    std::unique_ptr<QTcpSocket> m_socket;
    ApiConversation m_conversation;
    Backoff m_backoff;
    QueuedTimer m_retry;
    QueuedTimer m_deadline;
    QTimer m_readMore;
    bool m_heardSincePing = true;
    State m_state = State::Connecting;
    QString m_lastError;
    QDateTime m_nextTry;
};

} // namespace relay
