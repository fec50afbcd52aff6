#pragma once

#include <QLabel>

// A one-line label that cuts long text at its tail instead of widening the window.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
