#include "updates/framework/Archive.h"

#include <QDir>
#include <QLocale>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <variant>

namespace updates {

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

QString failure(archive *from)
{
    const char *text = archive_error_string(from);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("the archive cannot be read");
}

QString bytes(qint64 size)
{
    return QLocale::c().formattedDataSize(size);
}

Reader openReader()
{
    Reader reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_bzip2(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_zip(reader.get());
    return reader;
}

Writer openWriter()
{
    Writer writer(archive_write_disk_new(), &archive_write_free);
    archive_write_disk_set_options(writer.get(),
        ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    return writer;
}

// The entry's path as parts, without "." parts.
QStringList partsOf(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// A link may point only inside the bundle, judged by its text: the links a bundle's
// frameworks use are relative and stay inside. What the links make together is checked
// on disk once they are unpacked.
std::optional<QString> unsafeLink(const QStringList &parts, const QString &target, const QString &bundleName)
{
    const QString name = parts.join(QLatin1Char('/'));
    if (parts == QStringList { bundleName })
        return QStringLiteral("the archive’s %1 is a link, not a folder").arg(bundleName);
    QStringList reached = parts.mid(0, parts.size() - 1);
    bool out = target.isEmpty() || target.startsWith(QLatin1Char('/'));
    for (const QString &part : partsOf(target)) {
        if (out)
            break;
        if (part != QLatin1String(".."))
            reached.append(part);
        else if (reached.isEmpty())
            out = true;
        else
            reached.removeLast();
    }
    if (out || reached.value(0) != bundleName)
        return QStringLiteral("the archive holds a link that points out of %1 (%2 → %3)").arg(bundleName, name, target);
    return std::nullopt;
}

std::optional<QString> unsafeEntry(archive_entry *entry, const QString &bundleName)
{
    const char *raw = archive_entry_pathname(entry);
    if (!raw || !*raw)
        return QStringLiteral("the archive holds an entry without a name");
    const QString path = QFile::decodeName(raw);
    if (path.startsWith(QLatin1Char('/')))
        return QStringLiteral("the archive holds an absolute path");
    const QStringList parts = partsOf(path);
    if (parts.contains(QStringLiteral("..")))
        return QStringLiteral("the archive holds a path that leads out of it (%1)").arg(path);
    // A hard link could name any file of the machine as its target.
    if (archive_entry_hardlink(entry))
        return QStringLiteral("the archive holds a hard link (%1)").arg(path);
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        return std::nullopt;
    case AE_IFLNK:
        return unsafeLink(parts, QFile::decodeName(archive_entry_symlink(entry)), bundleName);
    default:
        return QStringLiteral("the archive holds %1, which is neither file, folder nor symbolic link").arg(path);
    }
}

QString tooLarge(qint64 maximumSize)
{
    return QStringLiteral("it unpacks to more than %1, the largest update TarnwickPro accepts").arg(bytes(maximumSize));
}

// Reads every header without writing anything: the entries' safety and their total size.
std::variant<qint64, QString> survey(const QByteArray &archivePath, const ArchiveRules &rules)
{
    Reader reader = openReader();
    if (archive_read_open_filename(reader.get(), archivePath.constData(), 64 * 1024) != ARCHIVE_OK)
        return failure(reader.get());
    qint64 total = 0;
    for (qint64 entries = 1;; ++entries) {
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            return total;
        if (next != ARCHIVE_OK)
            return failure(reader.get());
        // Empty files cost no bytes but each takes an inode.
        if (entries > rules.maximumEntries)
            return QStringLiteral("it holds more than %1 items").arg(rules.maximumEntries);
        if (auto unsafe = unsafeEntry(entry, rules.bundleName))
            return *unsafe;
        // The size a header gives is the file's whole length, holes of a sparse file included.
        const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        if (size < 0 || size > rules.maximumSize - total)
            return tooLarge(rules.maximumSize);
        total += size;
    }
}

std::optional<QString> copyData(archive *from, archive *to, qint64 &left, qint64 maximumSize)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int result = archive_read_data_block(from, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            return std::nullopt;
        if (result != ARCHIVE_OK)
            return failure(from);
        // Counted again as written: a zip entry's size need not be known before its data.
        if (size > static_cast<quint64>(left))
            return tooLarge(maximumSize);
        left -= static_cast<qint64>(size);
        if (archive_write_data_block(to, block, size, offset) != ARCHIVE_OK)
            return failure(to);
    }
}

} // namespace

std::optional<QString> unpackArchive(const QString &archivePath, const QString &folder, const ArchiveRules &rules)
{
    const QByteArray file = QFile::encodeName(archivePath);
    const auto surveyed = survey(file, rules);
    if (const auto *reason = std::get_if<QString>(&surveyed))
        return *reason;
    const qint64 needed = std::get<qint64>(surveyed);
    if (rules.freeSpace >= 0 && needed > rules.freeSpace)
        return QStringLiteral("it needs %1 and only %2 are free beside %3")
            .arg(bytes(needed), bytes(rules.freeSpace), rules.bundleName);

    Reader reader = openReader();
    Writer writer = openWriter();
    if (archive_read_open_filename(reader.get(), file.constData(), 64 * 1024) != ARCHIVE_OK)
        return failure(reader.get());
    // Entries are written below the folder by full path; the name itself must stay relative.
    const QByteArray root = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath())) + '/';
    qint64 left = rules.maximumSize;
    for (;;) {
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next != ARCHIVE_OK)
            return failure(reader.get());
        // Checked again as written, as the archive is read a second time.
        if (auto unsafe = unsafeEntry(entry, rules.bundleName))
            return *unsafe;
        archive_entry_set_pathname(entry, (root + archive_entry_pathname(entry)).constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return failure(writer.get());
        if (archive_entry_size(entry) > 0 || !archive_entry_size_is_set(entry))
            if (auto error = copyData(reader.get(), writer.get(), left, rules.maximumSize))
                return error;
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return failure(writer.get());
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return failure(writer.get());
    return std::nullopt;
}

} // namespace updates
