#include "TestPlaces.h"

#include "FixtureData.h"
#include "updates/HollinUpdates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

platform::Desktop TestPlaces::testedDesktop()
{
    // Chosen by the test registration, so each suite can run against either variant's places.
    return qEnvironmentVariable("TARNWICK_TEST_DESKTOP") == QStringLiteral("linux") ? platform::Desktop::Linux
                                                                                    : platform::Desktop::MacOS;
}

namespace {

// The process-wide updater, made on the first launch, keeps its flag in a
// folder of its own and has no feed, so no test reaches a real address.
void prepareQuietUpdater()
{
    static QTemporaryDir folder;
    static const bool prepared = [] {
        updates::UpdaterSetup setup;
        setup.version = QStringLiteral("1.0.0");
        setup.settingsFile = folder.filePath(QStringLiteral("updates.conf"));
        setup.downloads = folder.path();
        setup.restart = [](const QString &) { return false; };
        HollinUpdates::prepare(setup);
        return true;
    }();
    Q_UNUSED(prepared);
}

} // namespace

TestPlaces::TestPlaces()
{
    if (!m_root.isValid())
        qFatal("no temporary folder");
    prepareQuietUpdater();
    const QString root = m_root.path();
    QDir().mkpath(root + QStringLiteral("/home"));
    QDir().mkpath(root + QStringLiteral("/tmp"));
    places = placesIn(root);
    QDir().mkpath(places.resources);
    QFile::copy(QStringLiteral(TARNWICK_TEST_ICON), places.resource(QStringLiteral("TarnwickPro.icns")));

    service = std::make_unique<FakeProgram>(places.resource(QStringLiteral("TarnwickPro")));
    const bool systemd = places.serviceManager == platform::ServiceManager::Systemd;
    serviceManager = std::make_unique<FakeProgram>(systemd ? places.systemctl : places.launchctl);
    serviceManager->setBehaviour(notLoaded());
}

platform::Places TestPlaces::placesIn(const QString &root)
{
    const QString bundle = root + QStringLiteral("/Applications/TarnwickPro.app");
    platform::Places places = testedDesktop() == platform::Desktop::Linux
        ? platform::Places::forLinux(bundle, root + QStringLiteral("/home"), root + QStringLiteral("/tmp"), 501)
        : platform::Places::forMacOS(bundle, root + QStringLiteral("/home"), root + QStringLiteral("/tmp"), 501);
    places.launchctl = root + QStringLiteral("/bin/launchctl");
    places.systemctl = root + QStringLiteral("/bin/systemctl");
    places.bash = QStringLiteral("/bin/bash");
    places.osascript = root + QStringLiteral("/bin/osascript");
    places.pkexec = root + QStringLiteral("/bin/pkexec");
    places.chown = QStringLiteral("/bin/chown"); // real, as bash: the fake prompts run what they are handed
    return places;
}

QString TestPlaces::notLoaded() const
{
    if (places.serviceManager == platform::ServiceManager::Systemd)
        return QStringLiteral("printf 'LoadState=not-found\\nActiveState=inactive\\nSubState=dead\\nUnitFileState=\\n'\nexit 0");
    return QStringLiteral("printf 'Bad request.\\nCould not find service \"x\" in domain for port\\n'\nexit 113");
}

QString TestPlaces::runningUnder(const QString &label) const
{
    if (places.serviceManager == platform::ServiceManager::Systemd)
        return QStringLiteral(
                   "case \"$*\" in *' %1.service')\n"
                   "  printf 'LoadState=loaded\\nActiveState=active\\nSubState=running\\nUnitFileState=enabled\\n'; exit 0;;\n"
                   "esac\n")
                   .arg(label)
            + notLoaded();
    return QStringLiteral("case \"$2\" in */%1) printf 'gui/501/x = {\\n\\tstate = running\\n}\\n'; exit 0;; esac\n").arg(label)
        + notLoaded();
}

QString TestPlaces::configPath() const
{
    return places.configFile();
}

void TestPlaces::writeConfig(const QByteArray &bytes) const
{
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    writeFile(configPath(), bytes);
}
