#include "app/PlainLabel.h"

#include <QFontMetrics>

PlainLabel::PlainLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QSize PlainLabel::sizeHint() const
{
    return sizedByQLabel() ? QLabel::sizeHint() : measured();
}

QSize PlainLabel::minimumSizeHint() const
{
    return sizedByQLabel() ? QLabel::minimumSizeHint() : measured();
}

bool PlainLabel::sizedByQLabel() const
{
    return text().isEmpty() || wordWrap() || margin() != 0 || indent() > 0 || (indent() < 0 && frameWidth() != 0) || buddy()
        || textFormat() != Qt::PlainText;
}

QSize PlainLabel::measured() const
{
    ensurePolished();
    const QString shown = text();
    const QMargins margins = contentsMargins();
    if (m_valid && m_measured.text == shown && m_measured.font == font() && m_measured.margins == margins
        && m_measured.minimum == minimumSize())
        return m_measured.size;
    // As QLabel measures it, in a box wider than any line: the widths it finds for no width and
    // for any width are this one.
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs, shown);
    const QSize size
        = (lines.size() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom())).expandedTo(minimumSize());
    m_measured = { shown, font(), margins, minimumSize(), size };
    m_valid = true;
    return size;
}
