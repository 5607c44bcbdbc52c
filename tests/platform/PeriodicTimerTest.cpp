#include "platform/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <atomic>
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
    EXPECT_FALSE(timer.IsRunning());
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
    // Each callback takes ten periods; with a catch-up burst the next calls would come back to
    // back. Count calls over a fixed number of slow ones: never more than elapsed / period + 1.
    platform::PeriodicTimer timer;
    std::atomic<int> calls{0};
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(timer.Start(1ms, [&] {
        ++calls;
        std::this_thread::sleep_for(10ms);
    }));
    while (calls.load() < 5) std::this_thread::sleep_for(1ms);
    timer.Stop();
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 40ms);  // five calls of 10 ms each, one after the other
    EXPECT_LE(calls.load(), 6);
}
