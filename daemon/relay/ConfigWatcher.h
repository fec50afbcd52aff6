#pragma once

#include "RelayConfig.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace relay {

// Watches the configuration's folder (a new configuration arrives by rename) and
// reports each configuration whose text differs from the last one seen. What
// cannot be used is reported as refused; the caller keeps what it had.
class ConfigWatcher : public QObject {
    Q_OBJECT
public:
    explicit ConfigWatcher(QString configPath, QObject *parent = nullptr);

    // Reads the configuration now and starts watching.
    void start();

signals:
    void changed(const relay::RelayConfig &config);
    void refused(const QString &reason);

private:
    void check();
    void watch();

    QString m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    std::optional<QByteArray> m_lastText;
    QString m_readProblem;
};

} // namespace relay
