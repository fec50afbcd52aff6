#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The check of discovery from this computer: the service executable's listen job, and what
// its JSON lines come to, one line per radio.
namespace discovery {

// The job listens for two announcement intervals, at most 10 s.
int listenSeconds(int broadcastIntervalMs);
// How long the whole job may take before it is ended: the listening, then the connection
// checks, 64 at a time and at most 3 s each, and a margin.
int checkDeadlineMs(int broadcastIntervalMs, qsizetype radios);
// Output past this is not read: a job that floods is not a job that works.
inline constexpr qint64 maxCheckOutputBytes = 1024 * 1024;

// One plain line per configured radio, from the job's output: "Shack: heard from …".
QStringList checkLines(const QByteArray &output);

} // namespace discovery
