#include "app/AppDelegate.h"

#include "config/Document.h"
#include "config/Rewrite.h"
#include "platform/Json.h"

#include <QCheckBox>

namespace {

bool radioSelected(const AppDelegate &delegate)
{
    const int row = delegate.selectedRow();
    return row >= 0 && row < delegate.entries.size();
}

} // namespace

void AppDelegate::toggleRadio()
{
    if (busy || !radioSelected(*this)) {
        updateDetails(); // the click has already moved the checkbox: show the entry's state again
        return;
    }
    entries[selectedRow()].insert(document::key::enabled, enabledButton->isChecked());
    replaceEntries();
}

void AppDelegate::removeRadio()
{
    if (busy || !radioSelected(*this))
        return;
    entries.removeAt(selectedRow());
    replaceEntries();
}

void AppDelegate::replaceEntries()
{
    if (m_read.text != editor)
        m_read = rewrite::read(editor); // the draft was replaced since it was last read or written
    const std::optional<platform::JsonObject> document = rewrite::withRadios(m_read, entries);
    if (!document)
        return; // not a document this list came from: leave it and save nothing
    json(*document);
    save(); // also when the writer refused: the save then commits the draft as it stands
}

void AppDelegate::newConfig()
{
    if (busy)
        return;
    if (!dialog(QStringLiteral("Delete configuration?"), QStringLiteral("This will remove all configured radios immediately."),
            QStringLiteral("Are you sure?"), true))
        return;
    emptyConfig();
    save(); // the service executable keeps the previous configuration as a backup
}
