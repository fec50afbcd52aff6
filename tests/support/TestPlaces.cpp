#include "TestPlaces.h"

#include "FixtureData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestPlaces::TestPlaces()
{
    if (!m_root.isValid())
        qFatal("no temporary folder");
    const QString root = m_root.path();
    QDir().mkpath(root + QStringLiteral("/home"));
    QDir().mkpath(root + QStringLiteral("/tmp"));
    places = placesIn(root);
    QDir().mkpath(places.resources);
    QFile::copy(QStringLiteral(TARNWICK_TEST_ICON), places.resource(QStringLiteral("TarnwickPro.icns")));

    service = std::make_unique<FakeProgram>(places.resource(QStringLiteral("TarnwickPro")));
    launchctl = std::make_unique<FakeProgram>(places.launchctl);
    launchctl->respond(QStringLiteral("Bad request.\nCould not find service \"x\" in domain for port\n"), 113);
}

platform::Places TestPlaces::placesIn(const QString &root)
{
    platform::Places places = platform::Places::forBundle(root + QStringLiteral("/Applications/TarnwickPro.app"),
                                                          root + QStringLiteral("/home"), root + QStringLiteral("/tmp"), 501);
    places.launchctl = root + QStringLiteral("/bin/launchctl");
    places.bash = QStringLiteral("/bin/bash");
    places.osascript = root + QStringLiteral("/bin/osascript");
    return places;
}

QString TestPlaces::configPath() const
{
    return places.inHome(QStringLiteral("Library/Application Support/TarnwickPro/config.json"));
}

void TestPlaces::writeConfig(const QByteArray &bytes) const
{
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    writeFile(configPath(), bytes);
}
