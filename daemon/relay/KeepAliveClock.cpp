#include "KeepAliveClock.h"

namespace relay {

KeepAliveClock::KeepAliveClock(std::chrono::milliseconds period, std::chrono::milliseconds answerWithin, QObject *parent)
    : QObject(parent)
{
    m_answer.setSingleShot(true);
    m_answer.setInterval(answerWithin);
    connect(&m_answer, &QTimer::timeout, this, &KeepAliveClock::check);
    m_period.setInterval(period);
    connect(&m_period, &QTimer::timeout, this, [this] {
        emit ping();
        m_answer.start();
    });
    m_period.start();
}

} // namespace relay
