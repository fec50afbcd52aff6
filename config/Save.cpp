#include "app/AppDelegate.h"

#include "config/IdentityCheck.h"
#include "config/Probe.h"
#include "platform/Background.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <QLabel>
#include <QUuid>

namespace {

// Back on the main thread with the check's outcome for the snapshot it was given.
void completeSave(AppDelegate &delegate, const QString &snapshot, const identity::Outcome &outcome)
{
    delegate.busy = false;
    if (!platform::sameText(delegate.editor, snapshot)) {
        // Reload replaced the draft meanwhile: the check speaks for a document no longer shown.
        delegate.alert(QStringLiteral("The draft changed. Please Save again."));
        return;
    }
    if (const auto *error = std::get_if<platform::Error>(&outcome)) {
        delegate.reload(); // the window shows the configuration in force
        delegate.alert(QStringLiteral("Cannot save until radio details are resolved: ") + error->localizedDescription());
        delegate.status->setText(QStringLiteral("Not saved; existing configuration unchanged."));
        return;
    }
    const QString checked = platform::decodeUtf8(std::get<QByteArray>(outcome));
    if (checked == delegate.editor) {
        delegate.showRadios(delegate.entries); // nothing was filled in: the list already holds these radios
    } else {
        delegate.editor = checked;
        delegate.refreshRadios();
    }
    delegate.writeConfig();
}

QString newDocumentPath(const platform::Places &places)
{
    return places.temp + QStringLiteral("/TarnwickPro-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".json");
}

} // namespace

void AppDelegate::save()
{
    if (busy)
        return; // dropped, not queued
    const QString snapshot = editor;
    busy = true;
    status->setText(QStringLiteral("Checking radio identities before saving\u2026"));
    platform::runInBackground(
        this,
        [snapshot, places = places()] {
            return identity::check(snapshot, [&places](const QString &address) { return probe::discovery(places, address); });
        },
        [this, snapshot](const identity::Outcome &outcome) {
            completeSave(*this, snapshot, outcome);
            emit saveFinished();
        });
}

void AppDelegate::writeConfig()
{
    const QString path = newDocumentPath(places());
    std::optional<platform::Error> failure = platform::writeNewFile(path, editor.toUtf8());
    const bool created = !failure;
    if (!failure) {
        // Once started, the job replaces the file on its own; quitting must not cut it off halfway.
        const auto run = platform::runProcessOutlivingQuit(places().resource(QStringLiteral("TarnwickPro")),
            { QStringLiteral("--config"), configURL, QStringLiteral("--import"), path });
        if (const auto *ran = std::get_if<platform::ProcessOutput>(&run)) {
            if (ran->status == 0) {
                status->setText(
                    QStringLiteral("Saved. Previous configuration backed up; running service reloads automatically."));
            } else {
                reload();
                alert(ran->output);
            }
        } else {
            failure = std::get<platform::Error>(run);
        }
    }
    if (failure) {
        reload();
        alert(QStringLiteral("Save failed: ") + failure->printed());
    }
    // A refused create leaves nothing of ours at the path, and what was there is not ours to remove.
    if (created)
        platform::removeFile(path); // a failure to remove is ignored
}
