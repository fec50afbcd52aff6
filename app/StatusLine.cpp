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
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), int(alignment()), shown);
}
