#include "gui/AppDelegate.h"

#include "core/ServiceAction.h"
#include "gui/widgets/ServiceButton.h"
#include "platform/Background.h"

#include <QLabel>

void AppDelegate::manageService(const QString &action)
{
    if (busy)
        return; // dropped, not queued: one action at a time
    busy = true;
    enableButton->setEnabled(false);
    status->setText(QStringLiteral("Updating background service\u2026"));
    platform::runInBackground(
        this, [places = m_places, action] { return service::runServiceAction(places, action); },
        [this](const service::ActionOutcome &outcome) {
            busy = false;
            refreshService();
            if (outcome.success && outcome.action == QLatin1String("remove")) {
                finishUninstall();
                emit serviceActionFinished();
                return;
            }
            if (const auto text = service::actionStatusText(outcome))
                status->setText(*text);
            if (outcome.success) {
                status->setToolTip(QString());
            } else {
                status->setToolTip(outcome.message);
                service::recordFailure(m_places.serviceActionLog(), outcome.message);
            }
            emit serviceActionFinished();
        });
}

void AppDelegate::enableService()
{
    if (!enableButton->active() && entries.isEmpty())
        return;
    manageService(enableButton->active() ? QStringLiteral("disable") : QStringLiteral("enable"));
}
