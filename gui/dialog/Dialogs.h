#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;

// The application's modal panels, centred on the window that owns them.
class Dialogs {
public:
    explicit Dialogs(QString iconPath);

    void setOwner(QWidget *window) { m_owner = window; }
    QWidget *owner() const { return m_owner; }
    const QString &iconPath() const { return m_iconPath; }

    // Up to three texts, OK and an optional Cancel, and an optional field the panel borrows;
    // true for OK.
    bool ask(const QString &title, const QString &detail = {}, const QString &question = {}, bool cancel = false,
        QLineEdit *input = nullptr) const;
    void alert(const QString &title) const;

    enum class Answer { Cancel, Ok, Suggestion };
    // A prompt with Cancel and, under its field, a suggestion: another way to the same end,
    // chosen in place of OK.
    Answer prompt(const QString &title, const QString &detail, QLineEdit *input, const QString &suggestion) const;

private:
    int run(const QString &title, const QString &detail, const QString &question, bool cancel, QLineEdit *input,
        const QString &suggestion) const;

    QString m_iconPath;
    QPointer<QWidget> m_owner;
};
