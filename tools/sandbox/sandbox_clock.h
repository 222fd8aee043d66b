#pragma once

#include <chrono>

namespace sandbox {

using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

// The sandbox's time: the real clocks plus an offset that tests move forward, so that anything
// timed in the state (an SMS arriving, a rental running out) happens without waiting. Not
// thread-safe: it lives in the state and is read and moved with the state's lock held.
class SandboxClock
{
public:
    // Monotonic time, for durations.
    SteadyClock::time_point now() const;
    // Calendar time, for the dates and times written into records.
    WallClock::time_point wallNow() const;
    // Moves both clocks forward; a negative step is ignored (time never runs backwards).
    void advance(std::chrono::nanoseconds step);
    // How far the clock has been moved.
    std::chrono::nanoseconds offset() const { return _offset; }

private:
    std::chrono::nanoseconds _offset{0};
};

} // namespace sandbox
