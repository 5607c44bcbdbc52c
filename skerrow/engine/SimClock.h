#pragma once
// The engine's one simulation clock: real time from a lap stopwatch, or stepped time advanced
// by the block that holds a stepped time-control key.
#include <atomic>
#include <vector>

#include "engine/MessageReporter.h"
#include "engine/NamedObject.h"
#include "engine/Stopwatch.h"

class CSimClock : public CMessageReporter, public CStopwatch {
public:
    explicit CSimClock(platform::ClockSource* source = nullptr);

    void Start();
    void Stop();
    // The tick's elapsed seconds; in stepped time the pending interval, handed over once.
    double GetElapsed();
    // Simulation seconds since Start (the stepped time in stepped mode).
    double GetTime();
    // Real time goes on from now: the time since the last tick's reading is left out of both the
    // next elapsed time and the simulation time. Nothing changes in stepped time.
    void SkipElapsed();
    // Sets (not adds) the pending interval and adds dt to the stepped time.
    void AdvanceSteppedTime(double dt);
    // The granted key, or 0 when a conflicting holder refuses it (reported).
    int RequestTimeControl(CNamedObject& requester, int key);

    int IsStepped() const { return m_bStepped.load(std::memory_order_relaxed); }
    // Whether an advanced interval still waits for a tick to take it.
    bool HasPendingStep() const { return m_dPendingStep.load() != 0.0; }
    int GetLapIndex() const { return m_nLapIndex; }
    size_t GetRequestCount() const { return m_timeControlRequests.size(); }

private:
    int m_nLapIndex = -1;
    // Written on the window thread, taken by the tick (possibly on the timer thread).
    std::atomic<double> m_dPendingStep{0.0};
    std::atomic<double> m_dSteppedTime{0.0};
    std::atomic<int> m_bStepped{0};
    std::vector<CNamedObject*> m_timeControlRequests;
};
