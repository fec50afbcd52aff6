#pragma once

#include <QObject>
#include <initializer_list>

namespace platform {

// Signals told on the main thread: the handler only writes a byte to a socket the event loop
// watches, which is all a handler may safely do. Several signals before the loop reads are told once.
class SignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit SignalNotifier(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~SignalNotifier() override;

signals:
    void received();

private:
    int m_wakeUp[2] = { -1, -1 }; // [0] written by the handler, [1] read on the main thread
};

} // namespace platform
