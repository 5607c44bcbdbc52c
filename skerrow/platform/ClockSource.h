#pragma once
// The timing sources the stopwatch chooses from, behind one interface so tests can feed any
// reading (wraps and backward steps included). The real source reads std::chrono::steady_clock.
#include <cstdint>

namespace platform {

class ClockSource {
public:
    virtual ~ClockSource() = default;

    // High-resolution counter; false when it cannot be read.
    virtual bool ReadCounter(int64_t& count) = 0;
    // Counts per second; 0 when there is no counter.
    virtual int64_t CounterFrequency() = 0;

    // Millisecond clocks that wrap at 2^32.
    virtual uint32_t MultimediaMs() = 0;
    virtual uint32_t TickCountMs() = 0;

    // Minimum and maximum periodic-timer period in ms; false when they cannot be read.
    virtual bool TimerCaps(uint32_t& minPeriod, uint32_t& maxPeriod) = 0;
};

class SteadyClockSource : public ClockSource {
public:
    bool ReadCounter(int64_t& count) override;
    int64_t CounterFrequency() override;
    uint32_t MultimediaMs() override;
    uint32_t TickCountMs() override;
    bool TimerCaps(uint32_t& minPeriod, uint32_t& maxPeriod) override;
};

// The process-wide steady-clock source.
ClockSource& DefaultClockSource();

}  // namespace platform
