#pragma once

#include "gui/dialog/DialogLayout.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// The application's own modal panel: icon, up to three centred texts, an
// optional field, OK and an optional Cancel.
class DialogPanel : public QDialog {
    Q_OBJECT
public:
    // The answers: 0 for Cancel, 1 for OK, 2 for the suggestion.
    DialogPanel(
        const DialogLayout &layout, const QString &iconPath, QLineEdit *input, QWidget *parent, const QString &suggestion = {});

    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *suggestionButton() const { return m_suggestion; }

public slots:
    void acceptDialog() { done(1); }
    void cancelDialog() { done(0); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_suggestion = nullptr;
};
