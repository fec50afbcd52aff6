#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

class QLineEdit;

// Answers the next modal window once it is open: the real modal path runs,
// and the answer comes from inside its event loop.
void whenModal(std::function<void(QWidget *modal)> answer, int timeoutMs = 20000);

// Common answers for the application's dialog.
void pressOk();
void pressCancel();
void typeAndOk(const QString &text);

// The texts of the modal dialog as it was shown, recorded by the answers above.
QStringList lastDialogTexts();
