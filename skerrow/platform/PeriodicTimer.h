#pragma once
// A periodic callback on its own thread, paced on absolute CLOCK_MONOTONIC deadlines. After an
// overrun the next deadline is max(next + period, now): late ticks are dropped, never burst.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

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

    // Stops and joins the worker. Called from inside the callback it only asks the worker to
    // end; the next Start, Stop or the destructor on another thread joins it.
    void Stop();

    bool IsRunning() const { return m_running.load(); }

private:
    void Run(std::chrono::nanoseconds period);

    std::mutex m_control;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::function<void()> m_callback;
};

}  // namespace platform
