#include "daemon/RadioProtocol.h"

namespace agent {

namespace {

// A quoted value as the radio writes it: a backslash escapes a quote or a
// backslash; any other backslash stands for itself. Returns the position after
// the closing quote (the end when there is none).
qsizetype readQuoted(QStringView text, qsizetype pos, QString &value)
{
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c == u'"')
            return pos;
        if (c == u'\\' && pos < text.size() && (text[pos] == u'"' || text[pos] == u'\\'))
            value += text[pos++];
        else
            value += c;
    }
    return pos;
}

} // namespace

QHash<QString, QString> parseInfoPairs(QStringView text)
{
    QHash<QString, QString> pairs;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        const qsizetype equals = text.indexOf(u'=', pos);
        const qsizetype comma = text.indexOf(u',', pos);
        if (equals < 0 || (comma >= 0 && comma < equals)) {
            // A bare word without a value: skip to the next pair.
            if (comma < 0)
                break;
            pos = comma + 1;
            continue;
        }
        const QString key = text.sliced(pos, equals - pos).trimmed().toString();
        pos = equals + 1;
        QString value;
        if (pos < size && text[pos] == u'"') {
            pos = readQuoted(text, pos + 1, value);
            const qsizetype next = text.indexOf(u',', pos);
            pos = next < 0 ? size : next + 1;
        } else {
            const qsizetype next = text.indexOf(u',', pos);
            const qsizetype end = next < 0 ? size : next;
            value = text.sliced(pos, end - pos).trimmed().toString();
            pos = next < 0 ? size : next + 1;
        }
        if (!key.isEmpty())
            pairs.insert(key, value);
    }
    return pairs;
}

void InfoExchange::fail(Failure failure)
{
    m_status = Status::Failed;
    m_failure = failure;
}

bool InfoExchange::acceptsLineStart(char c) const
{
    if (c == '\r' || c == '\n')
        return true;
    if (!m_sawVersion)
        return c == 'V';
    return c == 'M' || c == 'S' || c == 'H' || c == 'R';
}

QByteArray InfoExchange::feed(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || finished())
        return {};

    const char type = line.front();
    if (!m_sawVersion) {
        // Anything else first means some other service answered on this port.
        if (type != 'V')
            fail(Failure::NotARadio);
        m_sawVersion = true;
        return {};
    }

    switch (type) {
    case 'M': // messages and status updates can come at any time
    case 'S':
        m_sawStatus = true;
        return {};
    case 'H':
        if (m_status != Status::AwaitingGreeting)
            return {};
        m_status = Status::AwaitingAnswer;
        return QByteArray("C") + QByteArray::number(infoSequence) + "|info\n";
    case 'R':
        if (m_status == Status::AwaitingAnswer) {
            takeAnswer(line);
            return {};
        }
        break;
    default:
        break;
    }
    fail(Failure::NotARadio);
    return {};
}

void InfoExchange::takeAnswer(QByteArrayView line)
{
    // R<seq>|<hex status>|<message>; the message itself may contain '|'.
    const qsizetype firstBar = line.indexOf('|');
    const qsizetype secondBar = firstBar < 0 ? -1 : line.sliced(firstBar + 1).indexOf('|');
    if (secondBar < 0)
        return fail(Failure::MalformedAnswer);

    bool ok = false;
    const int sequence = line.sliced(1, firstBar - 1).toInt(&ok);
    if (!ok)
        return fail(Failure::MalformedAnswer);
    if (sequence != infoSequence) {
        m_otherReply = sequence; // not ours: remembered, so a missing answer can be explained
        return;
    }

    const QByteArrayView statusText = line.sliced(firstBar + 1, secondBar);
    const quint32 status = statusText.toUInt(&ok, 16);
    if (!ok)
        return fail(Failure::MalformedAnswer);

    const QString message = QString::fromUtf8(line.sliced(firstBar + 1 + secondBar + 1));
    if (status != 0) {
        m_rejectionCode = status;
        m_rejectionText = message;
        return fail(Failure::CommandRejected);
    }

    const QHash<QString, QString> pairs = parseInfoPairs(message);
    m_identity.name = pairs.value(QStringLiteral("name"));
    m_identity.model = pairs.value(QStringLiteral("model"));
    m_identity.serialNumber = pairs.value(QStringLiteral("chassis_serial"));
    m_identity.callsign = pairs.value(QStringLiteral("callsign"));
    m_identity.version = pairs.value(QStringLiteral("software_ver"));
    if (m_identity.serialNumber.isEmpty())
        return fail(Failure::NoSerialNumber);
    m_status = Status::Done;
}

} // namespace agent
