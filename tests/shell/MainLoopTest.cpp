// The main loop and run control driven headless: a fake manager, a fake window and a clock the
// test moves by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "shell/MainLoop.h"
#include "support/FakeClockSource.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "support/FreshWorld.h"

namespace {

class FakeManager : public LoopManager {
public:
    int Start() override
    {
        ++starts;
        if (startReady) G.run_state = 6;
        stopped = false;
        return startResult;
    }
    int Tick(double& dt) override
    {
        ++ticks;
        if (stopped) ++ticksAfterStop;
        dt = tickDt;
        return tickResult.load();
    }
    void Stop() override
    {
        ++stops;
        stopped = true;
    }
    int AfterDraw() override { return afterDrawResult; }
    int AfterSwap() override { return 1; }
    int GetUpdatePeriod() const override { return updatePeriod; }
    void ResumeClock() override { ++resumes; }

    int updatePeriod = 2;
    int startResult = 1;
    bool startReady = true;
    std::atomic<int> tickResult{1};
    double tickDt = 0.005;
    int afterDrawResult = 1;
    int resumes = 0;
    int starts = 0;
    std::atomic<int> ticks{0};
    std::atomic<int> ticksAfterStop{0};
    std::atomic<bool> stopped{false};
    int stops = 0;
};

class FakeHost : public LoopHost {
public:
    bool IsUiThread() const override { return std::this_thread::get_id() == ui; }
    void PostStopRequest() override { ++stopPosts; }
    void RenderScene() override
    {
        ++scenes;
        if (clock) clock->ms += sceneMs;
        resumesAtScene = manager ? manager->resumes : -1;
    }
    void ScheduleFrame(int ms) override { requests.push_back(ms); }
    void SwapBuffers() override { ++swaps; }
    void ClearToWhite() override { ++whiteClears; }
    void StartUiTimers() override { ++uiTimerStarts; }
    void StopUiTimers() override { ++uiTimerStops; }
    void PollJoystick() override { ++polls; }
    bool JoystickInput() const override { return joystick; }

    std::thread::id ui = std::this_thread::get_id();
    std::atomic<int> stopPosts{0};
    int scenes = 0;
    int swaps = 0;
    int whiteClears = 0;
    int uiTimerStarts = 0;
    int uiTimerStops = 0;
    bool joystick = false;
    std::atomic<int> polls{0};
    // A scene that takes sceneMs of the clock.
    FakeClockSource* clock = nullptr;
    uint32_t sceneMs = 0;
    const FakeManager* manager = nullptr;
    int resumesAtScene = -1;
    std::vector<int> requests;
};

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::FreshWorld();
        G.run_state = 4;
        clock.ms = 1000;
        loop.SetUseWorker(false);
    }
    void TearDown() override
    {
        if (loop.IsRunning() || loop.IsRendering()) loop.Stop();
        zephro_dbm_reset_hooks();
    }

    // One repaint request after the clock moved by ms.
    void Repaint(uint32_t ms)
    {
        clock.ms += ms;
        loop.RenderFrame();
    }

    FakeClockSource clock;
    FakeManager manager;
    FakeHost host;
    CMainLoop loop{manager, host, &clock};
};

TEST_F(MainLoopTest, FramesArePacedToTheMaximumRateAndCounted)
{
    ASSERT_TRUE(loop.Start());
    EXPECT_EQ(G.run_state, 7);
    EXPECT_EQ(host.swaps, 0) << "the first frame at START comes before any time has passed";

    // 1 ms repaint requests for one second at 30 Hz: a frame at the first request after 1/30 s.
    for (int i = 0; i < 1000; ++i) Repaint(1);
    EXPECT_EQ(host.swaps, 29);
    EXPECT_NEAR(loop.Render().rate, 1000.0 / 34.0, 0.01);
    // Each frame performed one dynamics step of its own.
    EXPECT_EQ(manager.ticks.load(), 29);
    // The frame clock that fires burn down on is the time the last frame took.
    EXPECT_EQ(G.frame_msec, 34);
}

TEST_F(MainLoopTest, TheHudBlinksOnTheFrameClock)
{
    G.blink_slow = G.blink_fast = 1;
    ASSERT_TRUE(loop.Start());
    EXPECT_EQ(G.blink_slow, 0);
    EXPECT_EQ(G.blink_fast, 0);
    // Three seconds of 40 ms frames: the slow phase turns every 500 ms, the fast one every 125 ms,
    // and each spends about half the time on.
    int slowTurns = 0, fastTurns = 0, slowOn = 0;
    for (int frame = 0, slow = 0, fast = 0; frame < 75; ++frame) {
        Repaint(40);
        slowTurns += G.blink_slow != slow;
        fastTurns += G.blink_fast != fast;
        slow = G.blink_slow;
        fast = G.blink_fast;
        slowOn += slow;
    }
    EXPECT_EQ(host.swaps, 75);
    EXPECT_EQ(slowTurns, 6);
    EXPECT_EQ(fastTurns, 24);
    EXPECT_NEAR(slowOn, 37, 2);
}

TEST_F(MainLoopTest, TheMouseStickIsNeutralAtStartUntilThePointerMoves)
{
    // The pointer was last seen at the view's corner (or never): START holds the stick at the centre.
    G.view_center_x = 320;
    G.view_center_y = 200;
    G.mouse_x = G.mouse_y = 0;
    ASSERT_TRUE(loop.Start());
    EXPECT_EQ(G.mouse_x, 320);
    EXPECT_EQ(G.mouse_y, 200);
    EXPECT_EQ(G.mouse_unmoved, 1) << "a resize before the pointer moves would move the centre from under it";
}

TEST_F(MainLoopTest, TheNextFrameIsRequestedForWhenItIsDue)
{
    host.clock = &clock;
    ASSERT_TRUE(loop.Start());
    // At 30 Hz a frame is due 33.3 ms after the last: the request comes in whole ms past it.
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests.back(), 34);
    Repaint(10);
    EXPECT_EQ(host.requests.back(), 24) << "a request before the frame is due waits for the rest";
    Repaint(24);
    EXPECT_EQ(host.swaps, 1);
    EXPECT_EQ(host.requests.back(), 34);

    host.sceneMs = 12;  // the frame's own drawing counts toward the next one
    Repaint(34);
    EXPECT_EQ(host.requests.back(), 22);
    host.sceneMs = 50;
    Repaint(22);
    EXPECT_EQ(host.requests.back(), 0) << "a frame that took longer than a period asks for the next at once";

    {
        std::atomic<bool> held{false}, release{false};
        std::thread holder([&] {
            std::lock_guard<std::recursive_mutex> lock(WorldLock());
            held.store(true);
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        while (!held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int swaps = host.swaps;
        Repaint(40);
        release.store(true);
        holder.join();
        EXPECT_EQ(host.swaps, swaps);
        EXPECT_EQ(host.requests.back(), 1) << "the world is busy: try again shortly";
    }

    loop.Stop();
    const size_t requests = host.requests.size();
    loop.RenderFrame();
    EXPECT_EQ(host.requests.size(), requests) << "no request after STOP";
}

TEST_F(MainLoopTest, StartUpIsNotCountedAsElapsedTime)
{
    host.manager = &manager;
    ASSERT_TRUE(loop.Start());
    EXPECT_EQ(manager.resumes, 1) << "the clock goes on from the end of START";
    Repaint(40);
    EXPECT_EQ(host.resumesAtScene, 1);
    EXPECT_EQ(manager.resumes, 2) << "and again after the first frame's set-up";
    Repaint(40);
    EXPECT_EQ(manager.resumes, 2);
}

TEST_F(MainLoopTest, RepaintWithinAFramePeriodChangesNothing)
{
    ASSERT_TRUE(loop.Start());
    Repaint(40);
    ASSERT_EQ(host.swaps, 1);
    const int ticks = manager.ticks.load();
    Repaint(10);
    EXPECT_EQ(host.swaps, 1);
    EXPECT_EQ(manager.ticks.load(), ticks);
    EXPECT_DOUBLE_EQ(loop.SinceLastFrame(), 0.010);
}

TEST_F(MainLoopTest, ZeroMaximumFrameRateDrawsOneFrameASecond)
{
    loop.GetMaxFrameRate() = 0;
    ASSERT_TRUE(loop.Start());
    EXPECT_DOUBLE_EQ(loop.FramePeriod(), 1.0);
    for (int i = 0; i < 100; ++i) Repaint(25);  // 2.5 s
    EXPECT_EQ(host.swaps, 2);
}

TEST_F(MainLoopTest, DynamicsRateIsStepsOverSummedTimeEvery50Steps)
{
    ASSERT_TRUE(loop.Start());
    for (int i = 0; i < 49; ++i) loop.DynamicsStep();
    EXPECT_EQ(loop.Dynamics().rate, 0.0);
    loop.DynamicsStep();
    EXPECT_NEAR(loop.Dynamics().rate, 200.0, 1e-9);

    // A busy manager reports dt 0: the rate is 0, never a division by zero.
    manager.tickDt = 0.0;
    for (int i = 0; i < 50; ++i) loop.DynamicsStep();
    EXPECT_EQ(loop.Dynamics().rate, 0.0);
}

TEST_F(MainLoopTest, WithTheDynamicsTimerRunningFramesStepWithoutCountingAsSteps)
{
    manager.updatePeriod = 100000;  // the timer exists but never fires here
    loop.SetUseWorker(true);
    ASSERT_TRUE(loop.Start());
    ASSERT_TRUE(loop.WorkerRunning());
    for (int i = 0; i < 49; ++i) {
        loop.DynamicsStep();
        if (i % 5 == 0) Repaint(40);
    }
    EXPECT_EQ(manager.ticks.load(), 49 + 10) << "every frame still steps the blocks";
    EXPECT_EQ(loop.Dynamics().rate, 0.0);
    loop.DynamicsStep();
    // 50 timer steps over the time of all 60 steps.
    EXPECT_NEAR(loop.Dynamics().rate, 50.0 / (60 * 0.005), 1e-9);
}

TEST_F(MainLoopTest, ElapsedTimeHandlesEqualAndWrappedReadings)
{
    uint64_t stamp = 0;
    clock.ms = 5000;
    loop.ElapsedTime(stamp);
    EXPECT_EQ(loop.ElapsedTime(stamp), 0.0) << "equal readings";
    clock.ms = 0xFFFFFFF0u;
    stamp = 0xFFFFFFF0u;
    clock.ms = 0x10;
    EXPECT_NEAR(loop.ElapsedTime(stamp), 0.031, 1e-9) << "a wrapped 32-bit clock";

    // The counter clock: equal readings are 0 too, not the wrap value.
    clock.frequency = 1000000;
    clock.counter = 10;
    loop.CalibrateTimers();  // the fake counter does not move: the clock stays the tick count
    EXPECT_EQ(loop.ClockKind(), 0);
}

TEST_F(MainLoopTest, AFailedTickOnTheWorkerStopsOnceOnTheUiThread)
{
    ASSERT_TRUE(loop.Start());
    manager.tickResult = 0;
    std::thread worker([this] {
        for (int i = 0; i < 5; ++i) loop.DynamicsStep();
    });
    worker.join();
    EXPECT_EQ(host.stopPosts.load(), 1);
    EXPECT_EQ(manager.ticks.load(), 1) << "ticks after the stop request step nothing";
    EXPECT_EQ(manager.stops, 0) << "the stop itself waits for the UI thread";

    loop.Stop();  // the posted request arriving
    EXPECT_EQ(manager.stops, 1);
    EXPECT_FALSE(loop.IsRunning());
    EXPECT_EQ(G.run_state, 4);
}

TEST_F(MainLoopTest, AFailedTickInAFrameStopsAndEndsTheFrame)
{
    ASSERT_TRUE(loop.Start());
    manager.tickResult = 0;
    Repaint(40);
    EXPECT_EQ(manager.stops, 1);
    EXPECT_EQ(host.scenes, 0);
    EXPECT_EQ(host.swaps, 0);
    EXPECT_EQ(host.whiteClears, 1);
    EXPECT_FALSE(loop.IsRendering());
}

TEST_F(MainLoopTest, StopWithTheWorldLockHeldWaitsForItWithoutBlocking)
{
    ASSERT_TRUE(loop.Start());
    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        locked = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!locked) std::this_thread::yield();

    loop.Stop();
    EXPECT_EQ(manager.stops, 0);
    EXPECT_EQ(host.stopPosts.load(), 1) << "the request is posted again";
    EXPECT_FALSE(loop.IsRendering());
    loop.DynamicsStep();
    EXPECT_EQ(manager.ticks.load(), 0) << "no tick once a stop is under way";

    release = true;
    holder.join();
    loop.Stop();  // the re-posted request
    EXPECT_EQ(manager.stops, 1);
    EXPECT_EQ(host.whiteClears, 1);
    EXPECT_FALSE(loop.IsRunning());
}

TEST_F(MainLoopTest, ASecondStopTerminatesNothing)
{
    ASSERT_TRUE(loop.Start());
    loop.Stop();
    loop.Stop();
    EXPECT_EQ(manager.stops, 1);
    EXPECT_EQ(host.whiteClears, 2) << "every STOP still clears the window";
}

TEST_F(MainLoopTest, AFailedStartTerminatesTheStartedBlocksOnce)
{
    struct Case {
        int startResult;
        bool ready;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        FakeManager failing;
        failing.startResult = c.startResult;
        failing.startReady = c.ready;
        FakeHost window;
        CMainLoop failingLoop(failing, window, &clock);
        failingLoop.SetUseWorker(false);
        G.run_state = 4;
        EXPECT_FALSE(failingLoop.Start());
        EXPECT_EQ(G.run_state, 4);
        EXPECT_EQ(failing.stops, 1) << "blocks whose reset ran are terminated";
        EXPECT_EQ(window.uiTimerStarts, 0);
        failingLoop.Stop();
        EXPECT_EQ(failing.stops, 1) << "and never again";
    }
}

TEST_F(MainLoopTest, ASecondStartOnlyRefreshes)
{
    ASSERT_TRUE(loop.Start());
    EXPECT_TRUE(loop.Start());
    EXPECT_EQ(manager.starts, 1);
}

TEST_F(MainLoopTest, NoTickReachesTheManagerAfterStopWithTheWorkerRunning)
{
    loop.SetUseWorker(true);
    ASSERT_TRUE(loop.Start());
    EXPECT_TRUE(loop.WorkerRunning());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (manager.ticks.load() < 20 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(manager.ticks.load(), 20);

    // Keep asking until the worker is idle, as the posted requests would.
    for (int i = 0; i < 1000 && loop.IsRunning(); ++i) {
        loop.Stop();
        if (loop.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(loop.IsRunning());
    // A worker that is not running has been joined: no tick of it can come later.
    ASSERT_FALSE(loop.WorkerRunning());
    EXPECT_EQ(manager.ticksAfterStop.load(), 0);
    EXPECT_EQ(manager.stops, 1);
}

TEST_F(MainLoopTest, TheJoystickIsPolledEvery15MsWhateverTheDynamicsPeriod)
{
    manager.updatePeriod = 150;
    host.joystick = true;
    loop.SetUseWorker(true);
    ASSERT_TRUE(loop.Start());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (manager.ticks.load() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 1000 && loop.IsRunning(); ++i) {
        loop.Stop();
        if (loop.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(loop.IsRunning());
    // 300 ms of 15 ms deadlines: several polls for every dynamics step, even on a loaded machine.
    EXPECT_GE(manager.ticks.load(), 2);
    EXPECT_GT(host.polls.load(), 3 * manager.ticks.load());
}

}  // namespace
