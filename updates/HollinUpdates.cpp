#include "updates/HollinUpdates.h"

#include "platform/Identifiers.h"
#include "platform/Places.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <mutex>

namespace {

std::mutex preparedLock;
std::optional<updates::UpdaterSetup> prepared;

updates::UpdaterSetup takeSetup()
{
    const std::lock_guard lock(preparedLock);
    if (prepared)
        return std::exchange(prepared, std::nullopt).value();
    return updates::UpdaterSetup::fromBuild(platform::Places::fromSystem());
}

void showWaitingNotice(const QString &reason)
{
    QMessageBox notice;
    notice.setTextFormat(Qt::PlainText);
    notice.setWindowTitle(QStringLiteral("TarnwickPro"));
    notice.setText(QStringLiteral("Update waiting"));
    notice.setInformativeText(reason + QStringLiteral(" The update will continue when it is safe to restart."));
    notice.exec();
}

} // namespace

HollinUpdates &HollinUpdates::shared()
{
    // Created once, on first use, also under concurrent first uses; the
    // application object takes it down, after everything that uses it.
    static HollinUpdates *const instance = [] {
        auto *created = new HollinUpdates(takeSetup());
        if (QCoreApplication::instance() && QCoreApplication::instance()->thread() == created->thread())
            created->setParent(QCoreApplication::instance());
        return created;
    }();
    return *instance;
}

void HollinUpdates::prepare(updates::UpdaterSetup setup)
{
    const std::lock_guard lock(preparedLock);
    prepared = std::move(setup);
}

HollinUpdates::HollinUpdates(updates::UpdaterSetup setup)
{
    m_controller = new updates::StandardUpdaterController(true, this, std::move(setup), this);
}

void HollinUpdates::toggleAutomaticChecks()
{
    updates::Updater &updater = m_controller->updater();
    updater.setAutomaticallyChecksForUpdates(!updater.automaticallyChecksForUpdates());
}

std::optional<platform::Failure> HollinUpdates::mayPerformUpdate(updates::Updater &, const updates::Release &, updates::CheckKind)
{
    if (const std::optional<QString> reason = m_blockedReason())
        return platform::Failure { identifiers::updateErrorDomain(), 1, *reason };
    return std::nullopt;
}

bool HollinUpdates::shouldPostponeRelaunch(updates::Updater &, const updates::Release &, std::function<void()> resume)
{
    const std::optional<QString> reason = m_blockedReason();
    if (!reason)
        return false;
    m_pendingInstall = std::move(resume);
    if (m_timer) {
        m_timer->stop();
        m_timer->setObjectName({}); // no longer the retry, though it is deleted later
        m_timer->deleteLater();
    }
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("relaunchRetry"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [self = QPointer<HollinUpdates>(this)] {
        if (self)
            self->tick();
    });
    m_timer->start();
    QMetaObject::invokeMethod(
        this, [reason = *reason] { showWaitingNotice(reason); }, Qt::QueuedConnection);
    return true;
}

void HollinUpdates::tick()
{
    // A modal window (the notice itself, a dialog) holds the wait, as a timer
    // of the run loop's default mode would not fire under one.
    if (QApplication::activeModalWidget())
        return;
    if (m_blockedReason())
        return;
    m_timer->stop();
    m_timer->setObjectName({});
    m_timer->deleteLater();
    m_timer = nullptr;
    const std::function<void()> handler = std::exchange(m_pendingInstall, nullptr);
    if (handler)
        handler();
}
