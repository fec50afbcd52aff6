#include "gui/widgets/ElidingLabel.h"

#include "gui/widgets/PlainToolTip.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <cmath>

ElidingLabel::ElidingLabel(const QString &value, QWidget *parent)
    : PlainLabel(parent)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    // It takes the width its column has, whatever it holds, so that a new value is cut at once
    // rather than after the next relayout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // At the top, where the text document that selecting brings draws it: the value does not move
    // when the document takes over the drawing.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setValue(value);
}

void ElidingLabel::setValue(const QString &value)
{
    m_value = value;
    m_valueWidth = -1;
    updateGeometry();
    elide();
}

void ElidingLabel::setSelectable(bool selectable)
{
    m_selectable = selectable;
    // A label that can take the focus builds its text document as it is polished, so the policy is
    // given once it has been (in event()) and the document waits for the first use.
    if (testAttribute(Qt::WA_WState_Polished))
        setFocusPolicy(selectable ? Qt::StrongFocus : Qt::NoFocus);
    if (selectable)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
}

int ElidingLabel::valueWidth() const
{
    if (m_valueWidth < 0 || m_measuredFont != font()) {
        m_measuredFont = font();
        m_valueWidth = int(std::ceil(QFontMetricsF(m_measuredFont).horizontalAdvance(m_value)));
    }
    return m_valueWidth;
}

QSize ElidingLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(valueWidth() + margins.left() + margins.right(), PlainLabel::minimumSizeHint().height());
}

QSize ElidingLabel::minimumSizeHint() const
{
    return QSize(0, PlainLabel::minimumSizeHint().height()); // long values are cut, never widen the window
}

void ElidingLabel::elide()
{
    // Until its layout has given the label a width, it holds the whole value; so does a label as
    // wide as its value, without a second measure.
    const int width = contentsRect().width();
    const bool whole = !testAttribute(Qt::WA_Resized) || showsWhole(m_value, valueWidth(), width);
    const QString shown = whole ? m_value : fontMetrics().elidedText(m_value, Qt::ElideRight, width);
    if (shown != text())
        QLabel::setText(shown);
    setToolTip(shown == m_value ? QString() : m_value);
}

void ElidingLabel::startSelecting()
{
    if (m_selectable && textInteractionFlags() == Qt::NoTextInteraction)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void ElidingLabel::copy() const
{
    if (!hasSelectedText())
        return;
    const int start = selectionStart();
    QString copied = selectedText();
    // A selection that runs into the "…" takes the hidden rest of the value with it.
    if (text() != m_value && start + copied.size() == text().size())
        copied = m_value.mid(start);
    QGuiApplication::clipboard()->setText(copied);
}

void ElidingLabel::selectAll()
{
    if (!m_selectable)
        return;
    startSelecting();
    setSelection(0, int(text().size()));
}

bool ElidingLabel::event(QEvent *event)
{
    if (showPlainToolTip(this, event))
        return true;
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::Polish && m_selectable)
        setFocusPolicy(Qt::StrongFocus);
    return handled;
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::focusInEvent(QFocusEvent *event)
{
    startSelecting();
    QLabel::focusInEvent(event);
}

void ElidingLabel::mousePressEvent(QMouseEvent *event)
{
    startSelecting();
    QLabel::mousePressEvent(event);
}

void ElidingLabel::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ElidingLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_selectable) {
        QLabel::contextMenuEvent(event);
        return;
    }
    // Our own Copy, so that a cut value is copied whole.
    QMenu menu;
    QAction *copyItem = menu.addAction(QStringLiteral("Copy"), this, &ElidingLabel::copy);
    copyItem->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("Select All"), this, &ElidingLabel::selectAll);
    menu.exec(event->globalPos());
}
