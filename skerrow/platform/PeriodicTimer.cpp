#include "platform/PeriodicTimer.h"

#include <cerrno>
#include <ctime>

namespace platform {

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;
// Longest single sleep, so Stop is noticed promptly even with long periods.
constexpr int64_t kMaxSleepNs = 20000000;

// The timer whose worker runs on this thread. Set by the worker itself, so a Stop from inside a
// callback knows its own thread even before Start has finished storing the thread object.
thread_local const PeriodicTimer* t_runningTimer = nullptr;

int64_t MonotonicNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

void SleepUntil(int64_t deadline)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / kNanosPerSecond);
    ts.tv_nsec = static_cast<long>(deadline % kNanosPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

PeriodicTimer::~PeriodicTimer() { Stop(); }

bool PeriodicTimer::Start(std::chrono::nanoseconds period, std::function<void()> callback)
{
    if (period.count() <= 0 || !callback) return false;
    Stop();
    std::lock_guard<std::mutex> lock(m_control);
    if (m_worker.joinable()) m_worker.join();  // a worker that stopped itself
    m_callback = std::move(callback);
    m_stop.store(false);
    m_running.store(true);
    m_worker = std::thread([this, period] { Run(period); });
    return true;
}

void PeriodicTimer::Stop()
{
    m_stop.store(true);
    if (t_runningTimer == this) return;
    std::lock_guard<std::mutex> lock(m_control);
    if (m_worker.joinable()) m_worker.join();
    m_running.store(false);
}

void PeriodicTimer::Run(std::chrono::nanoseconds periodNs)
{
    t_runningTimer = this;
    const int64_t period = periodNs.count();
    int64_t next = MonotonicNow() + period;
    while (!m_stop.load()) {
        int64_t now = MonotonicNow();
        if (now < next) {
            SleepUntil(next - now > kMaxSleepNs ? now + kMaxSleepNs : next);
            continue;
        }
        m_callback();
        next += period;
        now = MonotonicNow();
        if (next < now) next = now;
    }
    m_running.store(false);
}

}  // namespace platform
