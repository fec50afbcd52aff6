#pragma once

#include <chrono>

namespace relay {

// Waits between reconnection attempts: 1 s, doubling up to 30 s, back to 1 s
// once the radio has answered.
class Backoff {
public:
    std::chrono::milliseconds next();
    void reset() { m_failures = 0; }

private:
    int m_failures = 0;
};

} // namespace relay
