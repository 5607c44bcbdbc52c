#pragma once
// Lap stopwatch over the best timing source available: the high-resolution counter, else the
// multimedia millisecond time, else the tick count. Laps are indices into per-lap mark arrays.
#include <cstdint>
#include <vector>

namespace platform {
class ClockSource;
}

class CStopwatch {
public:
    // The source is not owned; null means the process's steady clock.
    explicit CStopwatch(platform::ClockSource* source = nullptr);
    CStopwatch(const CStopwatch&) = delete;
    CStopwatch& operator=(const CStopwatch&) = delete;
    virtual ~CStopwatch() = default;

    // Starts a lap at the current reading; its index, or -1 when the counter cannot be read.
    int StartLap();
    // Seconds since the lap's previous reading (or its start), moving its mark to now; -1.0 for an
    // invalid lap or an unreadable counter. Never negative otherwise.
    double GetLapTime(int lap);
    // Seconds since the lap started, moving nothing; -1.0 as above.
    double GetTotalTime(int lap);
    // Leaves the time since the lap's previous reading out of the lap: the mark moves to now and
    // the start moves on by as much, so neither the next lap time nor the total counts it.
    void SkipLapTime(int lap);
    void ClearLaps();

    int GetSource() const { return m_nSource; }
    unsigned GetTimerResolution() const { return m_wTimerResolution; }

    struct TimeCaps {
        uint32_t wPeriodMin = 0;
        uint32_t wPeriodMax = 0;
    };

protected:
    int m_nSource = 0;
    int64_t m_llCounterMax = -1;
    int64_t m_llFrequency = 0;
    std::vector<int64_t> m_lapMarks;
    std::vector<int64_t> m_lapOrigins;
    std::vector<uint32_t> m_msLapMarks;
    std::vector<uint32_t> m_msLapOrigins;
    TimeCaps m_timeCaps;
    int m_bTimeCapsValid = 0;
    uint16_t m_wTimerResolution = 1;

private:
    double ReadLap(int lap, bool moveMark);
    uint32_t ReadMilliseconds();

    platform::ClockSource* m_pSource;
};

// Counter interval between two readings; a reading that went backwards counts as 0.
uint64_t CounterInterval(int64_t stored, int64_t current);
// Millisecond interval of a 32-bit clock that wraps: (4294967295 - stored) + current when the
// stored value is the greater.
uint32_t MillisecondInterval(uint32_t stored, uint32_t current);
