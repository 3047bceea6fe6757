// Waiting for a condition with a deadline, never for a fixed time.
#pragma once

#include <chrono>
#include <thread>

namespace harness {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Polls `condition` until it holds or `timeout` has passed; returns whether it
// held. The poll interval is short against every timeout used here, so the
// wait ends close to the moment the condition becomes true.
template <typename Condition> bool wait_until(Condition condition, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace harness
