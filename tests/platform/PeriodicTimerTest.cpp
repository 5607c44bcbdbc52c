#include "platform/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

TEST(PeriodicTimer, RunsUntilStoppedAndNeverAfter)
{
    platform::PeriodicTimer timer;
    std::atomic<int> calls{0};
    std::atomic<pid_t> worker{0};
    ASSERT_TRUE(timer.Start(1ms, [&] {
        worker = ::gettid();
        ++calls;
    }));
    EXPECT_TRUE(timer.IsRunning());
    while (calls.load() < 3) std::this_thread::sleep_for(1ms);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    const int after = calls.load();
    // Once the worker's thread has gone, no call can come any more.
    const std::string task = "/proc/self/task/" + std::to_string(worker.load());
    const auto bound = std::chrono::steady_clock::now() + 30s;
    while (std::filesystem::exists(task) && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(std::filesystem::exists(task)) << "the worker outlived Stop";
    EXPECT_EQ(calls.load(), after);
    timer.Stop();  // a second stop is harmless
}

TEST(PeriodicTimer, RefusesBadArguments)
{
    platform::PeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0ms, [] {}));
    EXPECT_FALSE(timer.Start(1ms, nullptr));
    EXPECT_FALSE(timer.Start(1ms, [] {}, 0ms, [] {}));
    EXPECT_FALSE(timer.Start(1ms, [] {}, 1ms, nullptr));
    EXPECT_FALSE(timer.IsRunning());
}

// A slow schedule does not hold back a fast one on the same thread, and neither runs at once
// with the other.
TEST(PeriodicTimer, TwoSchedulesKeepTheirOwnPeriods)
{
    platform::PeriodicTimer timer;
    std::atomic<int> slow{0}, fast{0}, inside{0}, overlaps{0};
    auto step = [&inside, &overlaps](std::atomic<int>* count) {
        return [count, &inside, &overlaps] {
            if (inside.exchange(1)) ++overlaps;
            ++*count;
            inside.store(0);
        };
    };
    ASSERT_TRUE(timer.Start(200ms, step(&slow), 5ms, step(&fast)));
    while (slow.load() < 2) std::this_thread::sleep_for(1ms);
    timer.Stop();
    // 400 ms of 5 ms deadlines: far more than the slow count even on a loaded machine.
    EXPECT_GT(fast.load(), 4 * slow.load());
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(PeriodicTimer, RestartReplacesTheCallback)
{
    platform::PeriodicTimer timer;
    std::atomic<int> first{0}, second{0};
    ASSERT_TRUE(timer.Start(1ms, [&] { ++first; }));
    while (first.load() < 1) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(timer.Start(1ms, [&] { ++second; }));
    int firstAtRestart = first.load();
    while (second.load() < 1) std::this_thread::sleep_for(1ms);
    timer.Stop();
    EXPECT_EQ(first.load(), firstAtRestart);
}

TEST(PeriodicTimer, CallbackMayStopItsOwnTimer)
{
    platform::PeriodicTimer timer;
    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.Start(1ms, [&] {
        ++calls;
        timer.Stop();
    }));
    while (timer.IsRunning()) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(calls.load(), 1);
    timer.Stop();
}

TEST(PeriodicTimer, OverrunDropsLateTicksInsteadOfBursting)
{
    // Three callbacks of ten periods each leave ~27 missed deadlines behind. Without catch-up the
    // deadlines after them still lie a period apart, so however slowly this machine runs, the
    // calls that start after the slow ones can never outnumber the periods that passed (+1);
    // a catch-up burst would fire the missed ones back to back.
    using Clock = std::chrono::steady_clock;
    platform::PeriodicTimer timer;
    std::atomic<int> slow{0};
    std::atomic<int> fast{0};
    std::atomic<Clock::rep> slowEnd{0};
    ASSERT_TRUE(timer.Start(1ms, [&] {
        if (slow.load() < 3) {
            std::this_thread::sleep_for(10ms);
            if (++slow == 3) slowEnd = Clock::now().time_since_epoch().count();
            return;
        }
        ++fast;
    }));
    // More calls than the missed deadlines: a burst would make them all at once.
    while (fast.load() < 30) std::this_thread::sleep_for(1ms);
    timer.Stop();
    const auto end = Clock::now();
    const auto since = end - Clock::time_point(Clock::duration(slowEnd.load()));
    EXPECT_LE(fast.load(), since / 1ms + 1);
}

TEST(PeriodicTimer, RealTimeIsAskedForTheRunningWorkerOnly)
{
    platform::PeriodicTimer timer;
    EXPECT_EQ(timer.RequestRealTime(), ESRCH) << "no worker to raise";
    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.Start(1ms, [&] { ++calls; }));
    const int error = timer.RequestRealTime();
    EXPECT_TRUE(error == 0 || error == EPERM) << "granted, or refused for want of privilege: " << error;
    // Refused or not, the worker keeps its time.
    const int before = calls.load();
    while (calls.load() < before + 3) std::this_thread::sleep_for(1ms);
    timer.Stop();
    EXPECT_EQ(timer.RequestRealTime(), ESRCH);
}

TEST(PeriodicTimer, AHolderYieldsToATickDueWithinItsHoldOnly)
{
    using Clock = std::chrono::steady_clock;
    platform::PeriodicTimer timer;
    // Nothing runs: nothing to wait for.
    EXPECT_FALSE(timer.YieldToNextTick(1s, 1s));

    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.Start(500ms, [&] {
        std::this_thread::sleep_for(2ms);
        ++calls;
    }));
    // A hold reaching past the first tick waits until it has run, callback included, and the
    // worker has moved on to the next deadline, half a second away. (Asked before the worker has
    // taken up its first deadline, it goes ahead at once.)
    const auto bound = Clock::now() + 30s;
    bool waited = false;
    while (!waited && Clock::now() < bound) {
        waited = timer.YieldToNextTick(600ms, 5s);
        if (!waited) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(waited);
    const int before = calls.load();
    ASSERT_GE(before, 1);
    // The next tick is far off: a short hold goes ahead at once.
    EXPECT_FALSE(timer.YieldToNextTick(1ms, 5s));
    EXPECT_EQ(calls.load(), before);
    // A hold reaching past the next tick waits until that tick has run.
    EXPECT_TRUE(timer.YieldToNextTick(600ms, 5s));
    EXPECT_EQ(calls.load(), before + 1);
    timer.Stop();
    EXPECT_FALSE(timer.YieldToNextTick(1s, 1s));

    // The wait never outlasts its limit, even for a tick that is due: each try here ends within
    // its 20 ms (and far within a second) whether the worker has taken up its deadline yet or not.
    ASSERT_TRUE(timer.Start(3s, [] {}));
    waited = false;
    for (const auto end = Clock::now() + 30s; !waited && Clock::now() < end;) {
        const auto start = Clock::now();
        waited = timer.YieldToNextTick(4s, 20ms);
        EXPECT_LT(Clock::now() - start, 1s);
    }
    EXPECT_TRUE(waited);
}
