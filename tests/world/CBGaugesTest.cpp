/*
 * Tests the gauges block against a fake window that records what each gauge shows, so no display
 * is needed. The fixture installs a port that hands out the fake window, and tests then drive the
 * block alone or through a full simulation run. A gauge is drawn from its input at Reset and at
 * each frame, and set to zero when the run ends. Opening the window, wiring inputs and starting a
 * run are separate steps, and a gauge without a signal stays blank throughout.
 */
#include "world/CBGauges.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/FakeGaugesWindow.h"
#include "support/FlightRun.h"

namespace {

int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class GaugesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlightRun::PrepareGlobals();
        // The log is shared by the whole process, so old messages would spoil the tests that
        // search it or count in it.
        CMessageWindowHistory::Instance().Clear();
    }

    // Declared before the installer that refers to it: members are built in this order and
    // destroyed in reverse, so the port outlives its installation.
    GaugesUiPort port;
    FakeUiPort::Installed installed{port};
};

TEST_F(GaugesTest, IdentityAndInputs)
{
    CSimClock clock;
    CBGauges gauges(&clock);
    EXPECT_EQ(gauges.GetLabel(), "Gauges");
    EXPECT_EQ(gauges.GetType(), 9);
    EXPECT_EQ(gauges.GetRate(), 4);
    EXPECT_EQ(gauges.GetOutputCount(), 0);
    const char* names[] = {"Fuel", "StickThrottle", "Engine", "StickPitch", "StickRoll", "StickYaw", "Flap"};
    ASSERT_EQ(gauges.GetInputCount(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(gauges.GetInputName(i), names[i]);
    for (int mode = 0; mode < 7; ++mode) EXPECT_EQ(gauges.IsEnabledInMode(mode), 1) << mode;
    // A configuration file's section for the block reads nothing and leaves it ready to run.
    gauges.SetDataReady(0);
    gauges.Prepare();
    EXPECT_EQ(gauges.IsReady(), 1);
}

TEST_F(GaugesTest, ShowTogglesTheOneWindow)
{
    CSimClock clock;
    CBGauges gauges(&clock);
    EXPECT_EQ(gauges.IsWindowVisible(), 0);
    EXPECT_EQ(gauges.ShowWindow(0), 1);
    ASSERT_NE(port.window, nullptr);
    EXPECT_EQ(gauges.IsWindowVisible(), 1);
    EXPECT_EQ(port.window->TotalDraws(), 7) << "a new window shows every gauge";
    // ShowWindow returns the new visibility, 1 for shown and 0 for hidden. The third call shows
    // the hidden window again instead of making another, so the port still counts one.
    EXPECT_EQ(gauges.ShowWindow(0), 0);
    EXPECT_EQ(gauges.IsWindowVisible(), 0);
    EXPECT_EQ(gauges.ShowWindow(0), 1);
    EXPECT_EQ(port.made_count, 1);

    // The user closed it: the next command opens it again.
    port.window->exists = false;
    EXPECT_EQ(gauges.IsWindowVisible(), 0);
    EXPECT_EQ(gauges.ShowWindow(0), 1);

    // Off the window thread nothing changes.
    std::thread([&] { EXPECT_EQ(gauges.ShowWindow(0), 1); }).join();
    // The call from the other thread returned 1, the state as it was; a real toggle would have
    // returned 0 and hidden the window.
    EXPECT_EQ(gauges.IsWindowVisible(), 1);

    // A window that cannot be made is not reported as shown.
    EXPECT_EQ(gauges.ShowWindow(0), 0);
    port.window->canCreate = false;
    EXPECT_EQ(gauges.ShowWindow(0), 0);
}

TEST_F(GaugesTest, NoWindowsNoGauges)
{
    // Without a port there is nothing to make a window with. Showing fails and is logged, but
    // FrameDraw and Terminate still return 1, so a run goes on without gauges.
    SetUiPort(nullptr);
    CSimClock clock;
    CBGauges gauges(&clock);
    EXPECT_EQ(gauges.ShowWindow(0), 0);
    EXPECT_EQ(gauges.IsWindowVisible(), 0);
    EXPECT_EQ(gauges.FrameDraw(), 1);
    EXPECT_EQ(gauges.Terminate(), 1);
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("gauges window cannot be shown"), std::string::npos);
}

// The default wiring feeds the gauges from the Environment block during a simulation run.
TEST_F(GaugesTest, FollowTheControlsThroughARunAndShowZerosAfterIt)
{
    FlightRun run;
    ASSERT_EQ(run.manager.ShowGauges(), 1);
    ASSERT_EQ(run.manager.AreGaugesVisible(), 1);
    FakeGaugesWindow& window = *port.window;

    // Set before Start because the throttle gauge takes its value there: 0.5 shows as 50.
    G.init_state.engine = 0.5f;
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(window.numbers[kGaugeThrottle], "50") << "taken at run start";

    G.stick_pitch = 0.5f;  // the stick pushed forward: pitch command -0.5
    G.stick_roll = -1.0f;
    G.flap = 0.25f;
    G.throttle = 1.0f;
    ASSERT_TRUE(run.Fly(2.0));
    EXPECT_EQ(run.manager.AfterDraw(), 1);
    // The stick gauges have their centre at position 100, and the number is the offset from it:
    // -50 stands at 50 and 100 stands at 200.
    EXPECT_EQ(window.positions[kGaugePitch], 50);
    EXPECT_EQ(window.numbers[kGaugePitch], "-50");
    EXPECT_EQ(window.positions[kGaugeRoll], 200);
    EXPECT_EQ(window.numbers[kGaugeRoll], "100");
    EXPECT_EQ(window.numbers[kGaugeFlap], "25");
    EXPECT_EQ(window.numbers[kGaugeThrottle], "100");
    // Two seconds of flight burn very little fuel, so the gauge may drop by one at most.
    EXPECT_GE(window.positions[kGaugeFuel], 99);
    const int engine = window.positions[kGaugeEngine];
    EXPECT_GT(engine, 0) << "the engine spools up";

    // Nothing changes between two frames without a tick: nothing is redrawn.
    const int draws = window.TotalDraws();
    EXPECT_EQ(run.manager.AfterDraw(), 1);
    EXPECT_EQ(window.TotalDraws(), draws);

    run.manager.Stop();
    for (int i : {kGaugeFuel, kGaugeThrottle, kGaugeEngine, kGaugeFlap}) EXPECT_EQ(window.positions[i], 0) << i;
    // Position 100 is the centre of a stick gauge, so it also stands for zero, while the other
    // gauges rest at 0.
    for (int i : {kGaugePitch, kGaugeRoll, kGaugeYaw}) EXPECT_EQ(window.positions[i], 100) << i;
    for (const std::string& n : window.numbers) EXPECT_EQ(n, "0");
}

TEST_F(GaugesTest, AGaugeWithoutASignalStaysBlankAndIsLoggedOnce)
{
    CSimClock clock;
    CCodeBlock source(nullptr, &clock);
    source.m_strOutputNames = "Engine Flap";
    // Turns the name list into outputs; this has to happen before they can be connected or
    // written.
    source.ParseSignalNames();
    CBGauges gauges(&clock);
    gauges.ConnectInput(&source, 0, kGaugeEngine);
    gauges.ConnectInput(&source, 1, kGaugeFlap);
    *source.GetOutputValuePointer(0) = 128.0;
    ASSERT_EQ(gauges.ShowWindow(0), 1);
    FakeGaugesWindow& window = *port.window;
    // A second run would repeat the message if the block did not remember having logged it.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(gauges.Reset(), 1);
        EXPECT_EQ(gauges.FrameDraw(), 1);
        EXPECT_EQ(gauges.Terminate(), 1);
    }
    EXPECT_EQ(window.numbers[kGaugeEngine], "0") << "zeros after the run";
    // The end of a run zeroes only connected gauges. Fuel and yaw have no signal, so they keep
    // position -1 and empty text.
    EXPECT_EQ(window.positions[kGaugeFuel], -1);
    EXPECT_EQ(window.numbers[kGaugeYaw], "");
    const std::string log = CMessageWindowHistory::Instance().Text();
    // The five unconnected inputs share one message, in input order; Engine and Flap are left out
    // because they are wired.
    EXPECT_EQ(Occurrences(log, "no signal is connected to Fuel, StickThrottle, StickPitch, StickRoll, StickYaw;"), 1)
        << log;

    // Wired up later, the gauge comes back.
    gauges.ConnectInput(&source, 0, kGaugeFuel);
    *source.GetOutputValuePointer(0) = 0.75;
    // Reset looks at the connections again and draws at once: 0.75 shows as 75 before any
    // FrameDraw.
    ASSERT_EQ(gauges.Reset(), 1);
    EXPECT_EQ(window.numbers[kGaugeFuel], "75");
}

}  // namespace
