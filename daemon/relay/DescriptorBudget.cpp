#include "DescriptorBudget.h"

#include "Log.h"

#include <sys/resource.h>

#include <algorithm>
#include <climits>

namespace relay {

namespace {
constexpr long kReserve = 32;
} // namespace

DescriptorBudget DescriptorBudget::forThisProcess()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return DescriptorBudget(1024 - kReserve);
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
#ifdef __APPLE__
        // macOS refuses an unlimited soft limit for open files.
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, OPEN_MAX);
#else
        raised.rlim_cur = limit.rlim_max;
#endif
        if (raised.rlim_cur > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
        else
            logLine(QStringLiteral("cannot raise the limit of open files above %1").arg(qulonglong(limit.rlim_cur)));
    }
    const long open = limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : long(std::min<rlim_t>(limit.rlim_cur, LONG_MAX));
    DescriptorBudget budget(std::max(0L, open - kReserve));
    budget.m_limit = open;
    return budget;
}

QString DescriptorBudget::shortage() const
{
    return m_limit > 0 ? QStringLiteral("no file descriptor left for its connection (the limit of open files is %1)").arg(m_limit)
                       : QStringLiteral("no file descriptor left for its connection");
}

} // namespace relay
