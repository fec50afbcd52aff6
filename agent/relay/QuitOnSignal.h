#pragma once

#include <QObject>

class QSocketNotifier;

namespace relay {

// Ends the event loop on SIGTERM or SIGINT. The handler only writes a byte to a
// socket pair; the loop picks it up, so no Qt code runs inside the handler.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

    bool ok() const { return m_notifier != nullptr; }

signals:
    void received(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace relay
