#include "platform/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(PeriodicTimer, RunsUntilStoppedAndNeverAfter)
{
    platform::PeriodicTimer timer;
    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.Start(1ms, [&] { ++calls; }));
    EXPECT_TRUE(timer.IsRunning());
    while (calls.load() < 3) std::this_thread::sleep_for(1ms);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    int after = calls.load();
    std::this_thread::sleep_for(10ms);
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
    while (slow.load() < 3) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(5ms);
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
    platform::PeriodicTimer timer;
    // Nothing runs: nothing to wait for.
    EXPECT_FALSE(timer.YieldToNextTick(1s, 1s));

    std::atomic<int> calls{0};
    ASSERT_TRUE(timer.Start(100ms, [&] {
        std::this_thread::sleep_for(2ms);
        ++calls;
    }));
    while (calls.load() < 1) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(10ms);  // the worker has moved on to the next deadline
    // The next tick is far off: a short hold goes ahead at once.
    const int before = calls.load();
    EXPECT_FALSE(timer.YieldToNextTick(1ms, 5s));
    EXPECT_EQ(calls.load(), before);
    // A hold reaching past the next tick waits until that tick has run, callback included.
    EXPECT_TRUE(timer.YieldToNextTick(150ms, 5s));
    EXPECT_EQ(calls.load(), before + 1);
    timer.Stop();
    EXPECT_FALSE(timer.YieldToNextTick(1s, 1s));

    // The wait never outlasts its limit, even for a tick that is due.
    ASSERT_TRUE(timer.Start(3s, [] {}));
    std::this_thread::sleep_for(10ms);  // the worker waits for its first deadline
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(timer.YieldToNextTick(4s, 20ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}
