#include "updates/framework/BundleVersion.h"

#include "updates/framework/Feed.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace updates {

namespace {

constexpr qint64 propertyListLimit = 1024 * 1024;

// The text values of the top dictionary of an XML property list; nothing when it is none.
std::optional<QHash<QString, QString>> readStrings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > propertyListLimit)
        return std::nullopt;
    QXmlStreamReader xml(file.read(propertyListLimit));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !xml.readNextStartElement()
        || xml.name() != QLatin1String("dict"))
        return std::nullopt;
    QHash<QString, QString> strings;
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
            continue;
        }
        if (xml.name() == QLatin1String("string"))
            strings.insert(key, xml.readElementText());
        else
            xml.skipCurrentElement();
        key.clear();
    }
    if (xml.hasError())
        return std::nullopt;
    return strings;
}

} // namespace

std::optional<QString> wrongBundleVersion(const QString &bundle, const QString &announced, const QString &running)
{
    const auto strings = readStrings(bundle + QStringLiteral("/Contents/Info.plist"));
    const QString shown = strings ? strings->value(QStringLiteral("CFBundleShortVersionString")) : QString();
    const QString build = strings ? strings->value(QStringLiteral("CFBundleVersion")) : QString();
    const std::optional<QVersionNumber> number = parseVersion(shown);
    if (!number)
        return QStringLiteral("The downloaded update does not say which version it is, and was deleted.");
    if (build != shown)
        return QStringLiteral("The downloaded update gives two versions, %1 and %2, and was deleted.").arg(shown, build);
    if (shown != announced)
        return QStringLiteral("The downloaded update is TarnwickPro %1, not %2 as announced, and was deleted.")
            .arg(shown, announced);
    const std::optional<QVersionNumber> current = parseVersion(running);
    if (current && *number <= *current)
        return QStringLiteral("The downloaded update is TarnwickPro %1, which is not newer than this copy (%2), and was deleted.")
            .arg(shown, running);
    return std::nullopt;
}

} // namespace updates
