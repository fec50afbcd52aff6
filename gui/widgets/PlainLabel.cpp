#include "gui/widgets/PlainLabel.h"

#include "gui/style/AppStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>
#include <cmath>

namespace {

// Characters after which QPainter lays text out otherwise than as one plain left-to-right line:
// line breaks, tabs, length variants, and everything that takes part in running right to left.
bool breaksOneLine(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\t':
    case 0x9c:
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return true;
    default:
        break;
    }
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDF:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

} // namespace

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

bool PlainLabel::isOneLeftToRightLine() const
{
    const QString shown = text();
    return std::none_of(shown.cbegin(), shown.cend(), breaksOneLine);
}

QTextLine PlainLabel::laidOutLine() const
{
    const QString shown = text();
    if (!m_layout || m_layoutText != shown || m_layoutFont != font()) {
        // As QPainter lays out one line of text it draws in a rectangle: left to right, unbounded.
        m_layout = std::make_unique<QTextLayout>(shown, font(), const_cast<PlainLabel *>(this));
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true);
        m_layout->beginLayout();
        QTextLine line = m_layout->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        m_layout->endLayout();
        m_layoutText = shown;
        m_layoutFont = font();
    }
    return m_layout->lineAt(0);
}

QSize PlainLabel::measured() const
{
    ensurePolished();
    const QString shown = text();
    const QMargins margins = contentsMargins();
    if (m_valid && m_measured.text == shown && m_measured.font == font() && m_measured.margins == margins
        && m_measured.minimum == minimumSize())
        return m_measured.size;
    QSize lines;
    if (isOneLeftToRightLine()) {
        const QTextLine line = laidOutLine();
        lines = QSize(int(std::ceil(line.naturalTextWidth())), int(std::ceil(line.ascent() + line.descent())));
    } else {
        // As QLabel measures it, in a box wider than any line: the widths it finds for no width and
        // for any width are this one.
        lines = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs, shown).size();
    }
    const QSize size
        = (lines + QSize(margins.left() + margins.right(), margins.top() + margins.bottom())).expandedTo(minimumSize());
    m_measured = { shown, font(), margins, minimumSize(), size };
    m_valid = true;
    return size;
}

void PlainLabel::paintEvent(QPaintEvent *event)
{
    const Qt::Alignment align = alignment();
    // Selectable text is drawn by the text control QLabel keeps for it.
    const bool selectable
        = textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    if (sizedByQLabel() || selectable || !isOneLeftToRightLine() || (align & (Qt::AlignRight | Qt::AlignJustify))
        || !AppStyle::isFusion(style()))
        return QLabel::paintEvent(event);

    // What QLabel draws through the style, from the line laid out for its size.
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    const QRectF room(contentsRect());
    const QTextLine line = laidOutLine();
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    qreal top = 0;
    if (align & Qt::AlignBottom)
        top = room.height() - height;
    else if (align & Qt::AlignVCenter)
        top = (room.height() - height) / 2;
    const bool centred = align & Qt::AlignHCenter;
    if (!room.contains(QRectF(room.x() + (centred ? (room.width() - width) / 2 : 0), room.y() + top, width, height)))
        painter.setClipRect(room, Qt::IntersectClip);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    const qreal left = centred ? (room.width() - line.horizontalAdvance()) / 2 : 0;
    line.draw(&painter, QPointF(room.x() + left, room.y() + top));
}
