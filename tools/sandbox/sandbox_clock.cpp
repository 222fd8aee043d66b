/*
 * Adds one shared offset to both real clocks, so a single advance moves monotonic and calendar
 * time by the same amount.
 */
#include "sandbox_clock.h"

namespace sandbox {

SteadyClock::time_point SandboxClock::now() const
{
    return SteadyClock::now() + _offset;
}

WallClock::time_point SandboxClock::wallNow() const
{
    return WallClock::now() + std::chrono::duration_cast<WallClock::duration>(_offset);
}

void SandboxClock::advance(std::chrono::nanoseconds step)
{
    if (step.count() > 0)
        _offset += step;
}

} // namespace sandbox
