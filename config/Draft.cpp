#include "app/AppDelegate.h"

#include "app/RadioList.h"
#include "app/ServiceButton.h"
#include "config/Document.h"
#include "config/Rewrite.h"
#include "platform/Files.h"
#include "platform/Json.h"

#include <QLabel>

void AppDelegate::reload()
{
    const std::optional<QString> text = platform::readText(configURL);
    if (!text) {
        emptyConfig(); // a missing file stays missing: only a commit writes it
        return;
    }
    editor = *text; // as read: the next rewrite reformats it
    refreshRadios();
    status->setText(QStringLiteral("Configuration loaded"));
}

void AppDelegate::refreshRadios()
{
    m_read = rewrite::read(editor);
    const std::optional<QList<platform::JsonObject>> listed
        = m_read.document ? document::usableRadios(*m_read.document) : std::nullopt;
    showRadios(listed.value_or(QList<platform::JsonObject>()));
}

void AppDelegate::showRadios(QList<platform::JsonObject> listed)
{
    const int previous = selectedRow();
    entries = std::move(listed);

    m_model->reloadData();
    if (!entries.isEmpty())
        selectRow(previous < 0 ? 0 : std::min(previous, int(entries.size()) - 1));
    updateDetails();

    // Before the first status check the button's action would guess the service's state.
    enableButton->setEnabled(serviceStateKnown && !busy && (enableButton->active() || !entries.isEmpty()));
    enableButton->setToolTip(
        entries.isEmpty() ? QStringLiteral("Add or import a radio before enabling the service.") : QString());
}

void AppDelegate::json(const platform::JsonValue &document)
{
    writeDraft(document);
}

bool AppDelegate::writeDraft(const platform::JsonValue &document)
{
    const std::optional<QString> text = document::draftText(document);
    if (!text)
        return false; // the draft keeps its text
    editor = *text;
    // The document just written is what reading its text would give.
    m_read = rewrite::ReadDraft { editor, document.isObject() ? std::optional(document.toObject()) : std::nullopt };
    showRadios(document::usableRadios(document).value_or(QList<platform::JsonObject>()));
    return true;
}

void AppDelegate::emptyConfig()
{
    json(document::emptyDocument());
    status->setText(QStringLiteral("No radios configured"));
}
