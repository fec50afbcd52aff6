#include "agent/ConfigImport.h"

#include "config/Document.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace agent {

namespace {

const QString stampFormat = QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'");

QString typeName(const platform::JsonValue &value)
{
    using Type = platform::JsonValue::Type;
    switch (value.type()) {
    case Type::Null: return QStringLiteral("null");
    case Type::Bool: return QStringLiteral("true/false");
    case Type::Number: return QStringLiteral("a number");
    case Type::String: return QStringLiteral("text");
    case Type::Array: return QStringLiteral("a list");
    case Type::Object: return QStringLiteral("an object");
    case Type::Undefined: break;
    }
    return QStringLiteral("nothing");
}

QString describe(const document::Problem &problem, const platform::JsonValue &value)
{
    const platform::JsonValue radios = value.toObject().value(document::key::radios);
    switch (problem.kind) {
    case document::Problem::Kind::NotAnObject:
        return QStringLiteral("The file must hold a JSON object at the top level, not a list.");
    case document::Problem::Kind::NoRadios:
        return QStringLiteral("The file has no \"radios\" list.");
    case document::Problem::Kind::RadiosNotAnArray:
        return QStringLiteral("\"radios\" must be a list, not %1.").arg(typeName(radios));
    case document::Problem::Kind::RadioNotAnObject:
        return QStringLiteral("Radio %1 in \"radios\" must be an object, not %2.")
            .arg(QString::number(problem.index + 1), typeName(radios.toArray().at(problem.index)));
    }
    return {};
}

// Backups are "<base>-<UTC stamp>[.<suffix>]": fixed width, so name order is time order.
struct BackupNaming {
    QString prefix;
    QString suffix;
    QRegularExpression pattern;

    explicit BackupNaming(const QFileInfo &config)
        : prefix(config.completeBaseName() + u'-')
        , suffix(config.suffix().isEmpty() ? QString() : u'.' + config.suffix())
        , pattern(u'^' + QRegularExpression::escape(prefix)
                  + QStringLiteral(R"((\d{8}T\d{6}\.\d{3}Z))")
                  + QRegularExpression::escape(suffix) + u'$')
    {
    }

    QStringList existing(const QDir &dir) const
    {
        QStringList names;
        const QStringList all = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : all)
            if (pattern.match(name).hasMatch())
                names << name;
        return names;
    }

    // Never earlier than the newest backup, so two imports in one millisecond,
    // or a clock set back, still give distinct names in the right order.
    QString next(const QStringList &existingNames, QDateTime stamp) const
    {
        stamp = stamp.toUTC();
        if (!existingNames.isEmpty()) {
            const QString newest = pattern.match(existingNames.last()).captured(1);
            // Date and time parsed apart: a whole-QDateTime parse is local time and may hit a DST gap.
            const QDateTime last(QDate::fromString(newest.left(8), QStringLiteral("yyyyMMdd")),
                                 QTime::fromString(newest.mid(9, 10), QStringLiteral("HHmmss.zzz")),
                                 Qt::UTC);
            if (last.isValid() && stamp <= last)
                stamp = last.addMSecs(1);
        }
        return prefix + stamp.toString(stampFormat) + suffix;
    }
};

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error,
                     const std::function<void()> &beforeReplace = {})
{
    if (const std::optional<platform::Error> failure = platform::writeFileAtomically(path, bytes, beforeReplace)) {
        *error = failure->localizedDescription();
        return false;
    }
    return true;
}

ImportResult refuse(QString message)
{
    return ImportResult{false, std::move(message)};
}

} // namespace

std::optional<QString> findDocumentProblem(const QByteArray &document)
{
    if (!platform::decodeUtf8Strict(document))
        return QStringLiteral("The file is not valid UTF-8 text.");
    const auto parsed = platform::parseJson(document);
    if (const auto *error = std::get_if<platform::Error>(&parsed))
        return error->localizedDescription();
    const platform::JsonValue value = std::get<platform::JsonValue>(parsed);
    // The configurator's own rule, so a commit is never refused for a document it calls valid.
    if (const std::optional<document::Problem> problem = document::problem(value))
        return describe(*problem, value);
    return std::nullopt;
}

ImportResult importConfiguration(const QString &configPath, const QString &documentPath,
                                 const ImportOptions &options)
{
    QFile source(documentPath);
    if (!source.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("Cannot read %1: %2").arg(documentPath, source.errorString()));
    const QByteArray document = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("Cannot read %1: %2").arg(documentPath, source.errorString()));
    source.close();

    if (const std::optional<QString> problem = findDocumentProblem(document))
        return refuse(QStringLiteral("%1 cannot be imported. %2").arg(documentPath, *problem));

    const QFileInfo config(configPath);
    QDir folder = config.absoluteDir();
    if (!folder.mkpath(QStringLiteral(".")))
        return refuse(QStringLiteral("Cannot create the folder %1.").arg(folder.path()));

    QString error;
    QString backupPath;
    const BackupNaming naming(config);
    const QString backupsPath = folder.filePath(QStringLiteral("backups"));
    if (config.exists()) {
        QFile current(configPath);
        if (!current.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("Cannot read the current configuration %1: %2")
                              .arg(configPath, current.errorString()));
        const QByteArray previous = current.readAll();
        current.close();

        if (!folder.mkpath(QStringLiteral("backups")))
            return refuse(QStringLiteral("Cannot create the folder %1.").arg(backupsPath));
        const QDir backups(backupsPath);
        backupPath = backups.filePath(naming.next(naming.existing(backups), options.now()));
        if (!writeAtomically(backupPath, previous, &error))
            return refuse(QStringLiteral("Cannot back up the current configuration to %1: %2")
                              .arg(backupPath, error));
    }

    if (!writeAtomically(configPath, document, &error, options.beforeReplace))
        return refuse(QStringLiteral("Cannot write %1: %2").arg(configPath, error));

    QString message = QStringLiteral("Imported the configuration into %1.").arg(configPath);
    if (!backupPath.isEmpty()) {
        message += QStringLiteral(" The previous one is kept as %1.").arg(backupPath);
        // Pruned only once the new configuration is in place.
        QDir backups(backupsPath);
        QStringList names = naming.existing(backups);
        while (names.size() > std::max(options.backupsToKeep, 1)) {
            const QString oldest = names.takeFirst();
            if (!backups.remove(oldest))
                message += QStringLiteral(" (Could not remove the old backup %1.)").arg(oldest);
        }
    }
    return ImportResult{true, message};
}

} // namespace agent
