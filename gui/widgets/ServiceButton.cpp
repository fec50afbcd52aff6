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
    const QColor colour = m_active ? styles::successColour(palette()) : styles::failureColour(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QColor plate = colour;
    plate.setAlphaF(0.13f);
    const QColor window = palette().color(QPalette::Window);
    const QColor plateOnWindow = QColor::fromRgbF(window.redF() + (colour.redF() - window.redF()) * 0.13f,
        window.greenF() + (colour.greenF() - window.greenF()) * 0.13f,
        window.blueF() + (colour.blueF() - window.blueF()) * 0.13f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    painter.fillPath(path, plate);

    // Centred in one layout: a title wider than the button stays centred and is cut at both edges.
    painter.setFont(styles::systemFont(13, QFont::DemiBold));
    painter.setPen(styles::readableOn(colour, plateOnWindow, palette(), 4.5));
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextDontClip, text());
}
