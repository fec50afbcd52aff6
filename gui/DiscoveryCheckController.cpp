#include "gui/DiscoveryCheckController.h"

#include "core/DiscoveryCheck.h"
#include "core/Document.h"
#include "gui/ConfigurationController.h"
#include "gui/StatusReport.h"
#include "gui/dialog/Dialogs.h"

#include <QCoreApplication>

namespace {

int intervalOf(const QString &draft)
{
    const auto parsed = platform::parseJson(draft.toUtf8());
    const auto *value = std::get_if<platform::JsonValue>(&parsed);
    const auto interval = value ? value->toObject().value(document::key::broadcastIntervalMs).toInteger() : std::nullopt;
    return interval && *interval > 0 && *interval <= 3600 * 1000 ? int(*interval) : document::defaultBroadcastIntervalMs;
}

} // namespace

DiscoveryCheckController::DiscoveryCheckController(platform::Places places, const ConfigurationController &configuration,
    StatusReport &status, const Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_configuration(configuration)
    , m_status(status)
    , m_dialogs(dialogs)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyRead, this, &DiscoveryCheckController::readOutput);
    connect(&m_process, &QProcess::finished, this, &DiscoveryCheckController::finish);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish();
    });
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer); // a coarse timer may end the job up to 5 % before its time
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        m_process.kill();
    });
    // Nothing of the check may hold up Quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &DiscoveryCheckController::stop);
}

DiscoveryCheckController::~DiscoveryCheckController()
{
    stop();
}

void DiscoveryCheckController::checkDiscovery()
{
    if (isRunning())
        return; // one check at a time
    m_output.clear();
    m_timedOut = false;
    m_overflowed = false;
    const int interval = intervalOf(m_configuration.draft());
    const int seconds = discovery::listenSeconds(interval);
    m_status.setText(QStringLiteral("Listening for the radios\u2019 announcements for %1 s\u2026").arg(seconds));
    m_status.setToolTip({});
    m_deadline.start(discovery::checkDeadlineMs(interval, m_configuration.radioCount()));
    m_process.start(m_places.resource(QStringLiteral("TarnwickPro")),
        { QStringLiteral("--config"), m_configuration.configPath(), QStringLiteral("--listen"), QString::number(seconds) });
}

void DiscoveryCheckController::stop()
{
    m_deadline.stop();
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.disconnect(this);
    m_process.kill();
    m_process.waitForFinished(1000); // a killed child ends at once; this only reaps it
}

void DiscoveryCheckController::readOutput()
{
    const QByteArray more = m_process.readAll();
    if (m_output.size() + more.size() > discovery::maxCheckOutputBytes) {
        m_overflowed = true;
        m_process.kill();
        return;
    }
    m_output += more;
}

void DiscoveryCheckController::finish()
{
    m_deadline.stop();
    readOutput();
    const QStringList lines = discovery::checkLines(m_output);
    const bool ran = m_process.error() != QProcess::FailedToStart && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
    QString result;
    if (m_timedOut)
        result = QStringLiteral("The check did not finish in time.");
    else if (m_overflowed)
        result = QStringLiteral("The check said more than a check can.");
    else if (!ran) // the job's own line for a person, such as why it cannot listen
        result = QString::fromUtf8(m_output).trimmed().section(u'\n', -1).left(300);
    else if (lines.isEmpty())
        result = QStringLiteral("No radios are configured.");
    else
        result = lines.join(u'\n');
    if (result.isEmpty())
        result = m_process.errorString();
    m_result = result;
    m_status.setText(QStringLiteral("Discovery checked"));
    m_dialogs.ask(QStringLiteral("Discovery from this computer"), result);
    emit checkFinished();
}
