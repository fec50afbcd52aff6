#pragma once

#include <QObject>

namespace relay {

// SIGHUP as daemons take it: a request to read the configuration again, told on
// the main thread. Without it SIGHUP would end the process.
class HangUpSignal : public QObject {
    Q_OBJECT
public:
    explicit HangUpSignal(QObject *parent = nullptr);

signals:
    void received();
};

} // namespace relay
