#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <utility>

namespace relay {

// Many one-shot deadlines on one system timer. The event loop keeps its timers in
// a sorted list, so thousands of radios with a timer or two each would make every
// start and stop cost a walk over all of them; here each costs a tree insert.
class TimerQueue : public QObject {
    Q_OBJECT
public:
    using Key = std::pair<qint64, quint64>; // when (ms on the monotonic clock), then order of scheduling

    explicit TimerQueue(QObject *parent = nullptr);

    Key schedule(std::chrono::milliseconds after, std::function<void()> action);
    void cancel(const Key &key);

private:
    void fire();
    void rearm();

    QTimer m_timer;
    std::map<Key, std::function<void()>> m_due;
    quint64 m_scheduled = 0;
};

// A single-shot timer on a queue, used as a QTimer would be.
class QueuedTimer {
public:
    QueuedTimer(TimerQueue &queue, std::function<void()> action)
        : m_queue(queue)
        , m_action(std::move(action))
    {
    }
    ~QueuedTimer() { stop(); }
    QueuedTimer(const QueuedTimer &) = delete;
    QueuedTimer &operator=(const QueuedTimer &) = delete;

    void start(std::chrono::milliseconds after);
    void stop();
    bool isActive() const { return m_active; }

private:
    TimerQueue &m_queue;
    std::function<void()> m_action;
    TimerQueue::Key m_key {};
    bool m_active = false;
};

} // namespace relay
