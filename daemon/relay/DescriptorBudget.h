#pragma once

#include <QString>

namespace relay {

// The open files the radios' connections may take: the process's limit less a
// reserve for everything else (the status file, the interface list, the
// configuration, the event loop), so that radios beyond the limit are reported as
// such while the others and the service itself carry on.
class DescriptorBudget {
public:
    explicit DescriptorBudget(long available)
        : m_free(available)
    {
    }

    // Raises the soft limit of open files to the hard one; the budget for what it then is.
    static DescriptorBudget forThisProcess();

    bool take()
    {
        if (m_free <= 0)
            return false;
        --m_free;
        return true;
    }
    void giveBack() { ++m_free; }

    // Why a radio has no connection when take() refused.
    QString shortage() const;

private:
    long m_free;
    long m_limit = -1; // of the process, when known
};

} // namespace relay
