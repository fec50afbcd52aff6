#include "gui/widgets/ServiceButton.h"

#include "gui/style/Styles.h"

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

    // Centred in one layout: a title wider than the button stays centred and is cut at both edges.
    painter.setFont(styles::systemFont(13, QFont::DemiBold));
    painter.setPen(colour);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextDontClip, text());
}
