#include "TimerQueue.h"

#include <QDeadlineTimer>

namespace relay {

namespace {

qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}

} // namespace

TimerQueue::TimerQueue(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TimerQueue::fire);
}

TimerQueue::Key TimerQueue::schedule(std::chrono::milliseconds after, std::function<void()> action)
{
    const Key key { nowMs() + after.count(), ++m_scheduled };
    const bool first = m_due.empty() || key < m_due.begin()->first;
    m_due.emplace(key, std::move(action));
    if (first)
        rearm();
    return key;
}

void TimerQueue::cancel(const Key &key)
{
    m_due.erase(key); // the timer may then wake up for nothing once; cheaper than re-arming it each time
}

void TimerQueue::fire()
{
    const qint64 now = nowMs();
    // One at a time: an action may schedule or cancel others.
    while (!m_due.empty() && m_due.begin()->first.first <= now) {
        auto due = m_due.extract(m_due.begin());
        due.mapped()();
    }
    rearm();
}

void TimerQueue::rearm()
{
    if (m_due.empty()) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(std::max<qint64>(0, m_due.begin()->first.first - nowMs())));
}

void QueuedTimer::start(std::chrono::milliseconds after)
{
    stop();
    m_active = true;
    m_key = m_queue.schedule(after, [this] {
        m_active = false;
        m_action();
    });
}

void QueuedTimer::stop()
{
    if (m_active)
        m_queue.cancel(m_key);
    m_active = false;
}

} // namespace relay
