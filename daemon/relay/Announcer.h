#pragma once

#include "BroadcastTargets.h"
#include "DiscoveryPacket.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <map>

namespace relay {

// Sends every announced radio's discovery packet once per interval to each
// broadcast target, from one socket on an ephemeral port: port 4992 stays free
// for client programs on this machine.
class Announcer : public QObject {
    Q_OBJECT
public:
    using Targets = std::function<QList<QHostAddress>()>;

    // `targets` is asked afresh on every round, so interfaces that come and go are followed.
    explicit Announcer(Targets targets, quint16 destinationPort = agent::radioPort, QObject *parent = nullptr);

    void setInterval(int ms);
    // A radio new to the announcer is sent at once (see failure() for how that went);
    // a changed payload goes out with the next round.
    void announce(quintptr radio, const QByteArray &payload);
    void withdraw(quintptr radio);

    // Why the radio's packets did not go out in its latest round, or empty while they do.
    QString failure(quintptr radio) const;

    // What went out for a radio since it was announced: datagrams, the time of the
    // last one, and the targets its latest round reached.
    struct Sending {
        quint64 packets = 0;
        QDateTime last;
        QList<QHostAddress> to;
    };
    Sending sending(quintptr radio) const;

signals:
    // A radio's failure() changed in a round.
    void failureChanged(quintptr radio);

private:
    struct Radio {
        QByteArray payload;
        QByteArray packet; // encoded once per payload; only the count changes between sends
        unsigned packetCount = 0;
        QString failure;
        Sending sent;
    };

    void round();
    // Returns whether the radio's failure changed.
    bool send(Radio &radio, const QList<QHostAddress> &targets);

    Targets m_targets;
    quint16 m_port;
    QUdpSocket m_socket;
    QTimer m_timer;
    std::map<quintptr, Radio> m_radios;
    QHash<QHostAddress, QString> m_targetErrors; // logged once each, until that target works again
};

} // namespace relay
