#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtEndian>

namespace {

void appendLength(QByteArray &bytes, qsizetype length)
{
    char big[4];
    qToBigEndian(quint32(length), big);
    bytes.append(big, 4);
}

} // namespace

// Packs PNG pictures into an Apple icon file whose entries hold the PNG data itself, as current
// icon files do: usage icnspack OUT TYPE=FILE... (TYPE a four-letter entry type such as ic07).
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (arguments.size() < 2) {
        err << "usage: icnspack OUT TYPE=FILE...\n";
        return 2;
    }
    const QString output = arguments.takeFirst();
    QByteArray entries;
    for (const QString &argument : std::as_const(arguments)) {
        const QRegularExpressionMatch entry = QRegularExpression(QStringLiteral("^([a-z0-9]{4})=(.+)$")).match(argument);
        if (!entry.hasMatch()) {
            err << "not TYPE=FILE: " << argument << "\n";
            return 2;
        }
        QFile png(entry.captured(2));
        if (!png.open(QIODevice::ReadOnly)) {
            err << "cannot read " << png.fileName() << "\n";
            return 1;
        }
        const QByteArray data = png.readAll();
        entries += entry.captured(1).toLatin1();
        appendLength(entries, data.size() + 8);
        entries += data;
    }
    QByteArray file("icns");
    appendLength(file, entries.size() + 8);
    file += entries;
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size()) {
        err << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
