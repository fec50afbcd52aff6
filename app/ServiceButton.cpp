#include "app/ServiceButton.h"

#include "app/Styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

ServiceButton::ServiceButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
}

void ServiceButton::setActive(bool active)
{
    m_active = active;
    update();
}

void ServiceButton::paintEvent(QPaintEvent *)
{
    const QColor colour = m_active ? styles::systemGreen() : styles::systemRed();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QColor plate = colour;
    plate.setAlphaF(0.13f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    painter.fillPath(path, plate);

    // Placed by its measured size: a title wider than the button stays centred and is cut at both edges.
    const QFont font = styles::systemFont(13, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF title(metrics.horizontalAdvance(text()), metrics.height());
    const QPointF origin((width() - title.width()) * 0.5, (height() - title.height()) * 0.5);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(origin + QPointF(0, metrics.ascent()), text());
}
