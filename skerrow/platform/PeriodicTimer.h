#pragma once
// Periodic callbacks on one thread of their own, each paced on absolute CLOCK_MONOTONIC
// deadlines. After an overrun a callback's next deadline is max(next + period, now): late ticks
// are dropped, never burst.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;
    ~PeriodicTimer();

    // Starts calling callback every period (a running timer is stopped first). False for a
    // non-positive period or an empty callback.
    bool Start(std::chrono::nanoseconds period, std::function<void()> callback);
    // The same with a second callback on its own period, on the same thread: neither runs while
    // the other does. False when either period or callback is unusable.
    bool Start(std::chrono::nanoseconds period, std::function<void()> callback, std::chrono::nanoseconds secondPeriod,
               std::function<void()> second);

    // Asks the system to run the running worker under real-time (FIFO) scheduling, so ordinary
    // threads cannot make its ticks late. Returns 0, or the error number when the system refuses
    // (no privilege and no real-time limit granted) or no worker runs; the worker then goes on
    // at normal priority.
    int RequestRealTime();

    // Stops and joins the worker. Called from inside a callback it only asks the worker to end;
    // the next Start, Stop or the destructor on another thread joins it.
    void Stop();

    bool IsRunning() const { return m_running.load(); }

    // For another thread about to hold a lock the callbacks take, for at most `hold`: when the
    // worker's next callback is due before that hold would end, waits (sleeping) until the
    // callbacks then due have run, so the hold does not make them late. Never waits past
    // `limit` from now. Returns whether it waited.
    bool YieldToNextTick(std::chrono::nanoseconds hold, std::chrono::nanoseconds limit) const;

private:
    struct Schedule {
        int64_t period;
        std::function<void()> callback;
    };
    bool StartSchedules(std::vector<Schedule> schedules);
    void Run();

    std::mutex m_control;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    // The worker's next wake-up for a callback (CLOCK_MONOTONIC ns), 0 while none runs; it
    // changes once the callbacks due at the previous one have run.
    std::atomic<int64_t> m_nextDue{0};
    std::vector<Schedule> m_schedules;
};

}  // namespace platform
