#include "gui/widgets/StatusLine.h"

#include "gui/widgets/PlainToolTip.h"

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
    // A text that fits, as its measured width tells, is drawn as it is without being measured again.
    const int room = contentsRect().width();
    const int width = sizeHint().width() - contentsMargins().left() - contentsMargins().right();
    const bool fits = showsWhole(text(), width, room);
    const QString shown = fits ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, room);
    painter.drawText(contentsRect(), int(alignment()), shown);
}
