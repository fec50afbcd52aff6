#include "service/StatusCheck.h"

#include "platform/Files.h"
#include "platform/Identifiers.h"

namespace service {

QStringList probedLabels()
{
    return {identifiers::serviceLabel(), identifiers::serviceLabelLowerCase(), identifiers::legacyServiceLabel()};
}

ServiceStatus classify(const QList<LabelAnswer> &answers, bool startup)
{
    ServiceStatus status;
    status.startup = startup;
    for (const LabelAnswer &answer : answers) {
        if (!answer.print) {
            status.unavailable = true;
            continue;
        }
        const QString &output = answer.print->output;
        if (answer.print->status != 0) {
            if (!output.contains(QLatin1String("Could not find service"))
                && !output.contains(QLatin1String("Could not find specified service")))
                status.unavailable = true;
            continue;
        }
        status.loaded = true;
        if (!status.running)
            status.running = output.contains(QLatin1String("state = running"));
    }

    using Colour = ServiceStatus::Colour;
    if (status.running) {
        status.stateText = QStringLiteral("\u25CF Running");
        status.colour = Colour::Green;
    } else if (status.loaded) {
        status.stateText = QStringLiteral("\u25CF Starting / restarting");
        status.colour = Colour::Orange;
    } else if (status.unavailable) {
        status.stateText = QStringLiteral("\u25CF Status unavailable");
        status.colour = Colour::Orange;
    } else if (status.startup) {
        status.stateText = QStringLiteral("\u25CF Stopped");
    } else {
        status.stateText = QStringLiteral("\u25CF Disabled");
    }
    status.startupText = startup ? QStringLiteral("Configured to start at login")
                                 : QStringLiteral("Automatic startup is not configured");
    return status;
}

ServiceStatus checkService(const platform::Places &places)
{
    bool startup = false;
    QList<LabelAnswer> answers;
    for (const QString &label : probedLabels()) {
        if (!startup)
            startup = platform::exists(places.launchAgentFile(label));
        const auto run = platform::runProcess(places.launchctl, {QStringLiteral("print"), QStringLiteral("gui/%1/%2").arg(places.uid).arg(label)});
        LabelAnswer answer;
        if (const auto *output = std::get_if<platform::ProcessOutput>(&run))
            answer.print = *output;
        answers.append(answer);
    }
    return classify(answers, startup);
}

} // namespace service
