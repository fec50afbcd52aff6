#include "gui/AppDelegate.h"

#include "core/Adding.h"
#include "core/Probe.h"
#include "platform/Background.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Back on the main thread with what the radio at the address said about itself.
void completeDiscovery(AppDelegate &delegate, const QString &address, const QString &snapshot, const probe::Outcome &probed)
{
    delegate.busy = false;
    if (!platform::sameText(delegate.editor, snapshot)) {
        // Reload replaced the draft meanwhile: the details were read for a document no longer shown.
        delegate.alert(QStringLiteral("The draft changed. Please discover again."));
        return;
    }
    const adding::Outcome outcome = adding::withRadio(snapshot, address, probed);
    if (std::holds_alternative<adding::AlreadyListed>(outcome)) {
        delegate.alert(QStringLiteral("This radio is already in the configuration."));
        return;
    }
    if (const auto *error = std::get_if<platform::Error>(&outcome)) {
        delegate.alert(error->localizedDescription());
        delegate.status->setText(QStringLiteral("Discovery failed; no entry was added."));
        return;
    }
    delegate.json(std::get<platform::JsonObject>(outcome));
    delegate.save();
}

} // namespace

void AppDelegate::addRadio()
{
    if (busy)
        return;
    QLineEdit field;
    field.setPlaceholderText(QStringLiteral("Radio IPv4 address"));
    if (!dialog(QStringLiteral("Add Radio"),
            QStringLiteral("Connect your VPN and enter the radio\u2019s IP address. Its details will be read automatically."), {},
            true, &field))
        return;
    // Only the ends are trimmed: whatever else was typed is the probe's to judge.
    const QString address = field.text().trimmed();
    const QString snapshot = editor;
    busy = true;
    status->setText(QStringLiteral("Reading radio details from ") + address + QStringLiteral("\u2026"));
    platform::runInBackground(
        this, [places = places(), address] { return probe::discovery(places, address); },
        [this, address, snapshot](const probe::Outcome &probed) {
            completeDiscovery(*this, address, snapshot, probed);
            emit discoveryFinished();
        });
}
