#include "Backoff.h"

#include <algorithm>

namespace relay {

std::chrono::milliseconds Backoff::next()
{
    using namespace std::chrono_literals;
    constexpr std::chrono::milliseconds first = 1s;
    constexpr std::chrono::milliseconds longest = 30s;
    const int doublings = std::min(m_failures, 5); // 2^5 s already exceeds the longest wait
    ++m_failures;
    return std::min(first * (1 << doublings), longest);
}

} // namespace relay
