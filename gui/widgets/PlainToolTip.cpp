#include "gui/widgets/PlainToolTip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

bool showPlainToolTip(QWidget *widget, QEvent *event)
{
    return showPlainToolTip(widget, event, widget->toolTip());
}

bool showPlainToolTip(QWidget *widget, QEvent *event, const QString &tip)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The escaped text in a paragraph that keeps its spaces and line breaks: it reads as written.
    const QString shown = QStringLiteral("<p style=\"white-space:pre-wrap\">") + tip.toHtmlEscaped() + QStringLiteral("</p>");
    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), shown, widget, {}, widget->toolTipDuration());
    return true;
}
