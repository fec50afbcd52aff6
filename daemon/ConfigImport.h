#pragma once

#include "core/Document.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace agent {

struct ImportOptions {
    // Called at each step between file operations ("backup written", "before
    // replace", ...), so a test can kill the process at every one of them.
    std::function<void(const char *step)> checkpoint = [](const char *) {};
    // The backup names' clock; tests freeze it to force same-instant imports.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    int backupsToKeep = 10;
};

struct ImportResult {
    bool ok = false;
    QString message; // for a person, either way
};

// What is wrong with a configuration document, or nothing when it can be used.
std::optional<QString> findDocumentProblem(const QByteArray &document);

// Replaces the configuration at `configPath` with the bytes of the file at
// `documentPath` (a leading byte order mark dropped), keeping the previous
// configuration in "backups/" beside it. Imports of one configuration take
// turns through an advisory lock on "<configPath>.lock".
ImportResult importConfiguration(const QString &configPath, const QString &documentPath, const ImportOptions &options = {});

} // namespace agent
