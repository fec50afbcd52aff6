#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace agent {

struct ImportOptions {
    // Runs once the new document is written and flushed beside the
    // configuration, just before it takes the configuration's place. Lets a
    // test kill the process at the one moment that matters.
    std::function<void()> beforeReplace;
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
// `documentPath`, keeping the previous configuration in "backups/" beside it.
ImportResult importConfiguration(const QString &configPath, const QString &documentPath,
                                 const ImportOptions &options = {});

} // namespace agent
