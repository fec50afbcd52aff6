#pragma once

#include "core/Rewrite.h"
#include "platform/Json.h"
#include "platform/Places.h"

#include <QList>
#include <QObject>
#include <QString>

class Dialogs;
class OperationGate;
class StatusReport;

// The configuration document being edited (the draft), the radios it lists, and every operation
// on them: reload, the document writer, save (the identity check, then the commit through the
// service executable), adding, importing, the edits of a radio and Delete Config.
class ConfigurationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString draft READ draft NOTIFY draftChanged)
    Q_PROPERTY(int radioCount READ radioCount NOTIFY radiosChanged)
public:
    ConfigurationController(
        platform::Places places, OperationGate &gate, StatusReport &status, const Dialogs &dialogs, QObject *parent = nullptr);

    // The whole text of the draft, as read or as the document writer last wrote it.
    QString draft() const { return m_draft; }
    // The radios the list shows: those of the draft when it is a usable document, else none.
    const QList<platform::JsonObject> &radios() const { return m_radios; }
    int radioCount() const { return int(m_radios.size()); }
    QString configPath() const { return m_configPath; }

public slots:
    void reload();
    void refreshRadios();
    // The document writer: the draft becomes the document's text; a document it cannot write
    // leaves the draft as it is.
    void writeDocument(const platform::JsonValue &document);
    void emptyConfig();
    void save();
    void addRadio();
    void importConfig();
    // The edits of one radio, by its row in the list; each is saved at once.
    void setRadioEnabled(int row, bool enabled);
    void removeRadio(int row);
    void deleteConfig();

signals:
    void draftChanged();
    void radiosChanged();
    // An operation's background work has come back and been shown; tests wait on these.
    void saveFinished();
    void discoveryFinished();

private:
    void commit();
    void replaceRadios(const QList<platform::JsonObject> &radios);
    void setRadios(QList<platform::JsonObject> radios);

    const platform::Places m_places;
    const QString m_configPath;
    OperationGate &m_gate;
    StatusReport &m_status;
    const Dialogs &m_dialogs;
    QString m_draft;
    rewrite::ReadDraft m_read; // the draft as last read or written, so that an edit need not read it again
    QList<platform::JsonObject> m_radios;
};
