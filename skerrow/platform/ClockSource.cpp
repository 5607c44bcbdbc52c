/*
 * Derives each reading from the steady clock's nanosecond count. The counter hands it out whole,
 * at a billion counts per second, while the two millisecond clocks divide it by 1000000 and keep
 * the low 32 bits, so they share one time base.
 */
#include "platform/ClockSource.h"

#include <chrono>

namespace platform {

namespace {
using Steady = std::chrono::steady_clock;

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}
}  // namespace

bool SteadyClockSource::ReadCounter(int64_t& count)
{
    count = SteadyNanoseconds();
    return true;
}

int64_t SteadyClockSource::CounterFrequency() { return 1000000000; }

// The cast keeps the low 32 bits, so 4294967295 is followed by 0.
uint32_t SteadyClockSource::MultimediaMs() { return static_cast<uint32_t>(SteadyNanoseconds() / 1000000); }

uint32_t SteadyClockSource::TickCountMs() { return static_cast<uint32_t>(SteadyNanoseconds() / 1000000); }

bool SteadyClockSource::TimerCaps(uint32_t& minPeriod, uint32_t& maxPeriod)
{
    // The periodic timer thread keeps periods of 1 ms and longer.
    minPeriod = 1;
    maxPeriod = 1000000;
    return true;
}

ClockSource& DefaultClockSource()
{
    static SteadyClockSource source;
    return source;
}

}  // namespace platform
