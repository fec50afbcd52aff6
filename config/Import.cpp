#include "app/AppDelegate.h"

#include "config/Rewrite.h"
#include "platform/Files.h"
#include "platform/Json.h"

#include <QFileDialog>
#include <QMainWindow>

namespace {

// One existing file of any type. The panel is Qt's own rather than the desktop's, so it runs
// as an ordinary modal dialog everywhere; on macOS the native panel would look more at home.
std::optional<QString> chooseFile(QWidget *parent, const QString &startFolder)
{
    QFileDialog panel(parent, QStringLiteral("Import Tarnwick config.json"), startFolder);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

std::variant<platform::JsonObject, platform::Error> readDocument(const QString &path)
{
    const auto bytes = platform::readBytes(path);
    if (const auto *error = std::get_if<platform::Error>(&bytes))
        return *error;
    return rewrite::importable(std::get<QByteArray>(bytes));
}

} // namespace

void AppDelegate::importConfig()
{
    if (busy)
        return;
    const std::optional<QString> path = chooseFile(window, places().home);
    if (!path)
        return;
    const auto document = readDocument(*path);
    if (const auto *error = std::get_if<platform::Error>(&document)) {
        alert(QStringLiteral("Cannot read file: ") + error->printed());
        return;
    }
    json(std::get<platform::JsonObject>(document)); // whole: nothing merged, no default added
    save(); // the save reads the details the file lacks and refuses radios that answer with another serial
}
