#include "gui/AppDelegate.h"

#include "core/Document.h"
#include "gui/widgets/ElidingLabel.h"
#include "platform/Json.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

void AppDelegate::updateDetails()
{
    const int n = numberOfRows();
    const int s = selectedRow();
    const bool selected = s >= 0 && s < n;
    const platform::JsonObject shown = selected ? entries.at(s) : platform::JsonObject();

    const auto name = document::textMember(shown, document::key::name);
    detailTitle->setValue(name ? *name : (n > 0 ? QStringLiteral("Select a radio") : QStringLiteral("Add your first radio")));
    for (auto field = values.cbegin(); field != values.cend(); ++field)
        field.value()->setValue(document::textMember(shown, field.key()).value_or(QStringLiteral("\u2014")));

    enabledButton->setEnabled(selected);
    removeButton->setEnabled(selected);
    enabledButton->setChecked(document::isEnabled(shown));
}

void AppDelegate::showFolder()
{
    // Nothing is reported when the folder cannot be opened (it may not exist yet).
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(configURL).absolutePath()));
}
