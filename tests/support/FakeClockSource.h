/*
 * Answers each clock query straight from public fields, so time stands still until the test writes
 * a new value.
 */
#pragma once
// Clock readings the test sets by hand (counter at 1000 counts per second by default).
#include <atomic>
#include <cstdint>

#include "platform/ClockSource.h"

class FakeClockSource : public platform::ClockSource {
public:
    bool ReadCounter(int64_t& count) override
    {
        count = counter.load();
        return counterWorks;
    }
    int64_t CounterFrequency() override { return frequency; }
    uint32_t MultimediaMs() override { return ms; }
    uint32_t TickCountMs() override { return ms; }
    bool TimerCaps(uint32_t& minPeriod, uint32_t& maxPeriod) override
    {
        minPeriod = capsMin;
        maxPeriod = capsMax;
        return capsWork;
    }

    bool counterWorks = true;
    // Atomic, so a test can advance it while another thread reads the clock; the other fields are
    // plain and must not change during such reads.
    std::atomic<int64_t> counter{0};
    int64_t frequency = 1000;
    uint32_t ms = 0;
    bool capsWork = true;
    uint32_t capsMin = 1;
    uint32_t capsMax = 1000000;
};
