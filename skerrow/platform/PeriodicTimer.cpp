#include "platform/PeriodicTimer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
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
    return StartSchedules({{period.count(), std::move(callback)}});
}

bool PeriodicTimer::Start(std::chrono::nanoseconds period, std::function<void()> callback,
                          std::chrono::nanoseconds secondPeriod, std::function<void()> second)
{
    if (period.count() <= 0 || !callback || secondPeriod.count() <= 0 || !second) return false;
    return StartSchedules({{period.count(), std::move(callback)}, {secondPeriod.count(), std::move(second)}});
}

bool PeriodicTimer::StartSchedules(std::vector<Schedule> schedules)
{
    Stop();
    std::lock_guard<std::mutex> lock(m_control);
    if (m_worker.joinable()) m_worker.join();  // a worker that stopped itself
    m_schedules = std::move(schedules);
    m_stop.store(false);
    m_running.store(true);
    m_worker = std::thread([this] { Run(); });
    return true;
}

int PeriodicTimer::RequestRealTime()
{
    std::lock_guard<std::mutex> lock(m_control);
    if (!m_worker.joinable() || !m_running.load()) return ESRCH;
    // A low real-time priority: above every ordinary thread, below the system's own.
    constexpr int kPriority = 10;
    const int low = sched_get_priority_min(SCHED_FIFO);
    sched_param param{};
    param.sched_priority = std::max(low, kPriority);
    int error = pthread_setschedparam(m_worker.native_handle(), SCHED_FIFO, &param);
    if (error == EPERM) {
        // Without the privilege, an unprivileged user may still have a real-time limit to use.
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            static_cast<int>(limit.rlim_cur) >= low && static_cast<int>(limit.rlim_cur) < param.sched_priority) {
            param.sched_priority = static_cast<int>(limit.rlim_cur);
            error = pthread_setschedparam(m_worker.native_handle(), SCHED_FIFO, &param);
        }
    }
    return error;
}

void PeriodicTimer::Stop()
{
    m_stop.store(true);
    if (t_runningTimer == this) return;
    std::lock_guard<std::mutex> lock(m_control);
    if (m_worker.joinable()) m_worker.join();
    m_running.store(false);
}

void PeriodicTimer::Run()
{
    t_runningTimer = this;
    // Wake at the deadline itself, not within the default 50 microseconds after it.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const int64_t start = MonotonicNow();
    std::vector<int64_t> next;
    for (const Schedule& s : m_schedules) next.push_back(start + s.period);
    while (!m_stop.load()) {
        int64_t now = MonotonicNow();
        const int64_t due = *std::min_element(next.begin(), next.end());
        m_nextDue.store(due);
        if (now < due) {
            SleepUntil(due - now > kMaxSleepNs ? now + kMaxSleepNs : due);
            continue;
        }
        for (size_t i = 0; i < m_schedules.size() && !m_stop.load(); ++i) {
            if (now < next[i]) continue;
            m_schedules[i].callback();
            next[i] += m_schedules[i].period;
            now = MonotonicNow();
            if (next[i] < now) next[i] = now;
        }
    }
    m_nextDue.store(0);
    m_running.store(false);
}

bool PeriodicTimer::YieldToNextTick(std::chrono::nanoseconds hold, std::chrono::nanoseconds limit) const
{
    const int64_t due = m_nextDue.load();
    if (due == 0 || !m_running.load()) return false;
    const int64_t now = MonotonicNow();
    if (due - now > hold.count()) return false;
    // Asleep until the tick is due, then in short steps until the worker has moved on.
    constexpr int64_t kPollNs = 50000;
    const int64_t end = now + limit.count();
    if (due > now) SleepUntil(std::min(due, end));
    for (int64_t t = MonotonicNow(); m_nextDue.load() == due && t < end; t = MonotonicNow())
        SleepUntil(std::min(t + kPollNs, end));
    return true;
}

}  // namespace platform
