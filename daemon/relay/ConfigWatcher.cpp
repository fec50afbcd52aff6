#include "ConfigWatcher.h"

#include "daemon/ConfigImport.h"
#include "platform/Files.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace relay {

namespace {
// Several events come for one replacement; one read after they settle is enough.
constexpr qint64 kSettleMs = 50;
// A stream of events never holds a change back longer than this.
constexpr qint64 kLatestMs = 500;
constexpr int kMissingFolderPollMs = 2000;

// The folder, or while it is missing the nearest existing folder above it.
QString nearestExistingFolder(const QString &folder)
{
    QString at = folder;
    while (!QFileInfo(at).isDir()) {
        const QString parent = QFileInfo(at).absolutePath();
        if (parent == at)
            break;
        at = parent;
    }
    return at;
}

} // namespace

ConfigWatcher::ConfigWatcher(QString configPath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(configPath))
{
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &ConfigWatcher::check);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ConfigWatcher::noteEvent);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ConfigWatcher::noteEvent);
    m_poll.setInterval(kMissingFolderPollMs);
    connect(&m_poll, &QTimer::timeout, this, &ConfigWatcher::check);
}

void ConfigWatcher::start()
{
    platform::makeFolders(QFileInfo(m_path).absolutePath()); // 0700, as the import job makes it
    check();
}

void ConfigWatcher::readAgain()
{
    m_lastDigest.reset();
    m_readProblem.clear();
    check();
}

void ConfigWatcher::noteEvent()
{
    if (!m_settle.isActive()) {
        m_sinceFirstEvent.start();
        m_settle.start(kSettleMs);
        return;
    }
    const qint64 left = kLatestMs - m_sinceFirstEvent.elapsed();
    if (left > 0)
        m_settle.start(std::min(kSettleMs, left));
}

void ConfigWatcher::watch()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString watched = nearestExistingFolder(folder);
    const QStringList directories = m_watcher.directories();
    for (const QString &directory : directories)
        if (directory != watched)
            m_watcher.removePath(directory);
    if (!directories.contains(watched))
        m_watcher.addPath(watched);
    if (watched == folder)
        m_poll.stop();
    else if (!m_poll.isActive())
        m_poll.start();
    // The file itself catches writes in place; a rename drops it from the watch, so it is added again.
    if (QFileInfo::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
}

void ConfigWatcher::report(const QString &problem, bool isMissing)
{
    m_lastDigest.reset();
    m_lastTakenUp = false;
    if (problem == m_readProblem)
        return;
    m_readProblem = problem;
    if (isMissing)
        emit missing(problem);
    else
        emit refused(problem);
}

void ConfigWatcher::check()
{
    watch();
    platform::FileStamp stamp;
    const auto read = platform::readRegularFile(m_path, document::maxBytes, &stamp);
    if (const auto *refusal = std::get_if<platform::FileRefusal>(&read)) {
        switch (refusal->kind) {
        case platform::FileRefusal::Kind::Unreadable:
            if (!QFileInfo::exists(m_path))
                return report(QStringLiteral("%1 does not exist").arg(m_path), true);
            return report(QStringLiteral("cannot read %1: %2").arg(m_path, refusal->reason), false);
        case platform::FileRefusal::Kind::NotARegularFile:
            return report(QStringLiteral("%1 is not a regular file").arg(m_path), false);
        case platform::FileRefusal::Kind::TooLarge:
            return report(QStringLiteral("%1 is larger than %2 MiB").arg(m_path).arg(document::maxBytes / (1024 * 1024)), false);
        }
    }
    const QByteArray &text = std::get<QByteArray>(read);
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    m_readProblem.clear();
    if (digest == m_lastDigest) {
        // Another file in the folder changed, or the same text was written again: the
        // configuration in force is now that file's, as far as anyone comparing files can tell.
        if (m_lastTakenUp && !(stamp == m_stamp)) {
            m_stamp = stamp;
            emit inForce();
        }
        return;
    }
    m_lastDigest = digest;
    auto config = readRelayConfig(text);
    m_lastTakenUp = !std::holds_alternative<QString>(config);
    if (const QString *reason = std::get_if<QString>(&config)) {
        emit refused(*reason);
        return;
    }
    m_stamp = stamp;
    emit changed(std::get<RelayConfig>(config));
}

} // namespace relay
