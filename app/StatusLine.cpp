#include "app/StatusLine.h"

#include "app/PlainToolTip.h"

#include <QPainter>

StatusLine::StatusLine(const QString &text, QWidget *parent)
    : PlainLabel(parent)
{
    setText(text);
}

bool StatusLine::event(QEvent *event)
{
    return showPlainToolTip(this, event) || QLabel::event(event);
}

QSize StatusLine::minimumSizeHint() const
{
    return QSize(0, PlainLabel::minimumSizeHint().height());
}

void StatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // A text that fits, as its measured width tells, is drawn as it is without being measured again
    // (U+009C splits a text into variants, of which cutting keeps the first, so such a text is cut).
    const int room = contentsRect().width();
    const bool fits
        = sizeHint().width() - contentsMargins().left() - contentsMargins().right() <= room && !text().contains(QChar(0x9c));
    const QString shown = fits ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, room);
    painter.drawText(contentsRect(), int(alignment()), shown);
}
