#include "updates/framework/UpdateSession.h"

#include "platform/Background.h"
#include "updates/UpdateAlerts.h"
#include "updates/UpdateFramework.h"
#include "updates/framework/Archive.h"
#include "updates/framework/BundleVersion.h"
#include "updates/framework/Feed.h"
#include "updates/framework/Install.h"
#include "updates/framework/Signature.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressDialog>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStorageInfo>
#include <QUuid>

namespace updates {

namespace {

constexpr qint64 feedLimit = 1024 * 1024;

struct Unpacking {
    QString archive;
    QByteArray publicKey;
    QByteArray signature;
    QString unpacked;
    QString bundleName;
    QString executable;
    QString announced;
    QString running;
    qint64 maximumSize;
    qint64 freeSpace;
};

// Runs in the background: nothing is unpacked before the signature is checked.
std::optional<QString> verifyAndUnpack(const Unpacking &job)
{
    if (!isFileSignedBy(job.publicKey, job.signature, job.archive))
        return QStringLiteral("The downloaded update is not signed by the maker of TarnwickPro and was deleted.");
    if (!QDir().mkdir(job.unpacked))
        return QStringLiteral("There is no room to unpack the update beside %1.").arg(job.bundleName);
    if (auto error = unpackArchive(job.archive, job.unpacked, { job.bundleName, job.maximumSize, job.freeSpace }))
        return QStringLiteral("The update could not be unpacked: %1.").arg(*error);
    if (auto error = unusableBundle(job.unpacked, job.bundleName, job.executable))
        return error;
    // Only the archive is signed: the feed that names its version may be old or forged.
    return wrongBundleVersion(job.unpacked + QLatin1Char('/') + job.bundleName, job.announced, job.running);
}

QString dataSize(qint64 size)
{
    return QLocale::c().formattedDataSize(size);
}

} // namespace

UpdateSession::UpdateSession(
    const UpdaterSetup &setup, Updater &updater, UpdaterDelegate *delegate, CheckKind kind, QObject *parent)
    : QObject(parent)
    , m_setup(setup)
    , m_network(new QNetworkAccessManager(this))
    , m_updater(updater)
    , m_delegate(delegate)
    , m_kind(kind)
{
}

UpdateSession::~UpdateSession()
{
    delete m_progress;
    removeLeftovers();
}

void UpdateSession::removeLeftovers()
{
    if (m_archive.isOpen())
        m_archive.close();
    if (!m_archive.fileName().isEmpty())
        m_archive.remove();
    if (!m_unpacked.isEmpty())
        QDir(m_unpacked).removeRecursively();
    m_unpacked.clear();
}

QString UpdateSession::networkFailure(QNetworkReply *reply) const
{
    // Qt refuses a redirect from HTTPS to HTTP, and ends a transfer that stalls past its bound
    // as if it had been cancelled.
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        return QStringLiteral("the server redirected to an insecure address");
    if (reply->error() == QNetworkReply::OperationCanceledError && !m_aborted)
        return QStringLiteral("the server did not answer for %1 seconds").arg(m_setup.transferTimeout / 1000);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 300)
        return QStringLiteral("the server answered with status %1").arg(status.toInt());
    return reply->errorString();
}

void UpdateSession::abortTransfer(QNetworkReply *reply)
{
    m_aborted = true;
    reply->abort();
}

QNetworkReply *UpdateSession::get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_setup.transferTimeout);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TarnwickPro/%1").arg(m_setup.version));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    for (const QByteArray &pem : m_setup.extraAuthorities)
        tls.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
    request.setSslConfiguration(tls);
    QNetworkReply *reply = m_network->get(request);
    reply->setParent(this); // ends with the session, so nothing outlives Quit
    return reply;
}

void UpdateSession::begin()
{
    QNetworkReply *reply = get(m_setup.feed);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > feedLimit) {
            m_tooLarge = true;
            abortTransfer(reply);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { feedArrived(reply); });
    if (m_kind == CheckKind::User) {
        // Shown once the check takes long enough to notice; the user asked and may give up.
        m_progress = new QProgressDialog(QStringLiteral("Checking for updates\u2026"), QStringLiteral("Cancel"), 0, 0);
        m_progress->setWindowTitle(QStringLiteral("TarnwickPro"));
        m_progress->setWindowModality(Qt::NonModal);
        m_progress->setMinimumWidth(360);
        m_progress->setMinimumDuration(500);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setValue(0); // starts the wait before it is shown
        connect(
            m_progress, &QProgressDialog::canceled, reply, [this, reply] { abortTransfer(reply); }, Qt::QueuedConnection);
    }
}

void UpdateSession::feedArrived(QNetworkReply *reply)
{
    reply->deleteLater();
    const bool canceled = m_progress && m_progress->wasCanceled();
    delete m_progress;
    m_aborted = false;
    if (canceled)
        return end();
    if (m_tooLarge)
        return checkFailed(QStringLiteral("The update information is damaged: it is too large."));
    if (reply->error() != QNetworkReply::NoError)
        return checkFailed(QStringLiteral("The update server could not be reached: %1.").arg(networkFailure(reply)));
    const auto feed = parseFeed(reply->readAll());
    if (const auto *reason = std::get_if<QString>(&feed))
        return checkFailed(QStringLiteral("The update information is damaged: %1.").arg(*reason));
    const std::optional<QVersionNumber> running = parseVersion(m_setup.version);
    const std::optional<Release> newest = newestNewerThan(std::get<QList<Release>>(feed), running.value_or(QVersionNumber()));
    if (!newest) {
        if (m_kind == CheckKind::User)
            alerts::upToDate(m_setup.version);
        return end();
    }
    found(*newest);
}

void UpdateSession::found(const Release &release)
{
    m_release = release;
    if (release.size > m_setup.maximumSize) {
        // In bytes where the rounded sizes would read the same.
        QString size = dataSize(release.size);
        QString maximum = dataSize(m_setup.maximumSize);
        if (size == maximum) {
            size = QStringLiteral("%1 bytes").arg(release.size);
            maximum = QStringLiteral("%1 bytes").arg(m_setup.maximumSize);
        }
        return checkFailed(QStringLiteral("TarnwickPro %1 cannot be installed: its download of %2 is larger than %3, the largest "
                                          "update TarnwickPro accepts.")
                               .arg(release.version, size, maximum));
    }
    if (const std::optional<platform::Failure> refusal = m_delegate->mayPerformUpdate(m_updater, release, m_kind)) {
        if (m_kind == CheckKind::User)
            alerts::refused(refusal->localizedDescription());
        return end();
    }
    if (!canReplaceBundle(m_setup.bundle)) {
        alerts::updateThroughPackageManager(release, m_setup.version);
        return end();
    }
    if (!alerts::askToInstall(release, m_setup.version))
        return end();
    download();
}

void UpdateSession::download()
{
    const qint64 free = QStorageInfo(m_setup.downloads).bytesAvailable();
    if (free >= 0 && free < m_release.size)
        return updateFailed(QStringLiteral("There is no room to download the update: it needs %1 and only %2 are free.")
                                .arg(dataSize(m_release.size), dataSize(free)));
    m_archive.setFileName(m_setup.downloads
        + QStringLiteral("/TarnwickPro-%1-%2.download")
              .arg(m_release.version, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!m_archive.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_archive.setFileName(QString());
        return updateFailed(QStringLiteral("There is no room to download the update: %1.").arg(m_archive.errorString()));
    }
    m_progress = new QProgressDialog(
        QStringLiteral("Downloading TarnwickPro %1\u2026").arg(m_release.version), QStringLiteral("Cancel"), 0, 100);
    m_progress->setWindowTitle(QStringLiteral("TarnwickPro"));
    m_progress->setWindowModality(Qt::NonModal); // the rest of the application stays usable meanwhile
    m_progress->setMinimumWidth(360);
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);

    QNetworkReply *reply = get(m_release.url);
    connect(
        m_progress, &QProgressDialog::canceled, reply, [this, reply] { abortTransfer(reply); }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A server that announces more than the release's size is not waited for.
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > m_release.size) {
            m_tooLarge = true;
            abortTransfer(reply);
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { received(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { downloaded(reply); });
}

void UpdateSession::received(QNetworkReply *reply)
{
    const QByteArray bytes = reply->readAll();
    if (m_archive.size() + bytes.size() > m_release.size) {
        m_tooLarge = true;
        abortTransfer(reply);
        return;
    }
    if (m_archive.write(bytes) != bytes.size()) {
        abortTransfer(reply);
        return;
    }
    if (m_progress)
        m_progress->setValue(static_cast<int>(m_archive.size() * 100 / m_release.size));
}

void UpdateSession::downloaded(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError)
        received(reply);
    const qint64 size = m_archive.size();
    const bool written = m_archive.flush() && m_archive.error() == QFileDevice::NoError;
    m_archive.close();
    if (m_progress && m_progress->wasCanceled())
        return end();
    if (m_tooLarge)
        return updateFailed(QStringLiteral("The download is larger than the update information says."));
    if (reply->error() != QNetworkReply::NoError)
        return updateFailed(QStringLiteral("The update could not be downloaded: %1.").arg(networkFailure(reply)));
    if (!written)
        return updateFailed(QStringLiteral("The update could not be saved: %1.").arg(m_archive.errorString()));
    if (size != m_release.size)
        return updateFailed(
            QStringLiteral("The update was not downloaded completely (%1 of %2 bytes).").arg(size).arg(m_release.size));

    m_progress->setLabelText(QStringLiteral("Verifying TarnwickPro %1\u2026").arg(m_release.version));
    m_progress->setCancelButton(nullptr);
    m_progress->setRange(0, 0);
    const QFileInfo bundle(m_setup.bundle);
    m_unpacked = bundle.absolutePath() + QLatin1Char('/') + unpackingPrefix(bundle.fileName())
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Unpacking job { m_archive.fileName(), m_setup.publicKey, m_release.signature, m_unpacked, bundle.fileName(),
        m_setup.executable, m_release.version, m_setup.version, m_setup.maximumSize,
        QStorageInfo(bundle.absolutePath()).bytesAvailable() };
    platform::runInBackground(
        this, [job] { return verifyAndUnpack(job); }, [this](const std::optional<QString> &error) { prepared(error); });
}

void UpdateSession::prepared(const std::optional<QString> &error)
{
    m_archive.remove();
    m_archive.setFileName(QString());
    delete m_progress;
    if (error)
        return updateFailed(*error);
    const bool held = m_delegate->shouldPostponeRelaunch(m_updater, m_release, [session = QPointer<UpdateSession>(this)] {
        if (session)
            session->install();
    });
    if (!held)
        install();
}

void UpdateSession::install()
{
    if (m_installing || m_ended)
        return;
    m_installing = true;
    const QString replacement = m_unpacked + QLatin1Char('/') + QFileInfo(m_setup.bundle).fileName();
    if (auto error = replaceBundle(m_setup.bundle, replacement))
        return updateFailed(*error);
    QDir(m_unpacked).removeRecursively(); // the previous version, now that the new one is in place
    m_unpacked.clear();
    if (!m_setup.restart(m_setup.bundle))
        alerts::updateFailed(QStringLiteral("TarnwickPro %1 is installed but could not be started. Quit TarnwickPro and "
                                            "start it again.")
                                 .arg(m_release.version));
    end();
}

void UpdateSession::checkFailed(const QString &detail)
{
    if (m_kind == CheckKind::User)
        alerts::checkFailed(detail);
    end();
}

void UpdateSession::updateFailed(const QString &detail)
{
    // The user asked for this install, so its failures are shown even after an automatic check.
    removeLeftovers();
    delete m_progress;
    alerts::updateFailed(detail);
    end();
}

void UpdateSession::end()
{
    if (m_ended)
        return;
    m_ended = true;
    removeLeftovers();
    delete m_progress;
    emit ended();
}

} // namespace updates
