/*
 * Gives the tick its interval and the simulation time, either from one stopwatch lap or from
 * values that a block advances by hand. Granting a time-control key selects which of the two
 * applies, and Stop returns the clock to real time.
 */
#include "engine/SimClock.h"

#include <string>

CSimClock::CSimClock(platform::ClockSource* source) : CStopwatch(source) {}

void CSimClock::Start()
{
    // The stepped flag and the key requests are left alone, so a key granted before Start stays in
    // force for the run.
    m_nLapIndex = StartLap();
    m_dPendingStep.store(0.0);
    m_dSteppedTime.store(0.0);
}

void CSimClock::Stop()
{
    m_timeControlRequests.clear();
    // m_nLapIndex now refers to no lap, so real-time readings give -1.0 until Start is called
    // again.
    ClearLaps();
    m_bStepped.store(0);
    m_dPendingStep.store(0.0);
    m_dSteppedTime.store(0.0);
}

double CSimClock::GetElapsed()
{
    // Taking and clearing are one atomic operation, so an interval counts once: after an advance
    // of 0.02 the first call returns 0.02 and the next 0.0.
    if (m_bStepped.load(std::memory_order_relaxed)) return m_dPendingStep.exchange(0.0);
    return GetLapTime(m_nLapIndex);
}

double CSimClock::GetTime()
{
    if (m_bStepped.load(std::memory_order_relaxed)) return m_dSteppedTime.load();
    return GetTotalTime(m_nLapIndex);
}

void CSimClock::SkipElapsed()
{
    if (!m_bStepped.load(std::memory_order_relaxed)) SkipLapTime(m_nLapIndex);
}

void CSimClock::AdvanceSteppedTime(double dt)
{
    // The stepped time first, so a tick that takes the new interval also sees the new time.
    m_dSteppedTime.store(m_dSteppedTime.load() + dt);
    m_dPendingStep.store(dt);
}

static bool IsSteppedKey(int key) { return key == 1 || key == 2 || key == 4; }

int CSimClock::RequestTimeControl(CNamedObject& requester, int key)
{
    const bool stepped = IsSteppedKey(key);
    CNamedObject* holder = nullptr;
    for (CNamedObject* entry : m_timeControlRequests) {
        int held = entry->m_nTimeControlKey;
        // A held 8 refuses keys 1, 2 and 4; any other key is refused by a held 1 or 4. The held
        // key is read from the holder itself, so stored requesters must outlive the requests,
        // which Stop clears.
        if (stepped ? held == 8 : (held == 1 || held == 4)) {
            holder = entry;
            break;
        }
    }
    if (!holder) {
        m_bStepped.store(stepped ? 1 : 0);
        m_timeControlRequests.push_back(&requester);
        return key;
    }
    const std::string text = "Two blocks have requested conflicting time control keys.The block named " +
                             requester.GetName() + " requested key type " + std::to_string(key) +
                             " and the block named " + holder->GetName() + " requested key " +
                             std::to_string(holder->m_nTimeControlKey) + ".";
    Report(2, 3, 0, text, "");
    return 0;
}
