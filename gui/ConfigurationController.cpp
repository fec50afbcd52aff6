#include "gui/ConfigurationController.h"

#include "core/Adding.h"
#include "core/Commit.h"
#include "core/Document.h"
#include "core/IdentityCheck.h"
#include "core/Probe.h"
#include "core/Rewrite.h"
#include "gui/OperationGate.h"
#include "gui/StatusReport.h"
#include "gui/dialog/Dialogs.h"
#include "platform/Background.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <QFileDevice>
#include <QFileDialog>
#include <QLineEdit>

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

platform::Failure refusalError(const platform::FileRefusal &refusal)
{
    switch (refusal.kind) {
    case platform::FileRefusal::Kind::NotARegularFile:
        return platform::Failure { QStringLiteral("Not a regular file"), 1, {} };
    case platform::FileRefusal::Kind::TooLarge:
        return platform::Failure {
            QStringLiteral("Larger than %1 MiB, far more than any configuration").arg(document::maxBytes / (1024 * 1024)), 1, {}
        };
    case platform::FileRefusal::Kind::Unreadable:
        break;
    }
    return platform::Failure { QStringLiteral("QFileDevice"), int(QFileDevice::OpenError), refusal.reason };
}

// A pipe or a device must not hold the window, nor a huge file take its memory.
std::variant<platform::JsonObject, platform::Failure> readDocument(const QString &path)
{
    const auto read = platform::readRegularFile(path, document::maxBytes);
    if (const auto *refusal = std::get_if<platform::FileRefusal>(&read))
        return refusalError(*refusal);
    return rewrite::importable(std::get<QByteArray>(read));
}

} // namespace

ConfigurationController::ConfigurationController(
    platform::Places places, OperationGate &gate, StatusReport &status, const Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_configPath(m_places.configFile())
    , m_gate(gate)
    , m_status(status)
    , m_dialogs(dialogs)
{
}

void ConfigurationController::reload()
{
    if (m_gate.isExclusive())
        return; // the commit under way decides what the file holds
    const std::optional<QString> text = platform::readText(m_configPath);
    if (!text) {
        emptyConfig(); // a missing file stays missing: only a commit writes it
        return;
    }
    m_draft = *text; // as read: the next rewrite reformats it
    emit draftChanged();
    refreshRadios();
    m_status.setText(QStringLiteral("Configuration loaded"));
}

void ConfigurationController::refreshRadios()
{
    m_read = rewrite::read(m_draft);
    const std::optional<QList<platform::JsonObject>> listed
        = m_read.document ? document::usableRadios(*m_read.document) : std::nullopt;
    setRadios(listed.value_or(QList<platform::JsonObject>()));
}

void ConfigurationController::setRadios(QList<platform::JsonObject> radios)
{
    m_radios = std::move(radios);
    emit radiosChanged();
}

void ConfigurationController::writeDocument(const platform::JsonValue &document)
{
    const std::optional<QString> text = document::draftText(document);
    if (!text)
        return; // the draft keeps its text
    m_draft = *text;
    emit draftChanged();
    // The document just written is what reading its text would give.
    m_read = rewrite::ReadDraft { m_draft, document.isObject() ? std::optional(document.toObject()) : std::nullopt };
    setRadios(document::usableRadios(document).value_or(QList<platform::JsonObject>()));
}

void ConfigurationController::emptyConfig()
{
    writeDocument(document::emptyDocument());
    m_status.setText(QStringLiteral("No radios configured"));
}

void ConfigurationController::save()
{
    if (!m_gate.tryClose())
        return; // dropped, not queued
    const QString snapshot = m_draft;
    m_status.setText(QStringLiteral("Checking radio identities before saving\u2026"));
    platform::runInBackground(
        this,
        [snapshot, places = m_places] {
            return identity::check(snapshot, [&places](const QString &address) { return probe::discovery(places, address); });
        },
        [this, snapshot](const identity::Outcome &outcome) {
            if (!platform::sameText(m_draft, snapshot)) {
                m_gate.open();
                // Reload replaced the draft meanwhile: the check speaks for a document no longer shown.
                m_dialogs.alert(QStringLiteral("The draft changed. Please Save again."));
            } else if (const auto *error = std::get_if<platform::Failure>(&outcome)) {
                m_gate.open();
                reload(); // the window shows the configuration in force
                m_dialogs.alert(QStringLiteral("Cannot save until radio details are resolved: ") + error->localizedDescription());
                m_status.setText(QStringLiteral("Not saved; existing configuration unchanged."));
            } else {
                const QString checked = platform::decodeUtf8(std::get<QByteArray>(outcome));
                if (checked == m_draft) {
                    setRadios(m_radios); // nothing was filled in: the list already holds these radios
                } else {
                    m_draft = checked;
                    emit draftChanged();
                    refreshRadios();
                }
                commit();
                return;
            }
            emit saveFinished();
        });
}

void ConfigurationController::commit()
{
    // The window waits for the commit as it would on the main thread: nothing else acts, not
    // even Reload, while it keeps painting and Quit still ends it.
    m_gate.setExclusive(true);
    platform::runInBackground(
        this, [places = m_places, text = m_draft] { return commit::run(places, text); },
        [this](const commit::Outcome &outcome) {
            m_gate.open();
            if (std::holds_alternative<commit::Committed>(outcome)) {
                m_status.setText(
                    QStringLiteral("Saved. Previous configuration backed up; running service reloads automatically."));
            } else if (const auto *refused = std::get_if<commit::Refused>(&outcome)) {
                reload();
                m_dialogs.alert(refused->output);
            } else {
                reload();
                m_dialogs.alert(QStringLiteral("Save failed: ") + std::get<platform::Failure>(outcome).printed());
            }
            emit saveFinished();
        });
}

void ConfigurationController::addRadio()
{
    if (m_gate.isClosed())
        return;
    QLineEdit field;
    field.setPlaceholderText(QStringLiteral("Radio IPv4 address"));
    if (!m_dialogs.ask(QStringLiteral("Add Radio"),
            QStringLiteral("Connect your VPN and enter the radio\u2019s IP address. Its details will be read automatically."), {},
            true, &field))
        return;
    if (!m_gate.tryClose())
        return;
    // Only the ends are trimmed: whatever else was typed is the probe's to judge.
    const QString address = field.text().trimmed();
    const QString snapshot = m_draft;
    m_status.setText(QStringLiteral("Reading radio details from ") + address + QStringLiteral("\u2026"));
    platform::runInBackground(
        this, [places = m_places, address] { return probe::discovery(places, address); },
        [this, address, snapshot](const probe::Outcome &probed) {
            m_gate.open();
            if (!platform::sameText(m_draft, snapshot)) {
                // Reload replaced the draft meanwhile: the details were read for a document no longer shown.
                m_dialogs.alert(QStringLiteral("The draft changed. Please discover again."));
            } else {
                const adding::Outcome outcome = adding::withRadio(snapshot, address, probed);
                if (std::holds_alternative<adding::AlreadyListed>(outcome)) {
                    m_dialogs.alert(QStringLiteral("This radio is already in the configuration."));
                } else if (const auto *error = std::get_if<platform::Failure>(&outcome)) {
                    m_dialogs.alert(error->localizedDescription());
                    m_status.setText(QStringLiteral("Discovery failed; no entry was added."));
                } else {
                    writeDocument(std::get<platform::JsonObject>(outcome));
                    save();
                }
            }
            emit discoveryFinished();
        });
}

void ConfigurationController::importConfig()
{
    if (m_gate.isClosed())
        return;
    const std::optional<QString> path = chooseFile(m_dialogs.owner(), m_places.home);
    if (!path)
        return;
    const auto document = readDocument(*path);
    if (const auto *error = std::get_if<platform::Failure>(&document)) {
        m_dialogs.alert(QStringLiteral("Cannot read file: ") + error->printed());
        return;
    }
    writeDocument(std::get<platform::JsonObject>(document)); // whole: nothing merged, no default added
    save(); // the save reads the details the file lacks and refuses radios that answer with another serial
}

void ConfigurationController::setRadioEnabled(int row, bool enabled)
{
    if (m_gate.isClosed() || row < 0 || row >= m_radios.size())
        return;
    QList<platform::JsonObject> radios = m_radios;
    radios[row].insert(document::key::enabled, enabled);
    replaceRadios(radios);
}

void ConfigurationController::removeRadio(int row)
{
    if (m_gate.isClosed() || row < 0 || row >= m_radios.size())
        return;
    QList<platform::JsonObject> radios = m_radios;
    radios.removeAt(row);
    replaceRadios(radios);
}

void ConfigurationController::replaceRadios(const QList<platform::JsonObject> &radios)
{
    if (m_read.text != m_draft)
        m_read = rewrite::read(m_draft); // the draft was replaced since it was last read or written
    const std::optional<platform::JsonObject> document = rewrite::withRadios(m_read, radios);
    if (!document)
        return; // not a document this list came from: leave it and save nothing
    writeDocument(*document);
    save(); // also when the writer refused: the save then commits the draft as it stands
}

void ConfigurationController::deleteConfig()
{
    if (m_gate.isClosed())
        return;
    if (!m_dialogs.ask(QStringLiteral("Delete configuration?"),
            QStringLiteral("This will remove all configured radios immediately."), QStringLiteral("Are you sure?"), true))
        return;
    emptyConfig();
    save(); // the service executable keeps the previous configuration as a backup
}
