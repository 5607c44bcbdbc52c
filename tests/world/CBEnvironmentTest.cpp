/*
 * Runs the Environment block without any other block and checks how it integrates the craft's
 * motion, takes its inputs, publishes the result and handles a bad state. Started resets the
 * block, which creates the craft; tests then write inputs by index, call Compute once per 0.005 s
 * step and call FrameUpdate to publish to the craft record. The block, the craft list and the
 * tests share the global G, so start values and the input layout must be set before Started.
 * Positions are whole units with carried fractions, and angles have 65,536 units to a turn.
 */
#include "world/CBEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "engine/MessageReporter.h"
#include "platform/ProfileFile.h"
#include "support/FlightRun.h"
#include "support/ScratchDir.h"
#include "world/Trails.h"

namespace {

// Scale of the integer positions: 20,000 ft is 538,304 units once the fraction is cut off.
constexpr double kUnitsPerFoot = 26.91521512;

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlightRun::PrepareGlobals();
        // A start at height with no speed and no engine, so gravity alone moves the craft. Tests
        // that need speed change G.init_state before Started, because Reset reads it.
        G.init_state.altitude = 20000.0f;
        G.init_state.u = 0.0f;
        G.init_state.engine = 0.0f;
    }
    void TearDown() override
    {
        // G and the craft list outlive the fixture. The run state must be back at 4 for the next
        // Reset to make a craft, and the old craft must be gone.
        G.run_state = 4;
        zephro_dbm_delete_local();
    }

    // Starts the block alone: its inputs are unconnected and read whatever the test writes.
    CBEnvironment& Started()
    {
        // Reset makes the craft and moves the run state to 6; both are needed before State() can
        // be used.
        EXPECT_EQ(env.Reset(), 1);
        EXPECT_EQ(G.run_state, 6);
        return env;
    }
    double& In(int k) { return env.GetSignals().GetInputs()[k]; }
    double Out(const std::string& name)
    {
        // Searching by name keeps the tests independent of output positions. An unknown name fails
        // the test but returns 0, so the checks after it still run.
        for (int i = 0; i < env.GetOutputCount(); ++i)
            if (env.GetOutputName(i) == name) return env.GetOutputs()[i];
        ADD_FAILURE() << "no output " << name;
        return 0.0;
    }
    // The reference is good only while the block holds a craft: after Started, and until that
    // craft is deleted.
    env_dynamics_rec& State() { return env.GetCraft()->dynamics.env; }

    CSimClock clock;
    CBEnvironment env{nullptr, &clock};
};

TEST_F(EnvironmentTest, IdentityAndSignalLists)
{
    EXPECT_EQ(env.GetLabel(), "Environment");
    EXPECT_EQ(env.GetType(), 2);
    EXPECT_EQ(env.GetRate(), 200);
    EXPECT_EQ(env.GetInputCount(), 37);
    EXPECT_EQ(env.GetOutputCount(), 64);
    EXPECT_EQ(env.GetOutputName(63), "SelectedEntity");
    EXPECT_EQ(env.m_strInitFile, ".\\SimInit.sim.ini");
    G.sim_input_accelerations = 0;
    // The flag takes effect only when the names are rebuilt; the list then grows from 37 to 42
    // inputs, and later indexes have a new meaning.
    env.SetInputNames();
    EXPECT_EQ(env.GetInputCount(), 42);
    EXPECT_EQ(env.GetInputName(11), "alpha");
}

TEST_F(EnvironmentTest, FreeFallFollowsTheDiscreteSum)
{
    // A frame time of zero would break a rate computed as its inverse; the frate output is
    // expected to be 0 instead.
    G.frame_msec = 0;
    Started();
    const int32_t z0 = State().pos0[2];
    EXPECT_EQ(z0, static_cast<int32_t>(20000.0 * kUnitsPerFoot));
    // Set-up already took one step; n steps drop g dt^2 n (n + 1) / 2 feet.
    const int n = 400;
    for (int i = 1; i < n; ++i) ASSERT_EQ(env.Compute(), 1);
    const double dt = 0.005;
    // Each step adds to the speed first and then moves by the new speed, so step k falls k g dt^2.
    // For 400 steps this is 64.51 ft, where continuous fall over 2 s would give 64.35 ft.
    const double drop = 32.174 * dt * dt * n * (n + 1) / 2.0;
    EXPECT_NEAR(State().pos[2], z0 - drop * kUnitsPerFoot, 1.0);
    EXPECT_NEAR(State().acc_body[2], -32.174f, 1e-4);
    EXPECT_NEAR(Out("w"), -32.174 * dt * n, 1e-2);
    // Gs leaves gravity out, so a falling craft reads 0 although its acceleration is -32.174
    // ft/s^2.
    EXPECT_NEAR(Out("Gs"), 0.0, 1e-4);
    // No frame has been drawn and the craft is viewed: the faults stay finite.
    EXPECT_EQ(Out("frate"), 0.0);
    EXPECT_EQ(Out("SelectedEntity"), G.view_craft->entity_number);
    G.view_craft = nullptr;
    env.Compute();
    EXPECT_EQ(Out("SelectedEntity"), -1.0);
}

TEST_F(EnvironmentTest, FractionsCarryAndPolesAreSteppedOffForNegativeAnglesToo)
{
    Started();
    env_dynamics_rec& s = State();
    // 2.75 units per step: 2 go into the position, 0.75 is carried and spills over next time.
    const int32_t x0 = s.pos[0];
    s.pos_frac[0] = 0.0;
    // The working velocity is in position units per second, so one 0.005 s step moves 2.75 units.
    s.vel_work[0] = static_cast<float>(2.75 / 0.005);
    env.Integrate();
    EXPECT_EQ(s.pos[0] - x0, 2);
    EXPECT_NEAR(s.pos_frac[0], 0.75, 1e-4);
    env.Integrate();
    // The carried 0.75 plus 2.75 makes 3.5: 3 more units are moved, 5 in all, and 0.5 is kept.
    // Without the carry slow motion would be lost to truncation.
    EXPECT_EQ(s.pos[0] - x0, 5);
    EXPECT_NEAR(s.pos_frac[0], 0.5, 1e-4);

    // 16384 units are 90 degrees and 49152 are 270, so each start value points the nose straight
    // up or down, where the cosine of pitch is zero. Integrate must leave the pitch one unit away
    // from there, whatever its sign.
    struct Case {
        int32_t pitch;
        float rate;
        int32_t expected;
    } cases[] = {{16384, 0.0f, 16383}, {-16384, 0.0f, -16385}, {49152, -0.0001f, 49153}, {-49152, 0.0f, -49153}};
    for (const Case& c : cases) {
        s.ang_work[0] = c.pitch;
        s.ang_frac[0] = 0.0;
        // Clears the rates left by earlier steps, so that only the pitch rate of the case acts.
        s.rate_in[0] = s.rate_in[1] = s.rate_in[2] = 0.0f;
        s.ang_rate_work[0] = c.rate;
        env.Integrate();
        EXPECT_EQ(s.ang_work[0], c.expected) << c.pitch;
    }
}

TEST_F(EnvironmentTest, InitialStateSetsAttitudeAndAVelocityAlongTheNose)
{
    G.init_state.u = 500.0f;
    G.init_state.psi = 90.0f;    // east
    G.init_state.theta = 10.0f;  // nose up
    Started();
    const craft* own = G.own_craft;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->ang[0], static_cast<int32_t>(10.0 * 182.0444444));
    // The craft's heading runs the opposite way to psi: 360 - 90 = 270 degrees. The same
    // truncating conversion is used on both sides because 270 x 182.0444444 falls just short of
    // 49152.
    EXPECT_EQ(own->ang[2], static_cast<int32_t>(270.0 * 182.0444444));
    // The first velocity component is stored divided by the cosine of latitude, so it is
    // multiplied back to give the true east speed, about 492.4 ft/s here; the climb is about 86.8
    // ft/s.
    const double east = own->vel[0] / kUnitsPerFoot * own->coslat;
    const double north = own->vel[1] / kUnitsPerFoot;
    const double up = own->vel[2] / kUnitsPerFoot;
    EXPECT_NEAR(east, 500.0 * std::cos(10.0 * M_PI / 180.0), 0.5);
    EXPECT_NEAR(north, 0.0, 0.5);
    EXPECT_NEAR(up, 500.0 * std::sin(10.0 * M_PI / 180.0), 0.5);
    EXPECT_NEAR(Out("u"), 500.0, 0.5);
    // The velocity lies along the nose, so the angle of attack is zero although the craft climbs
    // at 10 degrees.
    EXPECT_NEAR(Out("alpha_deg"), 0.0, 0.1);
    EXPECT_NEAR(Out("Theta"), 10.0, 0.01);
    EXPECT_NEAR(Out("Psi"), 90.0, 0.01);
    EXPECT_NEAR(Out("Alt"), 20000.0, 0.5);
    EXPECT_EQ(Out("Trgt_x"), -1.0);
    EXPECT_EQ(Out("Trgt_z"), -1.0);
    EXPECT_EQ(own->system_bits & 0x1f800u, 0u);
    EXPECT_EQ(own->ground_start, 0);
    // The trails start hidden and held, armed for the next show command.
    EXPECT_EQ(path_hold, 1);
    EXPECT_EQ(path_shown, 0);
    EXPECT_EQ(path_rearm, 1);
    EXPECT_EQ(ribbons_rearm, 1);
    EXPECT_EQ(env.GetCreatedCraft().size(), 1u);
    EXPECT_EQ(G.view_craft, own);
}

TEST_F(EnvironmentTest, NoCraftUnlessStopped)
{
    // Reset makes a craft only from the stopped state; from 7 it leaves both the run state and the
    // empty list alone. Compute and FrameUpdate must still return 1 without a craft, so the block
    // does not report a failure.
    G.run_state = 7;
    env.Reset();
    EXPECT_EQ(G.run_state, 7);
    EXPECT_EQ(G.craft_list, nullptr);
    EXPECT_EQ(env.GetCraft(), nullptr);
    EXPECT_EQ(env.Compute(), 1);
    EXPECT_EQ(env.FrameUpdate(), 1);
}

TEST_F(EnvironmentTest, InputsReachTheCraftWithTheirLimits)
{
    Started();
    craft* own = G.own_craft;
    // Craft type with no types known, engine, fuel, colours and scale.
    In(8) = 5.0;
    In(9) = 1.5;
    In(10) = 100.0;
    In(26) = 0.0;
    In(27) = 255.0;
    In(30) = -2.0;
    In(31) = 3.0;
    In(33) = 7.5;
    env.Compute();
    // G knows no craft types yet, so type 5 is out of range and becomes 0.
    EXPECT_EQ(State().craft_type_in, 0);
    // Engine 1.5 gives 0.25 x 2 x 127 = 63.5, cut to 63, and 63 + 128 = 191.
    EXPECT_EQ(own->thrust, static_cast<uint8_t>(static_cast<int>(0.25 * 2 * 127) + 128));
    EXPECT_EQ(own->system_bits & 0x380u, 0x380u);
    // A colour input of 0 becomes 0xff000000, while 255 passes unchanged.
    EXPECT_EQ(own->colors[0], 0xff000000u);
    EXPECT_EQ(own->colors[1], 255u);
    // A scale that is not positive falls back to 1; the other axis takes its 3 as given.
    EXPECT_EQ(own->scale[0], 1.0);
    EXPECT_EQ(own->scale[1], 3.0);
    EXPECT_EQ(own->hud_entries[0], 7.5);
    // The first fuel value after a start only resets the maximum; a rise raises it, a fall lowers the fraction.
    In(10) = 200.0;
    env.Compute();
    EXPECT_FLOAT_EQ(own->fuel_fraction, 1.0f);
    In(10) = 50.0;
    env.Compute();
    // The maximum is now 200, so 50 / 200 = 0.25.
    EXPECT_FLOAT_EQ(own->fuel_fraction, 0.25f);
    EXPECT_EQ(Out("Fuel"), 0.25);
    In(9) = 0.0;
    env.Compute();
    EXPECT_EQ(own->thrust, 0);
    EXPECT_EQ(own->system_bits & 0x380u, 0u);

    // Unconnected masks and craft type never reach the published record.
    G.n_craft_types = 4;
    In(6) = 1.0;
    In(8) = 3.0;
    own->craft_type = 2;
    env.Compute();
    env.FrameUpdate();
    EXPECT_EQ(own->craft_type, 2);
    EXPECT_NE(own->system_bits, 1u);
}

TEST_F(EnvironmentTest, PositionsLayoutKeepsTheCraftAboveTheFloor)
{
    // Must come before SetInputNames, which picks the layout where inputs 0 to 2 are positions in
    // feet and input 3 is the roll angle.
    G.sim_input_accelerations = 0;
    env.SetInputNames();
    // Turns off adding the 20,000 ft start altitude, so a down input of 0 really puts the craft at
    // the ground.
    env.AddInitialAltitude() = 0;
    Started();
    In(0) = 100.0;   // north, ft
    In(1) = 0.0;
    In(2) = 0.0;     // down
    In(3) = -0.5;    // roll, rad
    env.Compute();
    env_dynamics_rec& s = State();
    // The floor is 161 units, about 6 ft, although the input asks for 0.
    EXPECT_EQ(s.pos[2], 161);
    EXPECT_EQ(s.pos[1] - s.pos_start[1], static_cast<int32_t>(100.0 * kUnitsPerFoot));
    // 10430.37835 is 65536 / (2 pi), the angle units in a radian, so -0.5 rad becomes -5215.
    EXPECT_EQ(s.ang_work[1], static_cast<int32_t>(-0.5 * 10430.37835));
    EXPECT_EQ(G.hud_data.roll, s.ang_input[1]);
}

TEST_F(EnvironmentTest, FramePublishesAndAReleasedCraftIsLeftAlone)
{
    G.init_state.u = 300.0f;
    Started();
    craft* own = G.own_craft;
    for (int i = 0; i < 10; ++i) env.Compute();
    env.FrameUpdate();
    EXPECT_EQ(own->Ipos_Z, State().pos[2]);
    EXPECT_EQ(own->axes[1][1], State().dcm[1][1]);
    EXPECT_EQ(own->vel[1], State().vel_work[1]);

    // The upkeep deletes the own craft: the block lets go of the record, which is handed out again.
    zephro_dbm_delete(own);
    EXPECT_EQ(env.GetCraft(), nullptr);
    // The freed record is handed out again at the same address. A block that kept its old pointer
    // would write its own position over the new owner's.
    craft* reused = zephro_dbm_add(1);
    ASSERT_EQ(reused, own);
    // A marker value: if either call below still wrote to the record, 123 would be lost.
    reused->Ipos_X = 123;
    G.view_craft = reused;
    EXPECT_EQ(env.Compute(), 1);
    EXPECT_EQ(env.FrameUpdate(), 1);
    EXPECT_EQ(reused->Ipos_X, 123);
    EXPECT_EQ(reused->td.step_time, 0.0);
}

TEST_F(EnvironmentTest, ExplodingCraftFreezes)
{
    G.init_state.u = 300.0f;
    Started();
    G.own_craft->status = static_cast<int16_t>(G.own_craft->status | kStatusExploding);
    // FrameUpdate notices the exploding status and freezes the block; the Compute calls after it
    // must then leave the height as it is.
    env.FrameUpdate();
    EXPECT_EQ(env.IsFrozen(), 1);
    const int32_t z = State().pos[2];
    for (int i = 0; i < 20; ++i) env.Compute();
    EXPECT_EQ(State().pos[2], z);
}

// The integrated state is guarded as the inputs are: a motion within the inputs' bounds held until
// it runs away, or a state that is not finite, crashes the craft where its last sound state put
// it. Nothing unsound is published or offered, and the log says what went wrong, once.
TEST_F(EnvironmentTest, AStateThatRunsAwayCrashesTheCraftWhereItLastWasSound)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Both held inputs grow the state steadily: 1,000 rad/s2 adds 5 rad/s per step, and 600 g adds
    // about 96.5 ft/s per step. The third case writes the working state directly, because an input
    // could not carry infinity past its own check.
    const struct {
        const char* name;
        int input;  // held at value from the start; -1: the roll rate turns infinite after a second
        double value;
        const char* logged;
    } cases[] = {
        {"roll acceleration of 1,000 rad/s2", 3, 1000.0, "Environment state body rate is beyond any physical bound"},
        {"forward acceleration of 600 g", 0, 600.0 * 32.174, "Environment state speed is beyond any physical bound"},
        {"roll rate not finite", -1, infinity, "Environment state attitude is not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty log to prove that its message appears once, and a stopped run
        // without a craft so that Reset builds a new one.
        CMessageWindowHistory::Instance().Clear();
        G.run_state = 4;
        zephro_dbm_delete_local();
        // The block is the same for all cases, so the input held by the previous case has to be
        // cleared.
        for (int k = 0; k < env.GetInputCount(); ++k) In(k) = 0.0;
        Started();
        craft* own = G.own_craft;
        ASSERT_NE(own, nullptr);
        if (c.input >= 0) In(c.input) = c.value;
        int steps = 0;
        // Stops at the crash or after 4,000 steps, which is 20 s of flight. Step 200 is the
        // one-second mark for the infinite roll rate.
        for (; steps < 4000 && !(own->status & kStatusExploding); ++steps) {
            if (c.input < 0 && steps == 200) State().ang_rate_work[1] = static_cast<float>(c.value);
            env.Compute();
        }
        ASSERT_TRUE(own->status & kStatusExploding) << "still flying after " << steps * 0.005 << " s";
        // It stays where it crashed, and everything it shows is finite and within bounds.
        const int32_t where[3] = {own->Ipos_X, own->Ipos_Y, own->Ipos_Z};
        // One more second with the bad input still held: neither the steps nor the publishing may
        // move the wreck.
        for (int i = 0; i < 200; ++i) env.Compute();
        env.FrameUpdate();
        EXPECT_EQ(where[0], own->Ipos_X);
        EXPECT_EQ(where[1], own->Ipos_Y);
        EXPECT_EQ(where[2], own->Ipos_Z);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(own->ang_cont[i]) && std::isfinite(own->ang_rate[i]) && std::isfinite(own->vel[i]));
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(own->axes[i][k]));
        }
        for (float v : State().state_pub) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 1e5f);
        for (const char* name : {"Velocity", "Mach", "P", "Q", "R", "Theta", "Phi", "Psi", "Gs", "alpha"})
            EXPECT_TRUE(std::isfinite(Out(name)) && std::fabs(Out(name)) < 1e5) << name << " = " << Out(name);
        const std::string log = CMessageWindowHistory::Instance().Text();
        ASSERT_NE(log.find(c.logged), std::string::npos) << log;
        // The first and last places found are the same, so the message was logged exactly once
        // despite 200 further steps.
        EXPECT_EQ(log.find(c.logged), log.rfind(c.logged));
        EXPECT_NE(log.find("the craft is treated as crashed"), std::string::npos);
    }
}

TEST_F(EnvironmentTest, ConfigurationKeysReadAndWrite)
{
    testsupport::ScratchDir dir;
    const std::string file = dir.File("env.sim.ini");
    std::ofstream(file) << "[Block 1 ]\nBlock Label=Environment\nAccelerations=0\nAddInitialAltitudeToZPositions=0\n";
    // The file was written past the profile code, so anything cached must be dropped before
    // reading.
    platform::ProfileClearCache();
    env.LoadSection("Block 1 ", file, 0);
    EXPECT_EQ(G.sim_input_accelerations, 0);
    EXPECT_EQ(env.AddInitialAltitude(), 0);
    // Loading Accelerations=0 also rebuilds the input names, or the count would still be 37.
    EXPECT_EQ(env.GetInputCount(), 42);
    EXPECT_EQ(env.IsReady(), 1);

    G.sim_input_accelerations = 1;
    env.AddInitialAltitude() = 1;
    env.SaveSection("Block 2 ", file);
    EXPECT_EQ(platform::ProfileGetString("Block 2 ", "Accelerations", "", file), "1");
    EXPECT_EQ(platform::ProfileGetString("Block 2 ", "AddInitialAltitudeToZPositions", "", file), "1");
    // A missing key leaves the value as it is.
    env.LoadSection("Block 3 ", file, 0);
    EXPECT_EQ(G.sim_input_accelerations, 1);
    // The names are rebuilt even when the key is missing, here from the 1 set above.
    EXPECT_EQ(env.GetInputCount(), 37);
}

TEST_F(EnvironmentTest, AtmosphereFollowsTheTableAndHoldsAboveIt)
{
    env.Atmosphere(0.0);
    EXPECT_NEAR(env.GetDensity(), 0.0023769, 1e-7);
    env.Atmosphere(11250.0);
    // 11,250 ft lies midway between the rows at 10,000 and 12,500 ft, so the mean of the two is
    // expected.
    EXPECT_NEAR(env.GetTemperature(), (483.025 + 474.12) / 2.0, 1e-3);
    env.Atmosphere(150000.0);
    EXPECT_NEAR(env.GetSoundSpeed(), 990.9, 1e-3);
    EXPECT_NEAR(env.GetPressure(), 23.085, 1e-3);
}

}  // namespace
