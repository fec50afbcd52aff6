#include "gui/StatusReport.h"

void StatusReport::setText(const QString &text)
{
    m_text = text;
    emit textChanged(text);
}

void StatusReport::setToolTip(const QString &toolTip)
{
    m_toolTip = toolTip;
    emit toolTipChanged(toolTip);
}
