#include "platform/Places.h"

#include <QCoreApplication>
#include <QDir>
#include <unistd.h>

namespace platform {

Places Places::fromSystem()
{
    const QString bundle = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    return forBundle(bundle, QDir::homePath(), QDir::tempPath(), ::getuid());
}

Places Places::forBundle(const QString &bundle, const QString &home, const QString &temp, uint uid)
{
    Places places;
    places.bundle = QDir::cleanPath(bundle);
    places.resources = places.bundle + QStringLiteral("/Contents/Resources");
    places.home = home;
    places.temp = temp;
    places.uid = uid;
    return places;
}

} // namespace platform
