/*
 * Drives the stopwatch and the simulation clock from a fake time source, so each reading is a
 * number set by the test. In real time the clock reports the seconds since its previous reading
 * and their sum since Start; in stepped time it hands out the steps given to AdvanceSteppedTime
 * instead. Which of the two applies depends on the time control keys that blocks have requested,
 * and Stop drops both the keys and the pending step.
 */
#include "engine/SimClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/FakeClockSource.h"
#include "support/FakeUiPort.h"

namespace {

class Block : public CNamedObject {
public:
    explicit Block(std::string name) : m_name(std::move(name)) {}
    std::string GetName() const override { return m_name; }
    // What a block does with the clock's answer.
    bool Request(CSimClock& clock, int key)
    {
        // The clock answers with the key now held: the requested one when granted, 0 when refused.
        m_nTimeControlKey = clock.RequestTimeControl(*this, key);
        return m_nTimeControlKey == key;
    }

private:
    std::string m_name;
};

}  // namespace

TEST(NamedObject, DefaultName)
{
    CNamedObject object;
    EXPECT_EQ(object.GetName(), "no name given");
    EXPECT_EQ(object.m_nTimeControlKey, 0);
}

TEST(Stopwatch, ChoosesTheBestSource)
{
    // The expected source is 2 for the counter, 1 for millisecond time with valid caps and 0 when
    // neither is usable. The counter is preferred, so caps matter only once it is ruled out.
    struct Case { bool counterWorks; int64_t frequency; bool capsWork; uint32_t capsMax; int source; };
    const Case cases[] = {
        {true, 1000, true, 1000, 2},
        {true, 0, true, 1000, 1},     // no frequency: no counter
        {false, 1000, true, 1000, 1},
        {false, 1000, false, 1000, 0},
        {false, 1000, true, 0, 0},    // a maximum period of 0 makes the caps invalid
    };
    for (const Case& c : cases) {
        FakeClockSource source;
        source.counterWorks = c.counterWorks;
        source.frequency = c.frequency;
        source.capsWork = c.capsWork;
        source.capsMax = c.capsMax;
        CStopwatch watch(&source);
        EXPECT_EQ(watch.GetSource(), c.source);
    }
}

TEST(Stopwatch, LapIntervalsNeverGoNegative)
{
    struct Case {
        const char* what;
        bool counter;
        int64_t start;
        int64_t later;
        double lap;
    };
    const int64_t max = INT64_MAX;
    // The counter runs at 1000 per second, so 1000 to 1250 is 0.25 s. A reading below the start
    // gives 0, and that includes the step from near INT64_MAX to near INT64_MIN, which goes
    // backwards as a signed number.
    const Case cases[] = {
        {"counter forward", true, 1000, 1250, 0.25},
        {"counter unchanged", true, 1000, 1000, 0.0},
        {"counter backwards", true, 5000, 4000, 0.0},
        {"counter from all ones", true, -1, 999, 1.0},
        {"counter across the sign", true, max - 5, static_cast<int64_t>(INT64_MIN) + 4, 0.0},
        {"counter full range", true, 0, max, static_cast<double>(max) / 1000.0},
        {"ms forward", false, 100, 350, 0.25},
        {"ms wrap", false, 4294967290LL, 5, 0.010},
        {"ms wrap from the top", false, 4294967295LL, 0, 0.0},
    };
    for (const Case& c : cases) {
        FakeClockSource source;
        source.counterWorks = c.counter;
        source.capsWork = true;
        CStopwatch watch(&source);
        // Both readings are set whichever source is in use, so one table serves both; the cast
        // keeps the low 32 bits, the width of the millisecond time.
        source.counter = c.start;
        source.ms = static_cast<uint32_t>(c.start);
        int lap = watch.StartLap();
        ASSERT_EQ(lap, 0) << c.what;
        source.counter = c.later;
        source.ms = static_cast<uint32_t>(c.later);
        EXPECT_DOUBLE_EQ(watch.GetTotalTime(lap), c.lap) << c.what;
        // GetTotalTime left the mark alone, so this first lap reading still covers the whole
        // interval.
        EXPECT_DOUBLE_EQ(watch.GetLapTime(lap), c.lap) << c.what;
        // The mark moved; the origin did not.
        EXPECT_DOUBLE_EQ(watch.GetLapTime(lap), 0.0) << c.what;
        EXPECT_DOUBLE_EQ(watch.GetTotalTime(lap), c.lap) << c.what;
    }
}

TEST(Stopwatch, InvalidLapsAndUnreadableCounterGiveMinusOne)
{
    FakeClockSource source;
    CStopwatch watch(&source);
    // No lap has been started yet, so even index 0 is invalid.
    EXPECT_EQ(watch.GetLapTime(0), -1.0);
    EXPECT_EQ(watch.GetTotalTime(-1), -1.0);
    int lap = watch.StartLap();
    EXPECT_EQ(watch.GetLapTime(lap + 1), -1.0);
    source.counterWorks = false;
    EXPECT_EQ(watch.GetLapTime(lap), -1.0);
    EXPECT_EQ(watch.StartLap(), -1);
    // The counter works again, so the last -1 comes from the cleared lap and not from a failed
    // reading.
    source.counterWorks = true;
    watch.ClearLaps();
    EXPECT_EQ(watch.GetTotalTime(lap), -1.0);
}

TEST(SimClock, RealTimeBeforeStartAndAfterStop)
{
    FakeClockSource source;
    CSimClock clock(&source);
    // A negative answer means that the clock is not running; callers have to tell it from a real
    // interval.
    EXPECT_EQ(clock.GetElapsed(), -1.0);
    EXPECT_EQ(clock.GetTime(), -1.0);

    source.counter = 1000;
    clock.Start();
    source.counter = 1100;
    EXPECT_DOUBLE_EQ(clock.GetElapsed(), 0.1);
    source.counter = 1300;
    // Counts from the previous reading at 1100, not from the start: 200 counts are 0.2 s, and
    // together with the first 0.1 s they make the 0.3 s below.
    EXPECT_DOUBLE_EQ(clock.GetElapsed(), 0.2);
    EXPECT_DOUBLE_EQ(clock.GetTime(), 0.3);

    clock.Stop();
    EXPECT_EQ(clock.GetElapsed(), -1.0);
    EXPECT_EQ(clock.GetTime(), -1.0);
}

TEST(SimClock, SkippedTimeCountsNeitherAsElapsedNorAsSimulationTime)
{
    // The counter, and the millisecond time of a machine without one.
    for (bool counter : {true, false}) {
        SCOPED_TRACE(counter ? "counter" : "milliseconds");
        FakeClockSource source;
        source.counterWorks = counter;
        source.counter = 1000;
        source.ms = 5000;
        CSimClock clock(&source);
        clock.Start();
        source.counter += 100;
        source.ms += 100;
        EXPECT_DOUBLE_EQ(clock.GetElapsed(), 0.1);
        source.counter += 700;  // a slow first frame
        source.ms += 700;
        // Drops the 700 ms since the last reading. The source has moved 805 ms by the end, but
        // only 100 + 5 of them count.
        clock.SkipElapsed();
        source.counter += 5;
        source.ms += 5;
        EXPECT_DOUBLE_EQ(clock.GetElapsed(), 0.005);
        EXPECT_DOUBLE_EQ(clock.GetTime(), 0.105);
    }
}

TEST(SimClock, SteppedTimeHandsEachAdvanceToOneTick)
{
    struct Case {
        std::vector<double> advances;  // before the ticks
        std::vector<double> elapsed;   // per tick
        double time;
    };
    // An advance adds to the time at once, but a single step waits for the next tick. Two advances
    // of 0.1 therefore give a time of 0.2, while the first tick gets 0.1 and the next one 0.
    const Case cases[] = {
        {{0.1}, {0.1, 0.0, 0.0}, 0.1},
        {{0.1, 0.1}, {0.1, 0.0}, 0.2},  // an advance replaces the pending step
        {{}, {0.0, 0.0}, 0.0},
    };
    for (const Case& c : cases) {
        FakeClockSource source;
        CSimClock clock(&source);
        Block video("Save Video Block");
        ASSERT_TRUE(video.Request(clock, 1));
        clock.Start();
        for (double dt : c.advances) clock.AdvanceSteppedTime(dt);
        for (double expected : c.elapsed) {
            EXPECT_DOUBLE_EQ(clock.GetElapsed(), expected);
            EXPECT_DOUBLE_EQ(clock.GetTime(), c.time);
        }
    }
}

TEST(SimClock, TimeControlKeys)
{
    const std::string refusal =
        "Two blocks have requested conflicting time control keys.The block named Second requested key type %d "
        "and the block named First requested key %d.";
    struct Case { int first; int second; bool granted; int stepped; size_t holders; };
    // The order of requests matters: 8 after 2 is granted, 2 after 8 is refused. Keys 1 and 4
    // switch the clock to stepped time, and a refused request changes neither the mode nor the
    // number of holders.
    const Case cases[] = {
        {1, 8, false, 1, 1},
        {4, 8, false, 1, 1},
        {2, 8, true, 0, 2},
        {8, 2, false, 0, 1},
        {8, 1, false, 0, 1},
        {8, 8, true, 0, 2},
        {1, 1, true, 1, 2},
        {8, 4, false, 0, 1},
        {1, 3, false, 1, 1},  // any key other than 1, 2, 4 counts as real time
    };
    for (const Case& c : cases) {
        FakeUiPort port;
        FakeUiPort::Installed installed(port);
        FakeClockSource source;
        CSimClock clock(&source);
        Block first("First"), second("Second");
        ASSERT_TRUE(first.Request(clock, c.first));
        EXPECT_EQ(second.Request(clock, c.second), c.granted) << c.first << " then " << c.second;
        EXPECT_EQ(second.m_nTimeControlKey, c.granted ? c.second : 0);
        EXPECT_EQ(clock.IsStepped(), c.stepped) << c.first << " then " << c.second;
        EXPECT_EQ(clock.GetRequestCount(), c.holders);
        if (c.granted) {
            EXPECT_TRUE(port.boxes.empty());
        } else {
            char text[512];
            // The message names the refused block and its key first and the holder second, so the
            // arguments run in the reverse order of the requests.
            std::snprintf(text, sizeof text, refusal.c_str(), c.second, c.first);
            ASSERT_EQ(port.boxes.size(), 1u);
            EXPECT_EQ(port.boxes[0].text, text);
            EXPECT_EQ(port.boxes[0].style, kMbOk | kMbIconInformation);
        }
    }
}

TEST(SimClock, StopDropsStepsAndKeys)
{
    FakeClockSource source;
    CSimClock clock(&source);
    Block video("Save Video Block");
    ASSERT_TRUE(video.Request(clock, 1));
    clock.Start();
    clock.AdvanceSteppedTime(0.5);
    clock.Stop();
    // The second start finds neither the key nor the pending 0.5 s, so the clock runs in real time
    // and reads 0.1 s from the counter.
    clock.Start();
    EXPECT_EQ(clock.IsStepped(), 0);
    EXPECT_EQ(clock.GetRequestCount(), 0u);
    source.counter += 100;
    EXPECT_DOUBLE_EQ(clock.GetElapsed(), 0.1);
    // A key 8 request is no longer refused by the old holder.
    Block other("Other");
    EXPECT_TRUE(other.Request(clock, 8));
}

TEST(SimClock, StartKeepsTheSteppedModeRequestedDuringInitialisation)
{
    FakeClockSource source;
    CSimClock clock(&source);
    Block video("Save Video Block");
    // Time handed in before the run must not leak into it: after Start both readings are 0,
    // although the stepped mode granted in between stays.
    clock.AdvanceSteppedTime(0.3);
    ASSERT_TRUE(video.Request(clock, 1));
    clock.Start();
    EXPECT_EQ(clock.IsStepped(), 1);
    EXPECT_DOUBLE_EQ(clock.GetElapsed(), 0.0);
    EXPECT_DOUBLE_EQ(clock.GetTime(), 0.0);
}

TEST(SimClock, PendingStepIsTakenAtMostOnceAcrossThreads)
{
    FakeClockSource source;
    CSimClock clock(&source);
    Block video("Save Video Block");
    ASSERT_TRUE(video.Request(clock, 1));
    clock.Start();
    constexpr int kAdvances = 20000;
    std::atomic<bool> done{false};
    double taken = 0.0;
    // Each step is exactly 1.0, so any reading besides 0 and 1 would be a half-written or merged
    // step. The tick thread alone writes this flag and the sum, and they are read only after the
    // join, so they need no atomics.
    bool torn = false;
    std::thread tick([&] {
        while (!done.load()) {
            double dt = clock.GetElapsed();
            if (dt != 0.0 && dt != 1.0) torn = true;
            taken += dt;
        }
        // The last advance may come after the loop's final look, so one more reading picks it up.
        // That guarantees a sum of at least 1.0 even if the loop never ran.
        taken += clock.GetElapsed();
    });
    for (int i = 0; i < kAdvances; ++i) clock.AdvanceSteppedTime(1.0);
    done.store(true);
    tick.join();
    EXPECT_FALSE(torn);
    EXPECT_GE(taken, 1.0);
    // A step that is replaced before a tick takes it is lost to the sum but not to the clock's
    // time, which counts all 20000.
    EXPECT_LE(taken, static_cast<double>(kAdvances));
    EXPECT_DOUBLE_EQ(clock.GetTime(), static_cast<double>(kAdvances));
}
