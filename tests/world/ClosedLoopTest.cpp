// The default simulation (Environment, Basic FCS, Basic Aircraft wired by name) flown closed-loop
// in stepped time from an initial state in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/MessageReporter.h"

#include "support/DemoAirport.h"
#include "support/FlightRun.h"
#include "world/BasicAircraft.h"
#include "world/Collisions.h"

namespace {

class ClosedLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlightRun::PrepareGlobals();
        G.init_state.altitude = 10000.0f;
        G.init_state.u = 600.0f;
        G.init_state.engine = 0.4f;
    }

    struct Flight {
        double alt, knots, theta;
    };
    // Flies seconds with the stick and throttle held where the test put them after the start.
    static Flight FlyFor(double seconds, float stickPitch, float throttleAdd)
    {
        FlightRun run;
        EXPECT_TRUE(run.Start());
        G.stick_pitch = stickPitch;
        G.throttle += throttleAdd;
        EXPECT_TRUE(run.Fly(seconds));
        return {run.Output("Alt"), run.Output("Velocity"), run.Output("Theta")};
    }
};

TEST_F(ClosedLoopTest, NeutralStickKeepsFlyingForThirtySeconds)
{
    FlightRun run;
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.manager.GetSimulationLabel(), "Default Aircraft and FCS");
    for (int s = 0; s < 30; ++s) {
        ASSERT_TRUE(run.Fly(1.0));
        const double alt = run.Output("Alt"), theta = run.Output("Theta"), knots = run.Output("Velocity");
        ASSERT_TRUE(std::isfinite(alt) && std::isfinite(theta) && std::isfinite(knots)) << "at " << s + 1 << " s";
        ASSERT_GT(alt, 500.0) << "at " << s + 1 << " s";
        ASSERT_LT(std::fabs(theta), 45.0) << "at " << s + 1 << " s";
        ASSERT_LT(std::fabs(run.Output("Phi")), 45.0);
    }
    EXPECT_NEAR(run.Output("ElapsedTime"), 30.0, 1e-6);
    // The published record follows the integration and the aircraft burns fuel.
    const craft* own = G.own_craft;
    ASSERT_NE(own, nullptr);
    EXPECT_NEAR(own->Ipos_Z * 0.037153706, run.Output("Alt"), 5.0);
    EXPECT_LT(BasicAircraftState().fuel, 9860.0);
    EXPECT_GT(run.Output("Fuel"), 0.9);
}

TEST_F(ClosedLoopTest, PullingTheStickClimbsAndMoreThrottleAccelerates)
{
    const Flight neutral = FlyFor(10.0, 0.0f, 0.0f);
    const Flight pulled = FlyFor(10.0, 0.3f, 0.0f);
    const Flight pushed = FlyFor(10.0, -0.3f, 0.0f);
    const Flight faster = FlyFor(10.0, 0.0f, 0.5f);
    EXPECT_GT(pulled.alt, neutral.alt + 200.0);
    EXPECT_GT(pulled.theta, neutral.theta + 5.0);
    EXPECT_LT(pushed.alt, neutral.alt - 200.0);
    EXPECT_GT(faster.knots, neutral.knots + 10.0);
}

TEST_F(ClosedLoopTest, TheMouseFliesThroughThePilotControls)
{
    // Mouse and keyboard: the pilot controls turn the mouse position into stick deflections.
    G.input_device = 0;
    G.view_center_x = 400;
    G.view_center_y = 300;
    G.mouse_x = 400;
    G.mouse_y = 300;
    const Flight neutral = FlyFor(10.0, 0.0f, 0.0f);
    G.mouse_y = 450;  // halfway down: pitch deflection 0.25, stick pulled
    FlightRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Fly(10.0));
    EXPECT_FLOAT_EQ(G.stick_pitch, 0.25f);
    EXPECT_EQ(run.Output("StickPitch"), -0.25);
    EXPECT_GT(run.Output("Alt"), neutral.alt + 200.0);
}

// A block output that is not finite never reaches the craft: the smallest such input, a throttle
// that is not a number, turns every Basic Aircraft output into one. The craft crashes, its
// published state stays finite and the log names the input and its source once.
TEST_F(ClosedLoopTest, AnUnsoundBlockOutputCrashesTheCraftAndIsNamedOnce)
{
    CMessageWindowHistory::Instance().Clear();
    FlightRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Fly(1.0));
    G.throttle = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(run.Fly(2.0));
    const craft* own = G.own_craft;
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->status & kStatusExploding);
    const env_dynamics_rec& s = own->dynamics.env;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(own->vel[i]) && std::isfinite(own->acc[i]) && std::isfinite(own->ang_rate[i]));
        EXPECT_TRUE(std::isfinite(own->ang_cont[i]) && std::isfinite(s.vel_work[i]) && std::isfinite(s.rate_body[i]));
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(own->axes[i][c]));
    }
    for (float v : s.state_pub) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(G.hud_data.speed) && std::isfinite(G.hud_data.mach) && std::isfinite(G.hud_data.alpha));
    for (const char* name : {"Alt", "Velocity", "Mach", "Theta", "Phi", "Psi", "u", "alpha"})
        EXPECT_TRUE(std::isfinite(run.Output(name))) << name;
    const std::string log = CMessageWindowHistory::Instance().Text();
    const std::string line = "Environment input udot from Basic Aircraft output udot is not finite";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line));
    G.throttle = 0.5f;
}

// The demo jet from the demo's own start, its settings file read as the program reads it, over the
// demo airport and terrain with the stick left neutral for five minutes: it holds its altitude
// within 100 ft and its speed within 5 %, keeps its wings level, and stays at least 1,000 ft above
// the ground under it, which rises into the hills on its way.
TEST_F(ClosedLoopTest, TheDemoJetFliesHandsOffFromTheDemoStart)
{
    testsupport::DemoAirport airport;
    ASSERT_TRUE(airport.HasAirports());
    FlightRun run;
    run.manager.LoadSettings(std::string(TOVREK_DATA_DIR) + "/userfiles/Tovrek_Global.ini", 0);
    ASSERT_EQ(1, G.init_state.use);
    G.input_device = 2;  // the settings fly the mouse; here the stick fields stay neutral
    run.program.geometry->Load("craftcap.txt", 0);
    G.craft_type_index = 0;
    ASSERT_TRUE(run.Start());
    const double startAlt = G.init_state.altitude, startKnots = G.init_state.u / 1.68;
    double highestGround = 0.0;
    for (int s = 1; s <= 300; ++s) {
        ASSERT_TRUE(run.Fly(1.0));
        const craft* own = G.own_craft;
        ASSERT_NE(own, nullptr);
        ASSERT_FALSE(own->status & kStatusExploding) << "crashed at " << s << " s";
        ASSERT_EQ(0u, own->damage) << "at " << s << " s";
        const double alt = run.Output("Alt"), agl = run.Output("AltAGL"), knots = run.Output("Velocity");
        ASSERT_NEAR(startAlt, alt, 100.0) << "at " << s << " s";
        ASSERT_NEAR(startKnots, knots, 0.05 * startKnots) << "at " << s << " s";
        ASSERT_GT(agl, 1000.0) << "at " << s << " s";
        ASSERT_LT(std::fabs(run.Output("Phi")), 5.0) << "at " << s << " s";
        highestGround = std::max(highestGround, alt - agl);
    }
    // The heights above the ground were taken over the hills, not over a missing sea-level world.
    EXPECT_GT(highestGround, 300.0);
}

}  // namespace
