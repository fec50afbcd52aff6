#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace relay {

struct RadioReport {
    QString ipAddress;
    QString serialNumber;
    QString name;
    QString state; // "announced", "unreachable" or "disabled"
    QDateTime since;
    QString lastError;
};

// The service's view for the configurator, as a JSON document.
QByteArray statusDocument(const QList<RadioReport> &radios);

// Writes the view to its file, replacing it as a whole and only when it differs
// from what was written last.
class StatePublisher {
public:
    explicit StatePublisher(QString path)
        : m_path(std::move(path))
    {
    }

    // Returns whether the file was written.
    bool publish(const QList<RadioReport> &radios);

private:
    QString m_path;
    QByteArray m_written;
};

} // namespace relay
