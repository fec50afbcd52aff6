#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

class QLineEdit;
class QPushButton;

// Answers the next modal window once it is open: the real modal path runs,
// and the answer comes from inside its event loop.
void whenModal(std::function<void(QWidget *modal)> answer, int timeoutMs = 20000);

// The button with that title inside the widget; the test program stops when there is none.
QPushButton *buttonTitled(QWidget *within, const QString &title);

// Common answers for the application's dialog.
void pressOk();
void pressCancel();
void typeAndOk(const QString &text);

// The texts of the modal dialog as it was shown, recorded by the answers above.
QStringList lastDialogTexts();
