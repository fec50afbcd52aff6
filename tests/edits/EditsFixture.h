#pragma once

#include "app/AppDelegate.h"
#include "platform/Json.h"
#include "TestPlaces.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

// A real controller over a temporary home, with a fake service executable whose
// discover job answers from a file per address and whose import job keeps a
// copy of the document it was handed.
namespace edits {

inline const QString checking = QStringLiteral("Checking radio identities before saving\u2026");
inline const QString saved = QStringLiteral("Saved. Previous configuration backed up; running service reloads automatically.");
inline const QString notSaved = QStringLiteral("Not saved; existing configuration unchanged.");
inline const QString discoveryFailed = QStringLiteral("Discovery failed; no entry was added.");
inline const QString invalidConfiguration
    = QStringLiteral("The operation couldn\u2019t be completed. (Invalid configuration error 1.)");

inline QJsonObject parsedObject(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        qFatal("not a JSON object: %s", json.constData());
    return document.object();
}

inline QByteArray written(const QJsonObject &document)
{
    return platform::writeJson(document).value();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

// A radio whose details are all on record, so a save commits it without asking it.
inline QString complete(const QString &name, const QString &address, const QString &serial, bool enabled = true)
{
    return QStringLiteral(R"({"ipAddress": "%1", "name": "%2", "model": "FLEX-6600", "serialNumber": "%3",
      "callsign": "G4TWK", "version": "3.7.4", "enabled": %4})")
        .arg(address, name, serial, enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

// Hand-written layout, so a text that went through the writer is told apart from the file as read.
inline QByteArray configText(const QStringList &radios)
{
    return QStringLiteral("{ \"radios\": [%1],\n  \"owner\": \"club\", \"broadcastIntervalMs\": 1500 }\n")
        .arg(radios.join(u", "))
        .toUtf8();
}

struct Window {
    TestPlaces test;
    std::unique_ptr<AppDelegate> delegate;

    explicit Window(const QByteArray &config)
    {
        if (!config.isNull())
            test.writeConfig(config);
        test.service->setBehaviour(QStringLiteral(R"(case "$1" in
--discover)
  if [ -e "$0.hold" ]; then gate probe; fi
  if [ -e "$0.answer-$2" ]; then echo 'Asking the radio'; cat "$0.answer-$2"; printf '\n'; exit 0; fi
  echo "No radio answers at $2"; exit 1 ;;
--config)
  cp "$4" "$0.imported" ;;
esac)"));
    }

    // TestPlaces removes its folder before its fakes could open their gates: open them here,
    // so a test that fails while a run is held ends instead of hanging.
    ~Window() { releaseProbes(); }
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    // The window without the launch's timers: nothing runs but what the test starts.
    AppDelegate &open()
    {
        delegate = std::make_unique<AppDelegate>(test.places);
        delegate->buildMenus();
        delegate->buildWindow();
        delegate->reload();
        return *delegate;
    }

    // The radio's details on one line, as the discover job prints them.
    void answer(const QString &address, const QString &details) const
    {
        writeFile(test.service->path() + QStringLiteral(".answer-") + address,
                  QJsonDocument(parsedObject(details.toUtf8())).toJson(QJsonDocument::Compact));
    }
    // From now on every discover run waits at the gate "probe" until the test opens it.
    void holdProbes() const { writeFile(test.service->path() + QStringLiteral(".hold"), {}); }
    void releaseProbes() const { test.service->open(QStringLiteral("probe")); }

    QList<QStringList> runs(const QString &job) const
    {
        QList<QStringList> result;
        for (const QStringList &call : test.service->calls())
            if (call.contains(job))
                result.append(call);
        return result;
    }
    QStringList probedAddresses() const
    {
        QStringList addresses;
        for (const QStringList &call : runs(QStringLiteral("--discover")))
            addresses.append(call.value(1));
        return addresses;
    }
    QByteArray imported() const { return readFile(test.service->path() + QStringLiteral(".imported")); }

    QPushButton *button(const QString &title) const
    {
        for (QPushButton *candidate : delegate->window->findChildren<QPushButton *>())
            if (candidate->text() == title)
                return candidate;
        qFatal("no button %s in the window", qPrintable(title));
    }

    QStringList radioNames() const
    {
        QStringList names;
        for (const QJsonObject &entry : delegate->entries)
            names.append(entry.value(QStringLiteral("name")).toString());
        return names;
    }
};

// Watches for modal windows while it lives and answers each one: OK when it has one, else it is
// rejected. A dialog that should not have opened is seen without the test hanging; a dialog that
// should have is recorded with the status line as it stood while it was shown.
class ModalWatch {
public:
    struct Shown {
        QStringList texts;
        QString status;
        bool busy = false;
    };

    explicit ModalWatch(const AppDelegate &delegate)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &delegate] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == m_answered)
                return;
            m_answered = modal;
            Shown seen{{}, delegate.status->text(), delegate.busy};
            for (const QLabel *label : modal->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    seen.texts.append(label->text());
            m_shown.append(seen);
            for (QPushButton *button : modal->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("OK")) {
                    button->click();
                    return;
                }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        m_poll.start(5);
    }

    const QList<Shown> &shown() const { return m_shown; }
    QList<QStringList> texts() const
    {
        QList<QStringList> result;
        for (const Shown &seen : m_shown)
            result.append(seen.texts);
        return result;
    }

private:
    QTimer m_poll;
    QPointer<QWidget> m_answered;
    QList<Shown> m_shown;
};

} // namespace edits
