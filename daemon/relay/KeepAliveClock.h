#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace relay {

// One clock for every tracker: all radios are pinged at once, and their answers
// checked at once a little later, so a hundred radios cost two wake-ups per
// period rather than two hundred.
class KeepAliveClock : public QObject {
    Q_OBJECT
public:
    KeepAliveClock(std::chrono::milliseconds period, std::chrono::milliseconds answerWithin, QObject *parent = nullptr);

signals:
    void ping();
    // Every radio pinged at the last tick has had time to answer.
    void check();

private:
    QTimer m_period;
    QTimer m_answer;
};

} // namespace relay
