#include "ConfigWatcher.h"

#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>

namespace relay {

namespace {
// Several events come for one replacement; one read after they settle is enough.
constexpr int kSettleMs = 50;
} // namespace

ConfigWatcher::ConfigWatcher(QString configPath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(configPath))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ConfigWatcher::check);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
}

void ConfigWatcher::start()
{
    platform::makeFolders(QFileInfo(m_path).absolutePath()); // 0700, as the import job makes it
    watch();
    check();
}

void ConfigWatcher::watch()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    // The file itself catches writes in place; a rename drops it from the watch, so it is added again.
    if (QFileInfo::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
}

void ConfigWatcher::check()
{
    watch();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString problem = QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString());
        m_lastText.reset();
        if (problem != m_readProblem)
            emit refused(problem);
        m_readProblem = problem;
        return;
    }
    const QByteArray text = file.readAll();
    m_readProblem.clear();
    if (text == m_lastText)
        return; // another file in the folder changed, or the same text was written again
    m_lastText = text;
    auto config = readRelayConfig(text);
    if (const QString *reason = std::get_if<QString>(&config))
        emit refused(*reason);
    else
        emit changed(std::get<RelayConfig>(config));
}

} // namespace relay
