#pragma once

#include "ApiConversation.h"
#include "Backoff.h"
#include "KeepAliveClock.h"
#include "daemon/RadioAddress.h"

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

    RadioTracker(agent::RadioEndpoint endpoint, const KeepAliveClock &keepAlive, QObject *parent = nullptr);
    ~RadioTracker() override;

    void start();

    State state() const { return m_state; }
    const QString &lastError() const { return m_lastError; }
    // Valid while the radio answers.
    const RadioLive &live() const { return m_conversation.live(); }
    const agent::RadioEndpoint &endpoint() const { return m_endpoint; }

signals:
    void stateChanged();
    void liveChanged(); // while answering: an announced value changed

private:
    void connectNow();
    void readLines();
    void ping();
    void checkAnswered();
    void fail(const QString &reason);
    void setState(State state);

    agent::RadioEndpoint m_endpoint;
    std::unique_ptr<QTcpSocket> m_socket;
    ApiConversation m_conversation;
    Backoff m_backoff;
    QTimer m_retry;
    QTimer m_deadline;
    QTimer m_readMore;
    bool m_heardSincePing = true;
    State m_state = State::Connecting;
    QString m_lastError;
};

} // namespace relay
