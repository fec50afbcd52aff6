#include "updates/framework/Archive.h"

#include <QDir>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace updates {

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

QString failure(archive *from)
{
    const char *text = archive_error_string(from);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("the archive cannot be read");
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

bool isPlainEntry(archive_entry *entry)
{
    const auto type = archive_entry_filetype(entry);
    // A hard link could name any file of the machine as its target.
    return (type == AE_IFREG || type == AE_IFDIR || type == AE_IFLNK) && !archive_entry_hardlink(entry);
}

std::optional<QString> copyData(archive *from, archive *to)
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
        if (archive_write_data_block(to, block, size, offset) != ARCHIVE_OK)
            return failure(to);
    }
}

} // namespace

std::optional<QString> unpackArchive(const QString &archivePath, const QString &folder)
{
    Reader reader = openReader();
    Writer writer = openWriter();
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return failure(reader.get());
    // Entries are written below the folder by full path; the name itself must stay relative.
    const QByteArray root = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath())) + '/';
    for (;;) {
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next != ARCHIVE_OK)
            return failure(reader.get());
        if (!isPlainEntry(entry))
            return QStringLiteral("the archive holds an entry that is neither file, folder nor symbolic link");
        const char *name = archive_entry_pathname(entry);
        if (!name || name[0] == '/')
            return QStringLiteral("the archive holds an absolute path");
        archive_entry_set_pathname(entry, (root + name).constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return failure(writer.get());
        if (archive_entry_size(entry) > 0)
            if (auto error = copyData(reader.get(), writer.get()))
                return error;
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return failure(writer.get());
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return failure(writer.get());
    return std::nullopt;
}

} // namespace updates
