#include "ApiConversation.h"

#include "daemon/RadioProtocol.h"

namespace relay {

QByteArray ApiConversation::command(const QByteArray &text)
{
    return 'C' + QByteArray::number(++m_sequence) + '|' + text + '\n';
}

const QByteArray &ApiConversation::ping()
{
    // One sequence number for every ping: the radio answers each, and nothing here
    // waits for a particular one, so the text is made once per connection.
    if (m_ping.isEmpty())
        m_ping = command("ping");
    return m_ping;
}

QByteArray ApiConversation::feed(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || m_failure)
        return {};

    const char type = line.front();
    if (!m_sawVersionLine) {
        m_sawVersionLine = true;
        if (type != 'V')
            m_failure = QStringLiteral("the device does not speak the radio protocol");
        return {};
    }
    switch (type) {
    case 'H': {
        if (m_greeted)
            return {};
        m_greeted = true;
        QByteArray commands = command("info");
        m_infoSequence = m_sequence;
        commands += command("version");
        m_versionSequence = m_sequence;
        // One at a time: the operands of a + have no order, and the sequence numbers must run on.
        commands += command("sub radio all");
        commands += command("sub client all");
        commands += command("keepalive enable");
        return commands;
    }
    case 'R': {
        const bool hadBoth = m_haveInfo && m_haveVersion;
        takeReply(line);
        // A client takes a version that is not four numbers for a radio that needs a
        // firmware update, so such a radio is not announced at all. Looked at once, when
        // the second of the two answers is in: later replies (the pings') change neither.
        if (!hadBoth && m_haveInfo && m_haveVersion && !m_failure && m_live.announcedVersion().isEmpty())
            m_failure = QStringLiteral("the radio reports version \"%1\", not four numbers")
                            .arg((m_live.firmware.isEmpty() ? m_live.info.value(QStringLiteral("software_ver")) : m_live.firmware)
                                     .left(RadioLive::kMaxValueChars));
        return {};
    }
    case 'S': {
        const qsizetype bar = line.indexOf('|');
        if (bar > 0 && m_live.takeStatus(QString::fromUtf8(line.sliced(bar + 1))))
            m_changed = true;
        return {};
    }
    default:
        return {}; // messages and anything newer than this relay
    }
}

void ApiConversation::takeReply(QByteArrayView line)
{
    // R<seq>|<hex status>|<message>; the message itself may contain '|'.
    const qsizetype firstBar = line.indexOf('|');
    if (firstBar < 2)
        return;
    const qsizetype secondBar = line.sliced(firstBar + 1).indexOf('|');
    bool ok = false;
    const unsigned sequence = line.sliced(1, firstBar - 1).toUInt(&ok);
    if (!ok)
        return;
    const QByteArrayView statusText = secondBar < 0 ? line.sliced(firstBar + 1) : line.sliced(firstBar + 1, secondBar);
    const quint32 status = statusText.toUInt(&ok, 16);
    const QString message = secondBar < 0 ? QString() : QString::fromUtf8(line.sliced(firstBar + 1 + secondBar + 1));

    if (sequence == m_infoSequence && !m_haveInfo) {
        if (!ok || status != 0) {
            m_failure = QStringLiteral("the radio refused to report its details");
            return;
        }
        m_live.info = agent::parseInfoPairs(message);
        if (m_live.serialNumber().isEmpty()) {
            m_failure = QStringLiteral("the radio did not report a serial number");
            return;
        }
        m_haveInfo = true;
        m_changed = true;
    } else if (sequence == m_versionSequence && !m_haveVersion) {
        // An older radio may not know the command; its info answer still names the firmware.
        if (ok && status == 0)
            m_live.takeVersionAnswer(message);
        m_haveVersion = true;
        m_changed = true;
    }
}

} // namespace relay
