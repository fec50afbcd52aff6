#include "gui/widgets/Separator.h"

#include <QPainter>
#include <QStyleOption>

Separator::Separator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Separator::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this); // the palette's colour group follows the window's state, as a frame's does
    QPainter painter(this);
    const int top = height() / 2 - 1;
    painter.fillRect(QRect(0, top, width(), 1), option.palette.color(QPalette::Dark));
    painter.fillRect(QRect(0, top + 1, width() - 1, 1), option.palette.color(QPalette::Light));
}
