#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest time the main thread went without turning its event loop while this lives: a
// timer that should fire every 5 ms measures the gaps between its firings.
class MainThreadStalls {
public:
    MainThreadStalls()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start(5);
    }

    qint64 longestMs() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
