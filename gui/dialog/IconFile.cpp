#include "gui/dialog/IconFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

namespace {

constexpr qint64 largestIconFile = 16 * 1024 * 1024;

} // namespace

QImage readIconFile(const QString &path, const QSize &frame)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestIconFile)
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 8 || !bytes.startsWith("icns"))
        return {};
    // Entries: a four-letter type, a big-endian length that counts its own 8 bytes, then the data.
    // Only the chosen entry is decoded; a PNG's size stands in its header.
    QByteArray covering, largest;
    QSize coveringSize, largestSize;
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at + 4);
        if (length < 8 || length > quint64(bytes.size() - at))
            break;
        const QByteArray data = bytes.mid(at + 8, length - 8);
        at += length;
        if (data.size() < 24 || !data.startsWith("\x89PNG\r\n\x1a\n") || data.mid(12, 4) != "IHDR")
            continue; // the older packed formats, which only a plugin reads
        const QSize size(
            int(qFromBigEndian<quint32>(data.constData() + 16)), int(qFromBigEndian<quint32>(data.constData() + 20)));
        if (size.width() >= frame.width() && size.height() >= frame.height()
            && (covering.isNull() || size.width() < coveringSize.width())) {
            covering = data;
            coveringSize = size;
        }
        if (size.width() > largestSize.width()) {
            largest = data;
            largestSize = size;
        }
    }
    QByteArray chosen = covering.isNull() ? largest : covering;
    QBuffer buffer(&chosen);
    // Told the format and kept from guessing, the reader uses Qt's own PNG reader and asks no plugin.
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
