#include "core/ServiceAction.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <QFileInfo>

namespace service {

ActionOutcome runServiceAction(const platform::Places &places, const QString &action)
{
    // Not cut off at quit: an action stopped halfway would leave the service neither
    // as it was nor as asked (unloaded but not yet loaded again, say).
    const auto run
        = platform::runProcessOutlivingQuit(places.bash, { places.resource(QStringLiteral("ManageService.command")), action });
    if (const auto *error = std::get_if<platform::Failure>(&run))
        return ActionOutcome { false, action, error->localizedDescription() };
    const auto &output = std::get<platform::ProcessOutput>(run);
    if (output.status == 0)
        return ActionOutcome { true, action, output.output };
    return ActionOutcome { false, action, QStringLiteral("Service update failed: ") + output.output };
}

std::optional<QString> actionStatusText(const ActionOutcome &outcome)
{
    if (!outcome.success)
        return QStringLiteral("Could not update service. See service-action.log in Show Files.");
    if (outcome.action == QLatin1String("enable"))
        return QStringLiteral("Service enabled");
    if (outcome.action == QLatin1String("disable"))
        return QStringLiteral("Service disabled");
    if (outcome.action == QLatin1String("update"))
        return QStringLiteral("Service updated");
    return std::nullopt;
}

void recordFailure(const QString &logFile, const QString &message)
{
    // The folder may not exist yet when the very first action fails; the status
    // line sends the user to the log, so it should be there to find.
    if (platform::succeeded(platform::makeFolders(QFileInfo(logFile).absolutePath())))
        (void)platform::writeFileAtomically(logFile, message.toUtf8());
}

} // namespace service
