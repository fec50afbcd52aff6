#include "updates/Updater.h"

#include "updates/UpdateSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTimer>

namespace updates {

namespace {

const QString automaticKey = QStringLiteral("AutomaticallyChecksForUpdates");

} // namespace

Updater::Updater(UpdaterSetup setup, UpdaterDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_delegate(delegate)
    , m_network(new QNetworkAccessManager(this))
    , m_schedule(new QTimer(this))
{
    m_automatic = QSettings(m_setup.settingsFile, QSettings::NativeFormat).value(automaticKey, true).toBool();
    m_schedule->setInterval(checkInterval);
    connect(m_schedule, &QTimer::timeout, this, &Updater::checkForUpdatesInBackground);
    // A download or a held install ends with the application, and removes what it left.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { delete m_session; });
}

Updater::~Updater()
{
    delete m_session; // while the setup it reads is still here
}

void Updater::start()
{
    if (m_started)
        return;
    m_started = true;
    removeEarlierUnpackings();
    schedule();
    if (m_automatic)
        checkForUpdatesInBackground();
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    if (on == m_automatic)
        return;
    m_automatic = on;
    QSettings settings(m_setup.settingsFile, QSettings::NativeFormat);
    settings.setValue(automaticKey, on);
    settings.sync();
    schedule();
    emit automaticallyChecksForUpdatesChanged();
}

void Updater::removeEarlierUnpackings() const
{
    // An update unpacked by a run that ended before installing it (a crash, a power cut).
    const QFileInfo bundle(m_setup.bundle);
    QDir parent = bundle.absoluteDir();
    const QString pattern = UpdateSession::unpackingPrefix(bundle.fileName()) + QLatin1Char('*');
    for (const QString &name : parent.entryList({ pattern }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(parent.filePath(name)).removeRecursively();
}

void Updater::schedule()
{
    if (m_started && m_automatic)
        m_schedule->start();
    else
        m_schedule->stop();
}

bool Updater::canCheckForUpdates() const
{
    return !m_session;
}

void Updater::checkForUpdates()
{
    begin(CheckKind::User);
}

void Updater::checkForUpdatesInBackground()
{
    begin(CheckKind::Automatic);
}

void Updater::begin(CheckKind kind)
{
    if (m_session)
        return; // one check at a time; a request meeting one under way is dropped
    m_session = new UpdateSession(m_setup, m_network, *this, m_delegate, kind, this);
    connect(m_session, &UpdateSession::ended, this, &Updater::sessionEnded);
    emit canCheckForUpdatesChanged();
    m_session->begin();
}

void Updater::sessionEnded()
{
    if (m_session)
        m_session->deleteLater();
    m_session = nullptr;
    emit canCheckForUpdatesChanged();
    emit checkEnded();
}

} // namespace updates
