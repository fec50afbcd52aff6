#include "app/AppDelegate.h"

#include "app/ServiceButton.h"
#include "app/Styles.h"
#include "platform/Background.h"
#include "service/StatusCheck.h"

#include <QLabel>

namespace {

QColor colourOf(service::ServiceStatus::Colour colour)
{
    switch (colour) {
    case service::ServiceStatus::Colour::Green:
        return styles::systemGreen();
    case service::ServiceStatus::Colour::Orange:
        return styles::systemOrange();
    case service::ServiceStatus::Colour::Red:
        return styles::systemRed();
    case service::ServiceStatus::Colour::Secondary:
        break;
    }
    return styles::secondaryLabelColor();
}

} // namespace

void AppDelegate::refreshService()
{
    if (checkingService)
        return; // dropped, not queued: one check at a time
    checkingService = true;
    platform::runInBackground(
        this, [places = m_places] { return service::checkService(places); },
        [this](const service::ServiceStatus &result) {
            serviceStateKnown = true;
            enableButton->setActive(result.running);
            enableButton->setText(result.running ? QStringLiteral("Enabled") : QStringLiteral("Enable"));
            enableButton->setEnabled(!busy && (result.running || !entries.isEmpty()));
            checkingService = false;
            serviceState->setText(result.stateText);
            serviceState->setToolTip(result.stateToolTip);
            serviceStartup->setText(result.startupText);
            QPalette palette = serviceState->palette();
            palette.setColor(QPalette::WindowText, colourOf(result.colour));
            serviceState->setPalette(palette);
            emit serviceChecked();
        });
}
