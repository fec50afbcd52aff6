#pragma once

#include "BuiltWindow.h"
#include "FixtureData.h"
#include "WindowParts.h"
#include "platform/Json.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The edits on a built window over the fake service: what they show, and the watch
// that answers the dialogs they open.
namespace edits {

inline const QString discoveryFailed = QStringLiteral("Discovery failed; no entry was added.");
inline const QString invalidConfiguration
    = QStringLiteral("The operation couldn\u2019t be completed. (Invalid configuration error 1.)");

inline QByteArray written(const platform::JsonObject &document)
{
    return platform::writeJson(document).value();
}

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

    explicit ModalWatch(const Configurator &delegate)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &delegate] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == m_answered)
                return;
            m_answered = modal;
            Shown seen { {}, statusLine(delegate)->text(), delegate.gate().isClosed() };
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
