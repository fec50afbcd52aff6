#include "gui/OperationGate.h"

bool OperationGate::tryClose()
{
    if (m_closed)
        return false;
    m_closed = true;
    emit closedChanged(true);
    return true;
}

void OperationGate::setExclusive(bool exclusive)
{
    exclusive = exclusive && m_closed;
    if (exclusive == m_exclusive)
        return;
    m_exclusive = exclusive;
    emit exclusiveChanged(exclusive);
}

void OperationGate::open()
{
    if (!m_closed)
        return;
    setExclusive(false);
    m_closed = false;
    emit closedChanged(false);
}

std::optional<QString> OperationGate::blockedReason() const
{
    if (m_closed)
        return QStringLiteral("Wait for the current service or configuration operation to finish.");
    return std::nullopt;
}
