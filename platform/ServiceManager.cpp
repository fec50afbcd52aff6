#include "platform/ServiceManager.h"

#include "platform/Files.h"

#include <QMap>

namespace platform {

namespace {

std::optional<ProcessOutput> ask(const QString &program, const QStringList &arguments)
{
    const auto run = runProcess(program, arguments);
    if (const auto *output = std::get_if<ProcessOutput>(&run))
        return *output;
    return std::nullopt;
}

QString unitName(const QString &label)
{
    return label + QStringLiteral(".service");
}

// "Name=value" lines, as `systemctl show` prints them.
QMap<QString, QString> properties(const QString &output)
{
    QMap<QString, QString> result;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            result.insert(line.left(equals), line.mid(equals + 1));
    }
    return result;
}

} // namespace

QString serviceDefinitionFile(const Places &places, const QString &label)
{
    if (places.serviceManager == ServiceManager::Systemd)
        return places.systemdUnitFile(unitName(label));
    return places.launchAgentFile(label);
}

QString loginWantsLink(const Places &places, const QString &label)
{
    return places.systemdUserFolder + QStringLiteral("/default.target.wants/") + unitName(label);
}

LabelStatus askServiceManager(const Places &places, const QString &label)
{
    const bool definitionExists = exists(serviceDefinitionFile(places, label));
    if (places.serviceManager == ServiceManager::Systemd)
        return readSystemctlShow(
            ask(places.systemctl,
                { QStringLiteral("--user"), QStringLiteral("show"),
                    QStringLiteral("--property=LoadState,ActiveState,SubState,UnitFileState"), unitName(label) }),
            definitionExists, exists(loginWantsLink(places, label))); // a link to nowhere starts nothing
    return readLaunchctlPrint(
        ask(places.launchctl, { QStringLiteral("print"), QStringLiteral("gui/%1/%2").arg(places.uid).arg(label) }),
        definitionExists);
}

bool serviceEnabled(const Places &places, const QString &label)
{
    if (places.serviceManager == ServiceManager::Systemd)
        return askServiceManager(places, label).startsAtLogin;
    if (!exists(serviceDefinitionFile(places, label)))
        return false;
    const std::optional<bool> disabled = readLaunchctlDisabled(
        ask(places.launchctl, { QStringLiteral("print-disabled"), QStringLiteral("gui/%1").arg(places.uid) }), label);
    return disabled == false;
}

std::optional<bool> readLaunchctlDisabled(const std::optional<ProcessOutput> &answer, const QString &label)
{
    if (!answer || answer->status != 0)
        return std::nullopt;
    const QString key = QLatin1Char('"') + label + QStringLiteral("\" =>");
    for (const QString &line : answer->output.split(QLatin1Char('\n'))) {
        const QString entry = line.trimmed();
        if (!entry.startsWith(key))
            continue;
        const QString value = entry.mid(key.size()).trimmed();
        return value == QLatin1String("disabled") || value == QLatin1String("true");
    }
    return false; // not named: as launchd starts an agent by default
}

LabelStatus readLaunchctlPrint(const std::optional<ProcessOutput> &answer, bool definitionExists)
{
    LabelStatus status;
    status.startsAtLogin = definitionExists;
    if (!answer)
        return status;
    const QString &output = answer->output;
    if (answer->status != 0) {
        if (output.contains(QLatin1String("Could not find service"))
            || output.contains(QLatin1String("Could not find specified service")))
            status.state = ServiceState::NotLoaded;
        return status;
    }
    status.state = output.contains(QLatin1String("state = running")) ? ServiceState::Running : ServiceState::LoadedNotRunning;
    return status;
}

LabelStatus readSystemctlShow(const std::optional<ProcessOutput> &answer, bool definitionExists, bool wantedAtLogin)
{
    LabelStatus status;
    // Without the manager's word, the next login still starts what the link names.
    status.startsAtLogin = wantedAtLogin;
    if (!answer || answer->status != 0)
        return status;
    const QMap<QString, QString> values = properties(answer->output);
    if (!values.contains(QStringLiteral("LoadState")) || !values.contains(QStringLiteral("ActiveState")))
        return status;
    status.startsAtLogin = definitionExists && values.value(QStringLiteral("UnitFileState")) == QLatin1String("enabled");
    const QString active = values.value(QStringLiteral("ActiveState"));
    if (active == QLatin1String("active") && values.value(QStringLiteral("SubState")) == QLatin1String("running"))
        status.state = ServiceState::Running;
    else if (active == QLatin1String("failed"))
        status.state = ServiceState::Failed;
    else if (values.value(QStringLiteral("LoadState")) == QLatin1String("not-found") || active == QLatin1String("inactive"))
        // systemd keeps a stopped unit's definition loaded only because it was asked about it:
        // to the window that is a service that is not loaded, as after a launchd bootout.
        status.state = ServiceState::NotLoaded;
    else
        status.state = ServiceState::LoadedNotRunning;
    return status;
}

} // namespace platform
