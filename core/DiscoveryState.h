#pragma once

#include "platform/Files.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Each radio's discovery as the service last published it in service-status.json, and
// the one sentence the window shows for it.
namespace discovery {

// The layout this configurator reads; a file of another one is not read.
inline constexpr int statusVersion = 2;
// Far beyond thousands of radios; a file larger than this is not the service's.
inline constexpr qint64 maxStatusBytes = 8 * 1024 * 1024;
// How long the service may take to take up a changed configuration before the window says it waits.
inline constexpr qint64 takeUpGraceMs = 5000;

struct GuiClient {
    QString program;
    QString station;
};

struct RadioStatus {
    QString ipAddress;
    QString serialNumber;
    QString state; // "announced", "not announced", "unreachable", "disabled"
    QDateTime since;
    QString lastError;
    QDateTime nextTry;
    QStringList interfaces; // those its latest round went out on, each once
    QList<GuiClient> guiClients;
};

struct StatusFile {
    int broadcastIntervalMs = 0;
    std::optional<platform::FileStamp> configuration; // the configuration file the service took up
    QList<RadioStatus> radios;
    // Indexes into `radios` per address, in the file's order; parseStatusFile fills it, so that a
    // radio is found at once however many the service reports.
    QHash<QString, QList<qsizetype>> byAddress;
};

// Nothing for a document that is not a status file of this layout.
std::optional<StatusFile> parseStatusFile(const QByteArray &bytes);
// Reads at most maxStatusBytes of a regular file; nothing when it is missing, odd or too large.
std::optional<StatusFile> readStatusFile(const QString &path);

enum class Dot { Green, Red, Grey };

struct Discovery {
    QString text;
    Dot dot = Dot::Grey;
    bool operator==(const Discovery &) const = default;
};

// The radio's discovery as one sentence. `configuration` is the configuration file as it
// is now (nothing when it is missing); `now` also gives the time zone times are shown in.
Discovery discoveryOf(const std::optional<StatusFile> &status, const platform::JsonObject &entry,
    const std::optional<platform::FileStamp> &configuration, bool serviceRunning, const QDateTime &now);

} // namespace discovery
