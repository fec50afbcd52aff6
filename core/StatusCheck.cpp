#include "core/StatusCheck.h"

#include "platform/Identifiers.h"

namespace service {

QStringList probedLabels()
{
    return { identifiers::serviceLabel(), identifiers::serviceLabelLowerCase(), identifiers::legacyServiceLabel() };
}

ServiceStatus classify(const QList<platform::ServiceState> &states, bool startup)
{
    using platform::ServiceState;
    ServiceStatus status;
    status.startup = startup;
    QString failedLabel;
    for (qsizetype index = 0; index < states.size(); ++index) {
        const ServiceState state = states[index];
        if (state == ServiceState::Failed && !status.failed) {
            status.failed = true;
            failedLabel = probedLabels().value(index);
        }
        status.unavailable = status.unavailable || state == ServiceState::Unavailable;
        status.loaded = status.loaded || state == ServiceState::Running || state == ServiceState::LoadedNotRunning;
        status.running = status.running || state == ServiceState::Running;
    }

    using Colour = ServiceStatus::Colour;
    if (status.running) {
        status.stateText = QStringLiteral("\u25CF Running");
        status.colour = Colour::Green;
    } else if (status.loaded) {
        status.stateText = QStringLiteral("\u25CF Starting / restarting");
        status.colour = Colour::Orange;
    } else if (status.failed) {
        // Not "Stopped": the user did not stop it, and its log says why it ended.
        status.stateText = QStringLiteral("\u25CF Failed");
        status.colour = Colour::Red;
        status.stateToolTip = QStringLiteral("The background service stopped with an error. To read its log, run: "
                                             "journalctl --user -u %1")
                                  .arg(failedLabel);
    } else if (status.unavailable) {
        status.stateText = QStringLiteral("\u25CF Status unavailable");
        status.colour = Colour::Orange;
    } else if (status.startup) {
        status.stateText = QStringLiteral("\u25CF Stopped");
    } else {
        status.stateText = QStringLiteral("\u25CF Disabled");
    }
    status.startupText
        = startup ? QStringLiteral("Configured to start at login") : QStringLiteral("Automatic startup is not configured");
    return status;
}

ServiceStatus checkService(const platform::Places &places)
{
    bool startup = false;
    QList<platform::ServiceState> states;
    for (const QString &label : probedLabels()) {
        const platform::LabelStatus status = platform::askServiceManager(places, label);
        startup = startup || status.startsAtLogin;
        states.append(status.state);
    }
    return classify(states, startup);
}

} // namespace service
