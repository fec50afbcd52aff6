#include "updates/UpdaterSetup.h"

#include "platform/Identifiers.h"
#include "platform/Places.h"
#include "updates/UpdateLimits.h"

#include <QCoreApplication>
#include <QProcess>

namespace updates {

namespace {

bool startAndQuit(const QString &bundle, const QString &executable)
{
    if (!QProcess::startDetached(bundle + QStringLiteral("/Contents/MacOS/") + executable, {}))
        return false;
    QCoreApplication::quit();
    return true;
}

} // namespace

UpdaterSetup UpdaterSetup::fromBuild(const platform::Places &places)
{
    UpdaterSetup setup;
    const QString feed = identifiers::updateFeedURL();
    if (!feed.isEmpty())
        setup.feed = QUrl(feed, QUrl::StrictMode);
    setup.publicKey = QByteArray::fromBase64(identifiers::updatePublicKey().toLatin1());
    setup.version = identifiers::version();
    setup.bundle = places.bundle;
    setup.executable = QStringLiteral("TarnwickPro");
    setup.framework = places.bundle + QStringLiteral("/Contents/Frameworks/") + identifiers::updateFrameworkFile();
    setup.settingsFile = places.settingsFile(identifiers::bundleIdentifier());
    setup.downloads = places.temp;
    setup.maximumSize = buildMaximumUpdateSize;
    setup.restart = [executable = setup.executable](const QString &bundle) { return startAndQuit(bundle, executable); };
    return setup;
}

} // namespace updates
