#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace relay {

// The layout of service-status.json; a reader that knows another one leaves the file alone.
inline constexpr int kStatusVersion = 2;

struct GuiClientReport {
    QString program;
    QString station;
};

struct BroadcastReport {
    QString interface;
    QString address;
};

struct RadioReport {
    QString ipAddress;
    QString serialNumber;
    QString name;
    QString state; // "announced", "not announced", "unreachable" or "disabled"
    QDateTime since;
    QString lastError;
    QDateTime nextTry; // of a radio that does not answer; invalid otherwise
    QList<BroadcastReport> broadcastTo; // where its latest round went
    qint64 packetsSent = 0;
    QDateTime lastPacket;
    QList<GuiClientReport> guiClients;
};

// The configuration the service works with, and since when.
struct ConfigurationReport {
    QDateTime takenUp;
    platform::FileStamp file;
};

struct ServiceReport {
    QDateTime started;
    int broadcastIntervalMs = 0;
    std::optional<ConfigurationReport> configuration; // none while no usable one has been read
};

// The service's view for the configurator, as a JSON document.
QByteArray statusDocument(const ServiceReport &service, const QList<RadioReport> &radios);

// Writes the view to its file, replacing it as a whole and only when it differs
// from what was written last.
class StatePublisher {
public:
    explicit StatePublisher(QString path)
        : m_path(std::move(path))
    {
    }

    // Returns whether the file was written.
    bool publish(const ServiceReport &service, const QList<RadioReport> &radios);

private:
    QString m_path;
    QByteArray m_written;
};

} // namespace relay
