#pragma once

#include "RelayConfig.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace relay {

// Watches the configuration's folder (a new configuration arrives by rename) and
// reports each configuration whose text differs from the last one seen. What
// cannot be used is reported as refused; the caller keeps what it had. A file
// that is not there at all is reported as missing. While the folder itself is
// gone, the nearest folder above it is watched, so a folder made again is
// followed.
class ConfigWatcher : public QObject {
    Q_OBJECT
public:
    explicit ConfigWatcher(QString configPath, QObject *parent = nullptr);

    // Reads the configuration now and starts watching.
    void start();
    // Reads the configuration now, whether or not anything said it changed.
    void readAgain();
    // The file last read: while changed() or inForce() is emitted, the one they report.
    const platform::FileStamp &stamp() const { return m_stamp; }

signals:
    void changed(const relay::RelayConfig &config);
    // The file was written again with the text already in force.
    void inForce();
    void refused(const QString &reason);
    void missing(const QString &reason);

private:
    void noteEvent();
    void check();
    void watch();
    void report(const QString &problem, bool isMissing);

    QString m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QElapsedTimer m_sinceFirstEvent;
    QTimer m_poll; // while the folder is missing, should its parent's events not come
    std::optional<QByteArray> m_lastDigest; // of the last text read; never the text itself
    bool m_lastTakenUp = false; // whether that text was a usable configuration
    platform::FileStamp m_stamp;
    QString m_readProblem;
};

} // namespace relay
