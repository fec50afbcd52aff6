#include "gui/AppDelegate.h"

#include "core/Document.h"
#include "core/Rewrite.h"
#include "platform/Files.h"
#include "platform/Json.h"

#include <QFileDevice>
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

platform::Error refusalError(const platform::FileRefusal &refusal)
{
    switch (refusal.kind) {
    case platform::FileRefusal::Kind::NotARegularFile:
        return platform::Error { QStringLiteral("Not a regular file"), 1, {} };
    case platform::FileRefusal::Kind::TooLarge:
        return platform::Error {
            QStringLiteral("Larger than %1 MiB, far more than any configuration").arg(document::maxBytes / (1024 * 1024)), 1, {}
        };
    case platform::FileRefusal::Kind::Unreadable:
        break;
    }
    return platform::Error { QStringLiteral("QFileDevice"), int(QFileDevice::OpenError), refusal.reason };
}

// A pipe or a device must not hold the window, nor a huge file take its memory.
std::variant<platform::JsonObject, platform::Error> readDocument(const QString &path)
{
    const auto read = platform::readRegularFile(path, document::maxBytes);
    if (const auto *refusal = std::get_if<platform::FileRefusal>(&read))
        return refusalError(*refusal);
    return rewrite::importable(std::get<QByteArray>(read));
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
