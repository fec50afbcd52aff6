#pragma once

#include "gui/widgets/PlainLabel.h"

// A one-line plain-text label that cuts long text at its tail instead of widening the window;
// its tool tip, which carries failure details, is shown as plain text too.
class StatusLine : public PlainLabel {
    Q_OBJECT
public:
    explicit StatusLine(const QString &text, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
