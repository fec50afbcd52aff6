#include "updates/Updater.h"

#include "updates/UpdateAlerts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <utility>

namespace updates {

namespace {

const QString automaticKey = QStringLiteral("AutomaticallyChecksForUpdates");

} // namespace

Updater::Updater(UpdaterSetup setup, UpdaterDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_delegate(delegate)
    , m_schedule(new QTimer(this))
    , m_launchCheck(new QTimer(this))
{
    m_automatic = QSettings(m_setup.settingsFile, QSettings::NativeFormat).value(automaticKey, true).toBool();
    m_schedule->setInterval(checkInterval);
    connect(m_schedule, &QTimer::timeout, this, &Updater::checkForUpdatesInBackground);
    m_launchCheck->setSingleShot(true);
    m_launchCheck->setInterval(launchCheckDelay);
    connect(m_launchCheck, &QTimer::timeout, this, &Updater::launchCheck);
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
    schedule();
    m_launchCheck->start();
}

void Updater::launchCheck()
{
    removeEarlierUnpackings();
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

void Updater::removeEarlierUnpackings()
{
    // An update unpacked by a run that ended before installing it (a crash, a power cut): once,
    // before the first check unpacks one of its own.
    if (std::exchange(m_leftoversRemoved, true))
        return;
    const QFileInfo bundle(m_setup.bundle);
    QDir parent = bundle.absoluteDir();
    const QString pattern = unpackingPrefix(bundle.fileName()) + QLatin1Char('*');
    for (const QString &name : parent.entryList({ pattern }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(parent.filePath(name)).removeRecursively();
}

void Updater::schedule()
{
    if (m_started && m_automatic) {
        m_schedule->start();
    } else {
        m_schedule->stop();
    }
}

bool Updater::canCheckForUpdates() const
{
    return !m_session && !m_reporting;
}

void Updater::reportFailure(const QString &detail)
{
    // The check lasts until its alert is dismissed, as one that reached the network does.
    m_reporting = true;
    emit canCheckForUpdatesChanged();
    alerts::checkFailed(detail);
    m_reporting = false;
    emit canCheckForUpdatesChanged();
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
    if (!canCheckForUpdates())
        return; // one check at a time; a request meeting one under way is dropped
    // A build without a feed has nothing to check, and needs no framework to say so.
    std::optional<QString> failure;
    if (m_setup.feed.isEmpty() || m_setup.feed.scheme() != QLatin1String("https") || m_setup.publicKey.size() != 32)
        failure = QStringLiteral("This copy of TarnwickPro was built without an update address or key.");
    else
        failure = loadFramework();
    removeEarlierUnpackings();
    if (failure) {
        if (kind == CheckKind::User)
            reportFailure(*failure);
        emit checkEnded();
        return;
    }
    m_session = m_beginCheck(m_setup, *this, m_delegate, kind, this, [this] { sessionEnded(); });
    emit canCheckForUpdatesChanged();
}

std::optional<QString> Updater::loadFramework()
{
    if (m_beginCheck)
        return std::nullopt;
    auto loaded = loadUpdateFramework(m_setup.framework);
    if (const auto *error = std::get_if<QString>(&loaded))
        return QStringLiteral("The update component of TarnwickPro could not be loaded: %1.").arg(*error);
    m_beginCheck = std::get<BeginUpdateCheck>(loaded);
    return std::nullopt;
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
