/*
 * Measures laps with a timing source chosen once, in the constructor. Each lap has a mark, which
 * moves at every lap reading, and an origin, from which the total is measured. Counter laps and
 * millisecond laps are kept in separate pairs of vectors, and since the source stays fixed, one
 * stopwatch fills only one pair.
 */
#include "engine/Stopwatch.h"

#include <cstddef>

#include "platform/ClockSource.h"

uint64_t CounterInterval(int64_t stored, int64_t current)
{
    if (stored > current) return 0;
    // Subtracting as unsigned values avoids signed overflow when the two readings are very far
    // apart.
    return static_cast<uint64_t>(current) - static_cast<uint64_t>(stored);
}

uint32_t MillisecondInterval(uint32_t stored, uint32_t current)
{
    if (stored > current) return (4294967295u - stored) + current;
    return current - stored;
}

CStopwatch::CStopwatch(platform::ClockSource* source)
    : m_pSource(source ? source : &platform::DefaultClockSource())
{
    m_bTimeCapsValid = 1;
    if (!m_pSource->TimerCaps(m_timeCaps.wPeriodMin, m_timeCaps.wPeriodMax) || m_timeCaps.wPeriodMax == 0)
        m_bTimeCapsValid = 0;

    m_llFrequency = m_pSource->CounterFrequency();
    int64_t probe = 0;
    // The counter needs a nonzero frequency as well as a successful read, because ReadLap divides
    // by it.
    if (m_pSource->ReadCounter(probe) && m_llFrequency != 0)
        m_nSource = 2;
    else
        m_nSource = m_bTimeCapsValid ? 1 : 0;

    // The resolution periodic timers would use; the Linux timer thread needs no period set-up.
    uint32_t resolution = m_timeCaps.wPeriodMin;
    if (resolution < 1) resolution = 1;
    // The maximum is applied after the lower bound of 1, and the 16-bit limit last. A minimum of 0
    // with a maximum of 10 gives 1; a minimum of 20 with that maximum gives 10.
    if (m_bTimeCapsValid && resolution >= m_timeCaps.wPeriodMax) resolution = m_timeCaps.wPeriodMax;
    m_wTimerResolution = static_cast<uint16_t>(resolution > 0xFFFF ? 0xFFFF : resolution);

    m_llCounterMax = -1;
}

uint32_t CStopwatch::ReadMilliseconds()
{
    return m_nSource == 1 ? m_pSource->MultimediaMs() : m_pSource->TickCountMs();
}

int CStopwatch::StartLap()
{
    if (m_nSource == 2) {
        int64_t count = 0;
        if (!m_pSource->ReadCounter(count)) return -1;
        // Mark and origin are pushed together so that one index serves both vectors. A failed read
        // returns before either push and leaves them equal in length.
        m_lapMarks.push_back(count);
        m_lapOrigins.push_back(count);
        return static_cast<int>(m_lapMarks.size()) - 1;
    }
    uint32_t ms = ReadMilliseconds();
    m_msLapMarks.push_back(ms);
    m_msLapOrigins.push_back(ms);
    return static_cast<int>(m_msLapMarks.size()) - 1;
}

double CStopwatch::ReadLap(int lap, bool moveMark)
{
    if (m_nSource == 2) {
        if (lap < 0 || static_cast<size_t>(lap) >= m_lapMarks.size()) return -1.0;
        int64_t current = 0;
        if (!m_pSource->ReadCounter(current)) return -1.0;
        // A reference, so the interval must be computed before the mark is overwritten. With a
        // frequency of 1000, a mark of 500 and a reading of 750, the result is 0.25 and the mark
        // becomes 750.
        int64_t& stored = moveMark ? m_lapMarks[lap] : m_lapOrigins[lap];
        uint64_t interval = CounterInterval(stored, current);
        if (moveMark) stored = current;
        return static_cast<double>(interval) / static_cast<double>(m_llFrequency);
    }
    if (lap < 0 || static_cast<size_t>(lap) >= m_msLapMarks.size()) return -1.0;
    uint32_t current = ReadMilliseconds();
    uint32_t& stored = moveMark ? m_msLapMarks[lap] : m_msLapOrigins[lap];
    uint32_t interval = MillisecondInterval(stored, current);
    if (moveMark) stored = current;
    return static_cast<double>(interval) / 1000.0;
}

double CStopwatch::GetLapTime(int lap) { return ReadLap(lap, true); }

void CStopwatch::SkipLapTime(int lap)
{
    if (m_nSource == 2) {
        int64_t current = 0;
        if (lap < 0 || static_cast<size_t>(lap) >= m_lapMarks.size() || !m_pSource->ReadCounter(current)) return;
        const uint64_t skipped = CounterInterval(m_lapMarks[lap], current);
        m_lapMarks[lap] = current;
        // Mark and origin move by the same amount, which keeps the total as it was at the last
        // reading. With origin 100, mark 400 and a reading of 1000, 600 is skipped: the origin
        // becomes 700, and 1000 - 700 is again 300.
        m_lapOrigins[lap] = static_cast<int64_t>(static_cast<uint64_t>(m_lapOrigins[lap]) + skipped);
        return;
    }
    if (lap < 0 || static_cast<size_t>(lap) >= m_msLapMarks.size()) return;
    const uint32_t current = ReadMilliseconds();
    const uint32_t skipped = MillisecondInterval(m_msLapMarks[lap], current);
    m_msLapMarks[lap] = current;
    m_msLapOrigins[lap] += skipped;
}
double CStopwatch::GetTotalTime(int lap) { return ReadLap(lap, false); }

// Every index handed out earlier becomes invalid, and the next StartLap returns 0 again.
void CStopwatch::ClearLaps()
{
    m_lapMarks.clear();
    m_lapOrigins.clear();
    m_msLapMarks.clear();
    m_msLapOrigins.clear();
}
