#include "gui/dialog/DialogText.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {

// Lays the text out as the system measures a wrapping label, and returns its height.
qreal layOut(QTextLayout &layout, const QFont &font, qreal width)
{
    QString text = layout.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return std::max<qreal>(height, 0);
}

} // namespace

DialogText::DialogText(const QString &text, const QFont &font, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setContentsMargins(marginX, marginY, marginX, marginY);
}

qreal DialogText::measure(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text);
    return layOut(layout, font, width);
}

int DialogText::heightForWidth(int width) const
{
    return int(std::ceil(measure(text(), font(), width - 2 * marginX))) + 2 * marginY;
}

void DialogText::paintEvent(QPaintEvent *)
{
    QTextLayout layout(text());
    const QRect area = contentsRect();
    layOut(layout, font(), area.width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layout.draw(&painter, area.topLeft());
}
