#pragma once

#include "RadioLive.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

namespace relay {

// The relay's side of one API connection, fed line by line and free of sockets.
// After the greeting it asks for info and version, subscribes to the radio's own
// status and to its clients, and turns the radio's keep-alive on.
class ApiConversation {
public:
    // One received line without its line feed; returns what to send back.
    QByteArray feed(QByteArrayView line);

    // The keep-alive command, the same text every time.
    const QByteArray &ping();

    // The greeting, info and version have all come in.
    bool ready() const { return m_haveInfo && m_haveVersion && !m_failure; }
    // Why the radio cannot be announced over this connection, once that is known.
    const std::optional<QString> &failure() const { return m_failure; }
    const RadioLive &live() const { return m_live; }

    // Whether the live view changed since the last call.
    bool takeChanged() { return std::exchange(m_changed, false); }

private:
    QByteArray command(const QByteArray &text);
    void takeReply(QByteArrayView line);

    bool m_sawVersionLine = false;
    bool m_greeted = false;
    bool m_haveInfo = false;
    bool m_haveVersion = false;
    bool m_changed = false;
    unsigned m_sequence = 0;
    unsigned m_infoSequence = 0;
    unsigned m_versionSequence = 0;
    QByteArray m_ping;
    std::optional<QString> m_failure;
    RadioLive m_live;
};

} // namespace relay
