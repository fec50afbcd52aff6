#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

// A plain-text label. QLabel lays its text out three times to find its sizes, which for text that
// does not wrap are all one size; this lays it out once, and again only when the text, the font
// or the margins have changed. What QLabel sizes otherwise (wrapping, a margin, an indent, a
// frame, a buddy, no text) it sizes as QLabel does.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool sizedByQLabel() const;
    QSize measured() const;

    struct Measured {
        QString text;
        QFont font;
        QMargins margins;
        QSize minimum;
        QSize size;
    };
    mutable Measured m_measured;
    mutable bool m_valid = false;
};
