#include "daemon/ConfigImport.h"

#include "core/Document.h"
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
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return QStringLiteral("true/false");
    case Type::Number:
        return QStringLiteral("a number");
    case Type::String:
        return QStringLiteral("text");
    case Type::Array:
        return QStringLiteral("a list");
    case Type::Object:
        return QStringLiteral("an object");
    case Type::Undefined:
        break;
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
        , pattern(QRegularExpression::anchoredPattern(QRegularExpression::escape(prefix)
              + QStringLiteral(R"((\d{8}T\d{6}\.\d{3}Z))") + QRegularExpression::escape(suffix)))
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
                QTime::fromString(newest.mid(9, 10), QStringLiteral("HHmmss.zzz")), Qt::UTC);
            if (last.isValid() && stamp <= last)
                stamp = last.addMSecs(1);
        }
        return prefix + stamp.toString(stampFormat) + suffix;
    }
};

// A wait this long for another import means that one is stuck.
constexpr int lockTimeoutMs = 10000;

std::optional<QString> writeAtomically(
    const QString &path, const QByteArray &bytes, uint newFileMode, const std::function<void()> &beforeReplace)
{
    if (const std::optional<platform::Failure> failure
        = platform::writeFileAtomically(path, bytes, { newFileMode, beforeReplace }))
        return failure->localizedDescription();
    return std::nullopt;
}

uint fileMode(const QString &path)
{
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    uint mode = 0;
    const std::pair<QFileDevice::Permission, uint> bits[] = {
        { QFileDevice::ReadOwner, 0400 },
        { QFileDevice::WriteOwner, 0200 },
        { QFileDevice::ExeOwner, 0100 },
        { QFileDevice::ReadGroup, 0040 },
        { QFileDevice::WriteGroup, 0020 },
        { QFileDevice::ExeGroup, 0010 },
        { QFileDevice::ReadOther, 0004 },
        { QFileDevice::WriteOther, 0002 },
        { QFileDevice::ExeOther, 0001 },
    };
    for (const auto &[permission, bit] : bits)
        if (permissions & permission)
            mode |= bit;
    return mode;
}

ImportResult refuse(QString message)
{
    return ImportResult { false, std::move(message) };
}

std::variant<QByteArray, QString> readDocument(const QString &documentPath)
{
    const auto read = platform::readRegularFile(documentPath, document::maxBytes);
    if (const auto *refusal = std::get_if<platform::FileRefusal>(&read)) {
        switch (refusal->kind) {
        case platform::FileRefusal::Kind::Unreadable:
            return QStringLiteral("Cannot read %1: %2").arg(documentPath, refusal->reason);
        case platform::FileRefusal::Kind::NotARegularFile:
            return QStringLiteral("%1 cannot be imported: it is not a regular file.").arg(documentPath);
        case platform::FileRefusal::Kind::TooLarge:
            return QStringLiteral("%1 cannot be imported: it is larger than %2 MiB, far more than any configuration.")
                .arg(documentPath)
                .arg(document::maxBytes / (1024 * 1024));
        }
    }
    QByteArray document = std::get<QByteArray>(read);
    // Some editors start UTF-8 text with a byte order mark; the configuration is committed without it.
    if (document.startsWith("\xEF\xBB\xBF"))
        document.remove(0, 3);
    if (const std::optional<QString> problem = findDocumentProblem(document))
        return QStringLiteral("%1 cannot be imported. %2").arg(documentPath, *problem);
    return document;
}

struct Backup {
    QString path; // empty when there was nothing to back up
    bool kept = false; // an identical backup was already there
};

// Keeps the current configuration in the backups folder, unless the newest
// backup already holds exactly these bytes (an import killed after its backup).
std::variant<Backup, QString> backUp(
    const QString &configPath, const BackupNaming &naming, const QString &backupsPath, const ImportOptions &options)
{
    const auto current = platform::readBytes(configPath);
    if (const auto *error = std::get_if<platform::Failure>(&current))
        return QStringLiteral("Cannot read the current configuration %1: %2").arg(configPath, error->localizedDescription());
    const QByteArray &previous = std::get<QByteArray>(current);

    if (const std::optional<platform::Failure> error = platform::makeFolders(backupsPath))
        return QStringLiteral("Cannot create the folder %1: %2").arg(backupsPath, error->localizedDescription());
    const QDir backups(backupsPath);
    const QStringList existing = naming.existing(backups);
    if (!existing.isEmpty()) {
        const QString newest = backups.filePath(existing.last());
        const auto newestBytes = platform::readBytes(newest);
        if (const auto *bytes = std::get_if<QByteArray>(&newestBytes); bytes && *bytes == previous)
            return Backup { newest, true };
    }
    const QString path = backups.filePath(naming.next(existing, options.now()));
    if (const std::optional<QString> error
        = writeAtomically(path, previous, fileMode(configPath), [&options] { options.checkpoint("backup written"); }))
        return QStringLiteral("Cannot back up the current configuration to %1: %2").arg(path, *error);
    options.checkpoint("backup in place");
    return Backup { path, false };
}

QString pruned(const BackupNaming &naming, const QString &backupsPath, const ImportOptions &options)
{
    QString problems;
    QDir backups(backupsPath);
    QStringList names = naming.existing(backups);
    while (names.size() > std::max(options.backupsToKeep, 1)) {
        const QString oldest = names.takeFirst();
        if (!backups.remove(oldest))
            problems += QStringLiteral(" (Could not remove the old backup %1.)").arg(oldest);
        options.checkpoint("backup pruned");
    }
    return problems;
}

} // namespace

std::optional<QString> findDocumentProblem(const QByteArray &document)
{
    if (!platform::decodeUtf8Strict(document))
        return QStringLiteral("The file is not valid UTF-8 text.");
    const auto parsed = platform::parseJson(document);
    if (const auto *error = std::get_if<platform::Failure>(&parsed))
        return error->localizedDescription();
    const platform::JsonValue value = std::get<platform::JsonValue>(parsed);
    // The configurator's own rule, so a commit is never refused for a document it calls valid.
    if (const std::optional<document::Problem> problem = document::problem(value))
        return describe(*problem, value);
    return std::nullopt;
}

ImportResult importConfiguration(const QString &configPath, const QString &documentPath, const ImportOptions &options)
{
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const auto read = readDocument(documentPath);
    if (const auto *refusal = std::get_if<QString>(&read))
        return refuse(*refusal);
    const QByteArray &document = std::get<QByteArray>(read);

    const QFileInfo config(configPath);
    const QString folder = config.absolutePath();
    if (const std::optional<platform::Failure> error = platform::makeFolders(folder))
        return refuse(QStringLiteral("Cannot create the folder %1: %2").arg(folder, error->localizedDescription()));

    // Held from the backup to the replace, so parallel imports neither lose a configuration nor share a backup name.
    auto lock = platform::FileLock::acquire(config.absoluteFilePath() + QStringLiteral(".lock"), lockTimeoutMs);
    if (const auto *error = std::get_if<platform::Failure>(&lock))
        return refuse(QStringLiteral("Another import of %1 is still running: %2").arg(configPath, error->localizedDescription()));
    options.checkpoint("locked");

    const BackupNaming naming(config);
    const QString backupsPath = QDir(folder).filePath(QStringLiteral("backups"));
    // Whatever an import killed halfway left behind; under the lock no other import is writing.
    platform::removeStaleTemporaries(
        folder, QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(config.fileName()))), started);
    platform::removeStaleTemporaries(backupsPath, naming.pattern, started);

    Backup backup;
    if (config.exists()) {
        auto made = backUp(configPath, naming, backupsPath, options);
        if (const auto *error = std::get_if<QString>(&made))
            return refuse(*error);
        backup = std::get<Backup>(made);
    }

    if (const std::optional<QString> error
        = writeAtomically(configPath, document, 0600, [&options] { options.checkpoint("before replace"); }))
        return refuse(QStringLiteral("Cannot write %1: %2").arg(configPath, *error));
    options.checkpoint("replaced");

    QString message = QStringLiteral("Imported the configuration into %1.").arg(configPath);
    if (!backup.path.isEmpty()) {
        message += QStringLiteral(" The previous one is kept as %1.").arg(backup.path);
        message += pruned(naming, backupsPath, options); // only once the new configuration is in place
    }
    return ImportResult { true, message };
}

} // namespace agent
