#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

namespace agent {

struct RadioIdentity {
    QString name;
    QString model;
    QString serialNumber;
    QString callsign;
    QString version;
};

// The info answer is comma-separated key=value pairs; a quoted value may hold
// commas (a radio called "Shack, upstairs"), so a plain split is not enough.
QHash<QString, QString> parseInfoPairs(QStringView text);

// The radio side of one "info" query, fed line by line and free of sockets so
// every turn of the conversation can be tried without a network.
class InfoExchange {
public:
    enum class Status { AwaitingGreeting, AwaitingAnswer, Done, Failed };
    // The sequence number of the one command sent, "info".
    static constexpr int infoSequence = 1;
    enum class Failure { None, NotARadio, CommandRejected, MalformedAnswer, NoSerialNumber };

    // One received line without its line feed; returns what to send back (usually nothing).
    QByteArray feed(QByteArrayView line);

    // Whether a line starting with `c` could be part of the conversation; lets
    // a binary reply be recognised before (or without) its first line feed.
    bool acceptsLineStart(char c) const;

    Status status() const { return m_status; }
    bool finished() const { return m_status == Status::Done || m_status == Status::Failed; }
    Failure failure() const { return m_failure; }
    quint32 rejectionCode() const { return m_rejectionCode; }
    const QString &rejectionText() const { return m_rejectionText; }
    const RadioIdentity &identity() const { return m_identity; }
    // The sequence number of the last reply to a command that was not ours.
    std::optional<int> otherReply() const { return m_otherReply; }
    // Whether the radio sent message or status lines.
    bool sawStatus() const { return m_sawStatus; }

private:
    void fail(Failure failure);
    void takeAnswer(QByteArrayView line);

    Status m_status = Status::AwaitingGreeting;
    Failure m_failure = Failure::None;
    bool m_sawVersion = false;
    bool m_sawStatus = false;
    std::optional<int> m_otherReply;
    quint32 m_rejectionCode = 0;
    QString m_rejectionText;
    RadioIdentity m_identity;
};

} // namespace agent
