#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

class QSocketNotifier;

// One received discovery datagram, with where it came from and where it was sent.
struct Received {
    QByteArray bytes;
    QHostAddress source;
    quint16 sourcePort = 0;
    QHostAddress destination;
    qint64 atNs = 0; // monotonic, when the kernel took it in
};

// A discovery packet taken apart, as a client program reads it.
struct DecodedPacket {
    quint32 words[7] = {};
    QByteArray payload; // without the padding
    QByteArray padding;
    QStringList keys; // in order
    QHash<QString, QString> values;
};
std::optional<DecodedPacket> decodePacket(const QByteArray &datagram);

// Listens on UDP 0.0.0.0:port like a client program does: a plain socket,
// no address reuse, so it fails when anything else holds the port.
class DiscoveryListener : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryListener(QObject *parent = nullptr);
    ~DiscoveryListener() override;

    // Call inside the namespace to listen in (NetLab::inside).
    bool listen(quint16 port, QString *error);
    // After listen(): room for this many bytes of datagrams not yet read, beyond the
    // system's limit for plain programs (which needs root), so bursts are not dropped.
    bool setReceiveBuffer(int bytes, QString *error);

    const QList<Received> &received() const { return m_received; }
    // The packets whose payload names this serial.
    QList<Received> forSerial(const QString &serial) const;

signals:
    void arrived();

private:
    void readAll();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QList<Received> m_received;
};
