#pragma once

class QEvent;
class QWidget;

// Shows the widget's tool tip as the plain text it is: Qt would take a tip that looks like markup
// for rich text. Returns whether it handled the event.
bool showPlainToolTip(QWidget *widget, QEvent *event);

// The same for a tip that is not the widget's own (a list row's, say).
class QString;
bool showPlainToolTip(QWidget *widget, QEvent *event, const QString &tip);
