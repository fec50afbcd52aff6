#include "gui/search/RadioSearch.h"

#include "platform/Text.h"

#include <algorithm>

namespace {

// The job's longest line is a radio's details, each value bounded by the radio protocol; a line
// far longer is no line of the job's.
constexpr qsizetype maxLineBytes = 64 * 1024;
// No range holds more.
constexpr qsizetype maxRadios = 1024;

QString member(const platform::JsonObject &line, const char *name)
{
    return line.value(QLatin1String(name)).toString();
}

// A count of the job's lines; no range holds more than a few thousand.
int number(const platform::JsonObject &line, const char *name)
{
    return int(std::clamp<qint64>(line.value(QLatin1String(name)).toInteger().value_or(0), 0, 1 << 20));
}

} // namespace

RadioSearch::RadioSearch(QString executable, QObject *parent)
    : QObject(parent)
    , m_executable(std::move(executable))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &RadioSearch::readLines);
    connect(&m_process, &QProcess::finished, this, &RadioSearch::ended);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit failed(QStringLiteral("The search could not start: ") + m_process.errorString());
    });
}

RadioSearch::~RadioSearch()
{
    cancel();
}

void RadioSearch::start(const QString &range, bool allowPublic)
{
    cancel();
    m_pending.clear();
    m_found.clear();
    m_lastMessage.clear();
    m_done = false;
    QStringList arguments { QStringLiteral("--scan"), range };
    if (allowPublic)
        arguments.append(QStringLiteral("--allow-public"));
    m_process.start(m_executable, arguments, QIODevice::ReadOnly);
}

void RadioSearch::cancel()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Reports nothing more: the one who cancels has moved on.
    const QSignalBlocker quiet(this);
    m_process.kill(); // the job only reads the network: nothing is left half done
    m_process.waitForFinished(1000); // reaped at once after SIGKILL; bounded all the same
}

void RadioSearch::readLines()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        readLine(line);
    }
    if (m_pending.size() > maxLineBytes) {
        m_process.kill();
        m_lastMessage = QStringLiteral("The search printed a line too long to read.");
        m_pending.clear();
    }
}

void RadioSearch::readLine(const QByteArray &line)
{
    const auto parsed = platform::parseJson(line);
    const auto *value = std::get_if<platform::JsonValue>(&parsed);
    if (!value || !value->isObject()) {
        if (!line.trimmed().isEmpty())
            m_lastMessage = platform::decodeUtf8(line.trimmed());
        return;
    }
    const platform::JsonObject object = value->toObject();
    const QString event = member(object, "event");
    if (event == u"scanning") {
        emit progressed(0, number(object, "total"));
    } else if (event == u"tried") {
        emit progressed(number(object, "tried"), number(object, "total"));
    } else if (event == u"radio" && object.value(QStringLiteral("radio")).isObject() && m_found.size() < maxRadios) {
        m_found.append(object.value(QStringLiteral("radio")).toObject());
        emit radioFound(m_found.constLast());
    } else if (event == u"done") {
        m_done = true;
        emit progressed(number(object, "tried"), number(object, "total"));
    }
}

void RadioSearch::ended(int exitCode, QProcess::ExitStatus status)
{
    readLines();
    if (!m_pending.isEmpty())
        readLine(std::exchange(m_pending, {}));
    if (status == QProcess::NormalExit && exitCode == 0 && m_done)
        emit finished();
    else
        emit failed(
            m_lastMessage.isEmpty() ? QStringLiteral("The search ended before it went through the range.") : m_lastMessage);
}
