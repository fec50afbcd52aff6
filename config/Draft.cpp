#include "app/AppDelegate.h"

#include "app/RadioList.h"
#include "app/ServiceButton.h"
#include "config/Document.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QLabel>
#include <QListView>

void AppDelegate::reload()
{
    const std::optional<QString> text = platform::readText(configURL);
    if (!text) {
        emptyConfig(); // a missing file stays missing: only a commit writes it
        return;
    }
    editor = *text;
    refreshRadios();
    status->setText(QStringLiteral("Configuration loaded"));
}

void AppDelegate::refreshRadios()
{
    const int previous = selectedRow();
    const auto parsed = platform::parseJson(editor.toUtf8());
    const auto *document = std::get_if<QJsonValue>(&parsed);
    entries = document ? document::usableRadios(*document).value_or(QList<QJsonObject>()) : QList<QJsonObject>();

    m_model->reloadData();
    if (!entries.isEmpty())
        selectRow(previous < 0 ? 0 : std::min(previous, int(entries.size()) - 1));
    updateDetails();

    enableButton->setEnabled(!busy && (enableButton->active() || !entries.isEmpty()));
    enableButton->setToolTip(entries.isEmpty() ? QStringLiteral("Add or import a radio before enabling the service.") : QString());
}

void AppDelegate::json(const QJsonValue &document)
{
    writeDraft(document);
}

bool AppDelegate::writeDraft(const QJsonValue &document)
{
    const std::optional<QByteArray> bytes = platform::writeJson(document);
    if (!bytes)
        return false;
    const std::optional<QString> text = platform::decodeUtf8Strict(*bytes);
    if (!text)
        return false;
    editor = *text;
    refreshRadios();
    return true;
}

void AppDelegate::emptyConfig()
{
    json(document::emptyDocument());
    status->setText(QStringLiteral("No radios configured"));
}
