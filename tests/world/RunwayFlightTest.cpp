// The Basic Aircraft on the demo airport's runway: a take-off from rest at full throttle, and
// landings gentle and hard. The runway, not the terrain (the sea) under it, is the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>

#include "engine/MessageReporter.h"
#include "support/CircuitPilot.h"
#include "support/DemoAirport.h"
#include "support/FlightRun.h"
#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "world/Collisions.h"
#include "world/CraftSystems.h"

namespace {

class RunwayFlightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlightRun::PrepareGlobals();
        airport.emplace();
        ASSERT_TRUE(airport->HasAirports());
        NewRun();
        ASSERT_GE(G.n_craft_types, 1);
        G.craft_type_index = 0;
    }
    void TearDown() override
    {
        run.reset();
        airport.reset();
    }

    // A run of the program's own assembly with the demo geometry loaded.
    void NewRun()
    {
        run.reset();
        run = std::make_unique<FlightRun>();
        run->program.geometry->Load("craftcap.txt", 0);
    }

    // Starts 3,000 ft west of the runway's middle, flying east at knots and sinking at sinkFt, with
    // the gear out (or up) and its wheels a few hundredths of a second above the runway, so that it
    // meets the runway sinking at about sinkFt. (Started 60 ft up, hands off, the jet sank ever
    // faster: a touchdown started at 8 ft/s met the runway at 25 ft/s.)
    void Approach(double knots, double sinkFt, bool gearDown = true)
    {
        // The height of the runway, from a craft set down on it.
        G.init_state.use = 0;
        ASSERT_TRUE(run->Start());
        ASSERT_TRUE(run->Fly(0.5));
        const double runway = run->Output("Alt") - run->Output("AltAGL");
        NewRun();
        init_state_rec& init = G.init_state;
        init.use = 1;
        // The wheels stand some 5 ft under the craft's reference point.
        init.altitude = static_cast<float>(runway + 5.0 + std::max(0.2, 0.05 * sinkFt));
        // Nose 3 degrees up, and the body velocity that sinks at sinkFt.
        const double theta = 3.0 * 3.14159265358979 / 180.0;
        init.u = static_cast<float>(knots * 1.68);
        init.w = static_cast<float>((init.u * std::sin(theta) + sinkFt) / std::cos(theta));
        init.psi = 90.0f;
        init.theta = 3.0f;
        init.engine = 0.3f;
        init.x_offset = -3000;
        ASSERT_TRUE(run->Start());
        if (gearDown) zephro_gear_init(G.own_craft);
        ASSERT_EQ(0, G.own_craft->gear_on_ground) << "on the runway at the start";
    }

    // A new run set down on the runway from rest, its frames drawn every framesEvery ticks.
    bool StartOnTheRunway(int framesEvery)
    {
        NewRun();
        run->framesEvery = framesEvery;
        G.init_state.use = 0;
        return run->Start();
    }

    bool Exploded() const { return G.own_craft && (G.own_craft->status & kStatusExploding); }

    std::optional<testsupport::DemoAirport> airport;
    std::unique_ptr<FlightRun> run;
};

TEST_F(RunwayFlightTest, FullThrottleFromRestTakesOffAlongTheRunway)
{
    G.init_state.use = 0;
    ASSERT_TRUE(run->Start());
    craft* own = G.own_craft;
    ASSERT_NE(own, nullptr);
    // Set down on the runway, lined up with it, gear down and on the ground.
    ASSERT_TRUE(run->Fly(0.5));
    EXPECT_EQ(3, own->surface);
    EXPECT_NEAR(90.0, run->Output("Psi"), 0.1);
    EXPECT_NEAR(5.0, run->Output("AltAGL"), 0.5);
    EXPECT_EQ(kGearBits, own->system_bits & kGearBits);

    // From idle the engine is slow to spool up: the jet lifts off some 18 s after the throttle opens.
    G.throttle = 1.0f;
    double rolled = 0.0, liftOffKnots = 0.0;
    for (int s = 0; s < 48; ++s) {
        ASSERT_TRUE(run->Fly(0.5));
        ASSERT_FALSE(Exploded()) << "at " << (s + 1) * 0.5 << " s";
        // On the runway while it bears some of the craft's weight.
        if (run->Output("Fgz") < 0.0) {
            EXPECT_EQ(3, own->surface) << "left the runway at " << (s + 1) * 0.5 << " s";
            rolled = run->Output("Rel_Pos_E");
        } else if (liftOffKnots == 0.0) {
            liftOffKnots = run->Output("Velocity");
        }
        // Rotate at 140 knots, the pointer three quarters of the way down from the centre; gear
        // up once climbing.
        if (run->Output("Velocity") > 140.0) G.stick_pitch = 0.6f;
        if (run->Output("AltAGL") > 50.0 && own->gear_command == 1) zephro_gear_toggle(own);
    }
    // The figures the README gives: off the runway at about 230 knots, some 2,800 feet on.
    EXPECT_GT(rolled, 2500.0);
    EXPECT_LT(rolled, 3100.0);
    EXPECT_GT(liftOffKnots, 215.0);
    EXPECT_LT(liftOffKnots, 245.0);
    EXPECT_GT(run->Output("AltAGL"), 200.0);
    EXPECT_NEAR(0.0, run->Output("Rel_Pos_N"), 5.0);
}

TEST_F(RunwayFlightTest, AGentleTouchdownRollsOnAndAHardOneCrashes)
{
    const struct {
        const char* name;
        double sinkFt;
        bool crashes;
    } cases[] = {{"8 ft/s", 8.0, false}, {"200 ft/s", 200.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewRun();
        ASSERT_NO_FATAL_FAILURE(Approach(150, c.sinkFt));
        craft* own = G.own_craft;
        ASSERT_NE(own, nullptr);
        bool touched = false;
        for (int s = 0; s < 16 && !Exploded(); ++s) {
            ASSERT_TRUE(run->Fly(0.5));
            if (!Exploded() && run->Output("AltAGL") < 10.0) {
                touched = true;
                EXPECT_EQ(3, own->surface);
            }
        }
        EXPECT_EQ(c.crashes, Exploded());
        EXPECT_EQ(!c.crashes, touched);
    }
}

// Hands off at full throttle the nose wheel stays on the runway, whether frames are drawn every
// 20 ms, every 100 ms or only every half second (a loaded machine).
TEST_F(RunwayFlightTest, HandsOffTakeOffRollKeepsTheNoseWheelDown)
{
    for (int framesEvery : {FlightRun::kTicksPerFrame, 5 * FlightRun::kTicksPerFrame, 100}) {
        SCOPED_TRACE(framesEvery);
        ASSERT_TRUE(StartOnTheRunway(framesEvery));
        G.throttle = 1.0f;
        double worst = 0.0;
        for (int s = 0; s < 36; ++s) {
            ASSERT_TRUE(run->Fly(0.5));
            ASSERT_FALSE(Exploded());
            ASSERT_EQ(3, G.own_craft->surface) << "at " << (s + 1) * 0.5 << " s";
            worst = std::max(worst, std::fabs(run->Output("Theta")));
            EXPECT_LT(run->Output("AltAGL"), 6.0) << "at " << (s + 1) * 0.5 << " s";
        }
        EXPECT_GT(run->Output("Velocity"), 180.0);
        EXPECT_LT(worst, 3.0);
    }
}

// At full throttle from rest, the nose raised at 140 kt, up to lift-off: the runway bears the
// weight the wings do not, so the load factor, output and on the head-up display, reads 1 g at
// every step and the wheels stay on the runway, while the runway's share of the weight falls as the
// lift grows, to next to nothing as the craft lifts off; whether the ground is tested every 20 ms,
// every 25 ms (frames every 100 ms) or every 25 ms besides a frame each half second. The ground
// had borne the whole weight on top of the growing lift: the jet read over 2 g once rotated, or was
// thrown up a step or two and fell freely at under 0.1 g until it met the runway again.
TEST_F(RunwayFlightTest, ATakeOffRollReadsOneGAndKeepsItsWheelsOnTheRunway)
{
    constexpr double kGravityFt = 32.174;
    for (int framesEvery : {FlightRun::kTicksPerFrame, 5 * FlightRun::kTicksPerFrame, 100}) {
        SCOPED_TRACE(framesEvery);
        ASSERT_TRUE(StartOnTheRunway(framesEvery));
        const craft* own = G.own_craft;
        G.throttle = 1.0f;
        int steps = 0;
        double leastShare = 1.0;   // of the weight, borne by the runway
        for (;;) {
            if (run->Output("Velocity") > 140.0) G.stick_pitch = 0.6f;
            ASSERT_TRUE(run->Fly(FlightRun::kTick));
            ASSERT_LT(++steps, 8000) << "not off the runway at " << run->Output("Velocity") << " kt";
            // Lifted off: the runway bears none of its weight.
            if (run->Output("Fgz") >= 0.0) break;
            const std::string at = std::to_string(run->Output("Velocity")) + " kt, step " + std::to_string(steps);
            const double g = run->Output("Gs");
            ASSERT_NEAR(g, 1.0, 0.1) << "at " << at;
            ASSERT_NEAR(g, G.hud_data.load_factor, 1e-4);
            ASSERT_EQ(1, own->gear_on_ground) << "at " << at;
            ASSERT_EQ(3, own->surface);
            ASSERT_LT(run->Output("AltAGL"), 6.0) << "at " << at;
            leastShare = std::min(leastShare, -run->Output("Fgz") / kGravityFt);
        }
        EXPECT_GT(run->Output("Velocity"), 200.0);
        EXPECT_LT(leastShare, 0.3) << "the runway bore the weight the wings carried";
    }
}

// Rolling fast, throttle closed and brakes full on: the craft stops on the runway and stands
// still, so the ground service counts its standing time.
TEST_F(RunwayFlightTest, BrakesBringARollingCraftToRestAndHoldIt)
{
    for (int framesEvery : {FlightRun::kTicksPerFrame, 5 * FlightRun::kTicksPerFrame, 100}) {
        SCOPED_TRACE(framesEvery);
        ASSERT_TRUE(StartOnTheRunway(framesEvery));
        G.throttle = 1.0f;
        ASSERT_TRUE(run->Fly(8.0));
        ASSERT_GT(run->Output("Velocity"), 60.0);
        G.throttle = 0.0f;
        G.brake = 1.0f;
        double stoppedAt = -1.0;
        for (int s = 0; s < 80 && stoppedAt < 0.0; ++s) {
            ASSERT_TRUE(run->Fly(0.5));
            if (run->Output("Velocity") == 0.0) stoppedAt = run->Output("ElapsedTime");
        }
        ASSERT_GT(stoppedAt, 0.0) << "still rolling at " << run->Output("Velocity") << " kt";
        const double east = run->Output("Rel_Pos_E");
        for (int s = 0; s < 20; ++s) {
            ASSERT_TRUE(run->Fly(0.5));
            zephro_ground_service(G.own_craft, G.craft_types, G.sim_clock);
            ASSERT_EQ(0.0, run->Output("Velocity"));
            ASSERT_NEAR(0.0, run->Output("Theta"), 1.0);
        }
        EXPECT_NEAR(east, run->Output("Rel_Pos_E"), 0.1);
        EXPECT_EQ(3, G.own_craft->surface);
        const float* v = G.own_craft->dynamics.env.state_pub;
        EXPECT_TRUE(v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f);
        EXPECT_GT(G.own_craft->service_standing, 0);
    }
}

// The steered nose wheel turns a slowly rolling craft.
TEST_F(RunwayFlightTest, TheSteeredGearTurnsTheCraft)
{
    G.init_state.use = 0;
    ASSERT_TRUE(run->Start());
    G.throttle = 0.5f;
    ASSERT_TRUE(run->Fly(4.0));
    // Idle from here, so it rolls slowly and stays on the runway.
    G.throttle = 0.0f;
    // Turned ten degrees it is still on the runway. (Held in the turn it ran off the runway's side
    // and fell to the ground below, which crashes it.)
    const double heading = run->Output("Psi");
    double turned = 0.0;
    for (int s = 0; s < 40 && std::fabs(turned) < 10.0; ++s) {
        G.stick_yaw = 1.0f;
        ASSERT_TRUE(run->Fly(0.25));
        ASSERT_FALSE(Exploded()) << CMessageWindowHistory::Instance().Text();
        ASSERT_EQ(3, G.own_craft->surface) << "turned " << turned << " degrees";
        turned = std::remainder(run->Output("Psi") - heading, 360.0);
    }
    EXPECT_GT(std::fabs(turned), 5.0) << "heading " << heading << " to " << run->Output("Psi");
}

// Rolled into the ground at full stick from 100 feet, the craft cartwheels; left alone its body
// rates ran away on the ground until it stood on its tail spinning at 20 rad/s for good. Its
// published rates stay physical and it ends in a crash.
TEST_F(RunwayFlightTest, ACraftRolledIntoTheGroundCrashesRatherThanSpinningOn)
{
    init_state_rec& init = G.init_state;
    init.use = 1;
    init.altitude = 100.0f;
    init.u = 300.0f;
    init.psi = 0.0f;
    init.engine = 0.5f;
    ASSERT_TRUE(run->Start());
    G.stick_roll = 1.0f;
    double fastest = 0.0;
    for (int s = 0; s < 1200 && !Exploded(); ++s) {
        ASSERT_TRUE(run->Fly(0.05));
        const float* rate = G.own_craft->dynamics.env.state_pub + 6;
        fastest = std::max(fastest, std::sqrt(static_cast<double>(rate[0]) * rate[0] + rate[1] * rate[1] + rate[2] * rate[2]));
    }
    G.stick_roll = 0.0f;
    EXPECT_TRUE(Exploded()) << "still going after a minute, at " << run->Output("AltAGL") << " ft, Theta "
                            << run->Output("Theta");
    EXPECT_LE(fastest, 50.0);
}

// What the crash path leaves on a craft at the step that crashed it: alive no more but exploding,
// the engine off, still where it met the ground, an explosion started there, and the HUD told.
void ExpectTheCrashPath(const craft& c)
{
    EXPECT_EQ(c.status & kStatusAlive, 0);
    EXPECT_NE(c.status & kStatusExploding, 0);
    EXPECT_EQ(c.thrust, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.vel[i], 0.0f) << i;
        EXPECT_EQ(c.acc[i], 0.0f) << i;
    }
    EXPECT_EQ(c.ground_height, c.Ipos_Z);
    EXPECT_EQ(G.crash_event, 3);
    const explosion_rec& e = c.explosion;
    EXPECT_EQ(e.x, c.Ipos_X);
    EXPECT_EQ(e.y, c.Ipos_Y);
    EXPECT_EQ(e.z, c.Ipos_Z);
    EXPECT_EQ(e.growth, 32) << "the explosion has not started";
    EXPECT_NE(e.effects & kExplosionBlast, 0);
}

// The height (world units) of the ground under a craft, the runways' or the terrain's, as the
// ground test finds it.
int32_t GroundUnder(const craft& c)
{
    craft probe = c;
    probe.ground_height = -9999;
    CollisionHooksTable().airport_surface(&probe);
    const int32_t airport = probe.ground_height;
    CollisionHooksTable().terrain_height(&probe);
    return std::max(airport, probe.ground_height);
}

// The runway lies on the demo terrain: the ground beside it and past its ends is level with it
// (within 2 ft, at both terrain levels the demo ships), so a craft taxiing off it rolls on rather
// than dropping off a step. The airport had taken its elevation from hills rising under its far
// corners and stood 33 ft above the ground around it.
TEST_F(RunwayFlightTest, TheRunwayLiesOnTheGroundBesideAndPastIt)
{
    constexpr double kFeetPerUnit = 0.037153706;
    const ports_menu_entry& port = G.ports[0];
    const double originX = std::trunc((port.longitude + 180.0) * 9830400.0);
    const double originY = std::trunc((port.latitude + 90.0) * 9830400.0);
    // The ground a craft at (east, north) feet from the airport's origin stands on: the runway
    // under it when there is one, else the terrain.
    auto groundAt = [&](double east, double north, bool* onRunway) {
        craft probe{};
        probe.Ipos_Y = static_cast<int32_t>(originY + std::trunc(north * 26.91521512));
        probe.coslat = 1.0 - std::fabs(probe.Ipos_Y * 1.130280671e-9 - 1.0);
        probe.Ipos_X = static_cast<int32_t>(originX + std::trunc(east * 26.91521512 / probe.coslat));
        probe.ground_height = INT32_MIN;
        CollisionHooksTable().airport_surface(&probe);
        *onRunway = probe.surface == 3;
        if (!*onRunway) CollisionHooksTable().terrain_height(&probe);
        return probe.ground_height * kFeetPerUnit;
    };
    for (int level : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "terrain level " << level);
        G.terrain_lod = level;
        zephro_terrain_realloc();
        zephro_terrain_page_in(static_cast<uint32_t>(originX), static_cast<uint32_t>(originY));
        bool onRunway = false;
        const double runway = groundAt(0.0, 0.0, &onRunway);
        ASSERT_TRUE(onRunway);
        for (double east : {-3990.0, -2000.0, 2000.0, 3990.0})
            for (double north : {-99.0, 99.0}) {
                EXPECT_NEAR(runway, groundAt(east, north, &onRunway), 0.01) << east << ", " << north;
                EXPECT_TRUE(onRunway) << east << ", " << north;
            }
        // Beside it, from its edge to 1,000 ft out, along its whole length.
        for (double east : {-3990.0, -2000.0, 0.0, 2000.0, 3990.0})
            for (double out : {101.0, 150.0, 400.0, 1100.0})
                for (double side : {-1.0, 1.0}) {
                    EXPECT_NEAR(runway, groundAt(east, side * out, &onRunway), 2.0) << east << ", " << side * out;
                    EXPECT_FALSE(onRunway);
                }
        // Past either end, to 1,000 ft beyond it.
        for (double past : {4001.0, 4100.0, 4500.0, 5000.0})
            for (double north : {-99.0, 0.0, 99.0})
                for (double side : {-1.0, 1.0}) {
                    EXPECT_NEAR(runway, groundAt(side * past, north, &onRunway), 2.0) << side * past << ", " << north;
                    EXPECT_FALSE(onRunway);
                }
    }
}

// Set down on the runway, the jet stands at idle on its brakes until the pilot opens the throttle:
// left hands off for a minute it does not creep away. It had kept the air start's cruise setting
// and rolled off at 60 to 70 ft/s in 20 s (272 ft/s with the harness's engine setting); at idle
// alone it still crept. The throttle then lets the brakes go, and `A` (full throttle) starts the
// take-off roll as the README says.
TEST_F(RunwayFlightTest, ARunwayStartStandsAtRestHandsOff)
{
    for (float engine : {0.0755f, 0.45f}) {
        SCOPED_TRACE(testing::Message() << "initial engine setting " << engine);
        G.init_state.engine = engine;
        ASSERT_TRUE(StartOnTheRunway(FlightRun::kTicksPerFrame));
        for (int s = 0; s < 120; ++s) {
            ASSERT_TRUE(run->Fly(0.5));
            ASSERT_LT(std::fabs(run->Output("u")), 0.1) << "at " << (s + 1) * 0.5 << " s";
        }
        EXPECT_NEAR(0.0, run->Output("Rel_Pos_E"), 0.5);
        EXPECT_FALSE(Exploded());
        EXPECT_EQ(3, G.own_craft->surface);
        EXPECT_EQ(1.0f, G.brake);
        G.throttle = 1.0f;
        ASSERT_TRUE(run->Fly(10.0));
        EXPECT_EQ(0.0f, G.brake);
        EXPECT_GT(run->Output("u"), 100.0);
    }
    // Brakes the pilot works are the pilot's: opening the throttle then leaves them as set.
    ASSERT_TRUE(StartOnTheRunway(FlightRun::kTicksPerFrame));
    G.brake = 0.6f;
    ASSERT_TRUE(run->Fly(0.5));
    G.throttle = 0.2f;
    ASSERT_TRUE(run->Fly(0.5));
    EXPECT_EQ(0.6f, G.brake);
    // An air start still flies at its initial engine setting.
    G.init_state.use = 1;
    G.init_state.altitude = 3000.0f;
    G.init_state.engine = 0.0755f;
    NewRun();
    ASSERT_TRUE(run->Start());
    EXPECT_NEAR(0.0765f, G.throttle, 1e-6f);
}

// Whether the Environment was handed a motion it must not fly: an acceleration (or angular one)
// that is not finite or beyond a thousand g.
bool HasUnsoundInput(CBEnvironment& environment)
{
    const double* in = environment.GetSignals().GetInputs();
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(in[i]) || std::fabs(in[i]) > 32174.0) return true;
    return false;
}

// The lines of text that say a craft is treated as crashed: the Environment's word for an input
// that is not finite or beyond any physical bound, naming the input and the block it came from.
int UnsoundInputLines(const std::string& log)
{
    static const std::regex line(
        R"(Environment input \w+ from [^\n]+ output \w+ is (not finite|beyond any physical bound \([^)\n]+\)): the craft is treated as crashed\.)");
    return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()));
}

// The same for a state the Environment integrated that ran away: its name and what is wrong with it.
int UnsoundStateLines(const std::string& log)
{
    static const std::regex line(
        R"(Environment state [a-z ]+ is (not finite|beyond any physical bound \([^)\n]+\)): the craft is treated as crashed\.)");
    return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()));
}

// Ten minutes of simulated time with random stick, rudder, throttle, flap, gear, brake, station
// and fire inputs from a fixed seed, from the runway over the terrain: every craft state stays
// finite, and a crash goes through the crash path, after which a new run starts from the runway.
// A crash that an unsound input caused is logged, naming the input and its source; no other crash
// is, and nothing holds the craft still without a crash.
TEST_F(RunwayFlightTest, TenMinutesOfRandomInputsKeepEveryStateFinite)
{
    std::mt19937 random(32);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    G.init_state.use = 0;
    ASSERT_TRUE(run->Start());
    constexpr int kTicksPerInput = static_cast<int>(0.5 / FlightRun::kTick + 0.5);
    double flown = 0.0;
    int crashes = 0, unsound = 0, runaway = 0;
    auto finite = [](const craft* c) {
        const env_dynamics_rec& s = c->dynamics.env;
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            ok = ok && std::isfinite(c->vel[i]) && std::isfinite(c->acc[i]) && std::isfinite(c->ang_rate[i]);
            ok = ok && std::isfinite(c->ang_cont[i]) && std::isfinite(s.ground_force[i]) && std::isfinite(s.ground_moment[i]);
            for (int k = 0; k < 3; ++k) ok = ok && std::isfinite(c->axes[i][k]);
        }
        for (float v : s.state_pub) ok = ok && std::isfinite(v);
        for (float v : c->contact_state) ok = ok && std::isfinite(v);
        return ok;
    };
    while (flown < 600.0) {
        G.stick_pitch = unit(random);
        G.stick_roll = unit(random);
        G.stick_yaw = unit(random);
        G.throttle = 0.5f + 0.5f * unit(random);
        G.flap = 0.5f + 0.5f * unit(random);
        G.brake = unit(random) > 0.5f ? 1.0f : 0.0f;
        const float pick = unit(random);
        if (pick > 0.9f) zephro_gear_toggle(G.own_craft);
        else if (pick < -0.9f) G.fire_count = 1;
        else if (pick < -0.8f) G.select_count = 1;
        // Tick by tick, so that a crash is seen at the step that made it.
        for (int tick = 0; tick < kTicksPerInput; ++tick) {
            const bool alive = !Exploded();
            CMessageWindowHistory::Instance().Clear();
            ASSERT_TRUE(run->Fly(FlightRun::kTick));
            const std::string log = CMessageWindowHistory::Instance().Text();
            const int lines = UnsoundInputLines(log), stateLines = UnsoundStateLines(log);
            ASSERT_EQ(log.find("treated as crashed") != std::string::npos, lines + stateLines == 1) << log;
            ASSERT_TRUE(Exploded() || (!lines && !stateLines && !run->Environment()->IsFrozen()))
                << "at " << flown << " s the craft was held still without a crash: " << log;
            if (alive && Exploded()) {
                SCOPED_TRACE("the crash at " + std::to_string(flown + tick * FlightRun::kTick) + " s");
                ExpectTheCrashPath(*G.own_craft);
                EXPECT_EQ(lines == 1, HasUnsoundInput(*run->Environment())) << "the log says: " << log;
                unsound += lines;
                runaway += stateLines;
            }
        }
        flown += 0.5;
        G.fire_count = G.select_count = 0;
        const craft* own = G.own_craft;
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(finite(own)) << "at " << flown << " s";
        for (const char* name : {"Alt", "AltAGL", "Velocity", "Mach", "Theta", "Phi", "Psi", "Gs", "Fgz", "Mgy"})
            ASSERT_TRUE(std::isfinite(run->Output(name))) << name << " at " << flown << " s";
        ASSERT_TRUE(std::isfinite(G.hud_data.speed) && std::isfinite(G.hud_data.mach)) << "at " << flown << " s";
        if (Exploded()) {
            ++crashes;
            NewRun();
            // Every other run tests the contacts only every 100 ms, as a loaded machine does.
            if (crashes % 2) run->framesEvery = 5 * FlightRun::kTicksPerFrame;
            ASSERT_TRUE(run->Start());
        }
    }
    EXPECT_GT(crashes, 0);
    std::printf("ten minutes of random inputs: %d crashes, %d of them from an unsound input, %d from a runaway state\n",
                crashes, unsound, runaway);
}

}  // namespace

namespace {

using testsupport::CircuitPilot;

// The offsets from the start point are published from the start: a recorder switched on at once
// (before the first step) measures its start point with them, and a run started from another point
// of the world must not carry the previous start point's offsets.
TEST_F(RunwayFlightTest, OffsetsFromTheStartPointArePublishedFromTheStart)
{
    G.init_state.use = 1;
    G.init_state.altitude = 1000.0f;
    for (int32_t offset : {0, 20000}) {
        SCOPED_TRACE(offset);
        G.init_state.x_offset = offset;
        ASSERT_TRUE(run->Start());
        // Within the one 5 ms step already flown at 500 ft/s.
        EXPECT_NEAR(0.0, run->Output("Rel_Pos_E"), 5.0);
        EXPECT_NEAR(0.0, run->Output("Rel_Pos_N"), 5.0);
        run->manager.Stop();
        G.run_state = 4;
    }
}

// A whole circuit from the middle of the runway: take-off, a climb above 1,000 feet, a left turn
// back, the approach, touchdown and rest on the runway. The pilot looks and acts every 20 ms, as
// at full frame rate, or only every half second, as on a loaded machine drawing two frames a
// second (and then the frames come only every half second too).
TEST_F(RunwayFlightTest, ACircuitLandsAndStopsOnTheRunway)
{
    for (double every : {0.02, 0.5}) {
        SCOPED_TRACE(every);
        ASSERT_TRUE(StartOnTheRunway(static_cast<int>(every / FlightRun::kTick + 0.5)));
        CircuitPilot pilot;
        testsupport::CircuitInputs in;
        for (double flown = 0.0; flown < 240.0 && pilot.phase() != CircuitPilot::kStopped; flown += every) {
            in = testsupport::ReadCircuitInputs([this](const char* name) { return run->Output(name); });
            const testsupport::CircuitControls c = pilot.Fly(in);
            G.stick_pitch = static_cast<float>(c.pitch);
            G.stick_roll = static_cast<float>(c.roll);
            G.throttle = static_cast<float>(c.throttle);
            G.flap = static_cast<float>(c.flap);
            G.brake = static_cast<float>(c.brake);
            if (c.gearDown != (G.own_craft->gear_command == 1)) zephro_gear_toggle(G.own_craft);
            ASSERT_TRUE(run->Fly(every));
            ASSERT_FALSE(Exploded()) << "in the " << CircuitPilot::Name(pilot.phase()) << " at " << in.time << " s"
                                     << CMessageWindowHistory::Instance().Text();
        }
        ASSERT_EQ(CircuitPilot::kStopped, pilot.phase()) << CircuitPilot::Name(pilot.phase()) << " at " << in.time << " s";
        EXPECT_GT(pilot.highest(), 1000.0);
        const CircuitPilot::Touchdown& t = pilot.touchdown();
        EXPECT_LT(std::fabs(t.east), CircuitPilot::kRunwayHalfLength);
        EXPECT_LT(std::fabs(t.north), CircuitPilot::kRunwayHalfWidth);
        EXPECT_LT(t.sink, 15.0);
        EXPECT_EQ(3, G.own_craft->surface);
        EXPECT_LT(std::fabs(in.east), CircuitPilot::kRunwayHalfLength);
        EXPECT_LT(std::fabs(in.north), CircuitPilot::kRunwayHalfWidth);
    }
}


// How many times the log holds text.
int Count(const std::string& log, const std::string& text)
{
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// Set down on the runway, the craft stands on its gear before the first step is taken: the first
// outputs (what a recorder samples first) and the head-up display of a run started paused show it
// at rest, not in a first step of free fall.
TEST_F(RunwayFlightTest, ARunwayStartStandsOnItsGearBeforeTheFirstStep)
{
    G.init_state.use = 0;
    ASSERT_TRUE(run->Start());
    const craft* own = G.own_craft;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(1, own->gear_on_ground);
    EXPECT_NEAR(5.0, run->Output("AltAGL"), 0.5);
    EXPECT_EQ(0.0, run->Output("alpha_deg"));
    EXPECT_NEAR(1.0, run->Output("Gs"), 0.01);
    EXPECT_EQ(0.0f, G.hud_data.alpha);
    EXPECT_NEAR(1.0f, G.hud_data.load_factor, 0.01f);
    EXPECT_EQ(0, G.hud_data.vertical_speed);
    // Nor does it fall through the first steps, before the aircraft block has felt the ground.
    for (int tick = 0; tick < 20; ++tick) {
        ASSERT_TRUE(run->Fly(FlightRun::kTick));
        ASSERT_NEAR(1.0, run->Output("Gs"), 0.1) << "at step " << tick;
    }
    // Standing braked it stays at rest, alpha 0 and 1 g.
    G.brake = 1.0f;
    ASSERT_TRUE(run->Fly(2.0));
    EXPECT_EQ(0.0, run->Output("alpha_deg"));
    EXPECT_NEAR(1.0, run->Output("Gs"), 0.05);
}

// From 300 ft/s until the jet lifts off (rotated at 140 kt as the README says), the gear key is
// refused every time while the wheels carry the craft, and the log says so; the take-off goes on,
// and in the air the gear comes up. Raised under load, it had dropped the craft on its belly and
// thrown it over at 18 g without a crash.
TEST_F(RunwayFlightTest, TheGearStaysDownWhileItsWheelsCarryTheCraft)
{
    ASSERT_TRUE(StartOnTheRunway(FlightRun::kTicksPerFrame));
    craft* own = G.own_craft;
    G.throttle = 1.0f;
    while (run->Output("u") < 300.0) {
        if (run->Output("Velocity") > 140.0) G.stick_pitch = 0.6f;
        ASSERT_TRUE(run->Fly(0.1));
    }
    CMessageWindowHistory::Instance().Clear();
    int presses = 0;
    while (run->Output("Fgz") < 0.0) {
        zephro_gear_toggle(own);
        ++presses;
        ASSERT_EQ(1, own->gear_command) << "at " << run->Output("u") << " ft/s";
        ASSERT_TRUE(run->Fly(0.1));
    }
    const std::string log = CMessageWindowHistory::Instance().Text();
    EXPECT_GT(presses, 10);
    EXPECT_EQ(presses, Count(log, "Gear up refused: the wheels carry the craft's weight."));
    double worstTheta = 0.0, worstLoad = 0.0;
    for (int s = 0; s < 75; ++s) {
        ASSERT_TRUE(run->Fly(0.1));
        ASSERT_FALSE(Exploded()) << "at " << s * 0.1 << " s";
        worstTheta = std::max(worstTheta, std::fabs(run->Output("Theta")));
        worstLoad = std::max(worstLoad, std::fabs(run->Output("Gs")));
        if (run->Output("AltAGL") > 50.0) G.stick_pitch = 0.0f;
        if (run->Output("AltAGL") > 50.0 && own->gear_command == 1) zephro_gear_toggle(own);
    }
    EXPECT_GT(run->Output("AltAGL"), 100.0);
    EXPECT_EQ(0, own->gear_command);
    EXPECT_LT(worstTheta, 45.0);
    EXPECT_LT(worstLoad, 5.0);
}

// Touchdowns on the gear at 150 kt, from a few feet above the runway: about 4 and 10 ft/s roll on
// (whatever the craft carries); about 20, 35 and 80 ft/s crash, and so does 35 ft/s with neither
// fuel nor stores aboard, with a log line naming the leg and giving the sink and the ground speed.
// A broken-up wreck crashes on its gear, however gently it comes down. The vertical speed had been
// removed in one step up to 150 ft/s, and without fuel and stores at any speed.
TEST_F(RunwayFlightTest, ATouchdownSinkingFasterThanTheGearTakesCrashes)
{
    constexpr double kFeetPerUnit = 0.037153706;
    const struct {
        const char* what;
        double sinkFt;
        bool empty, wreck, crashes;
    } cases[] = {
        {"4 ft/s", 4, false, false, false},     {"10 ft/s", 10, false, false, false},
        {"20 ft/s", 20, false, false, true},    {"35 ft/s", 35, false, false, true},
        {"80 ft/s", 80, false, false, true},    {"35 ft/s with neither fuel nor stores", 35, true, false, true},
        {"a wreck at 4 ft/s", 4, false, true, true},
    };
    static const std::regex line(
        R"(Crash: the (port main gear \(gear-port\)|starboard main gear \(gear-starboard\)|nose gear \(gear-fore\))( of the broken-up airframe)? met the runway, sinking at (\d+) ft/s \((\d+) ft/min\) at a ground speed of (\d+) ft/s \((\d+) kt\)(: the gear takes at most 15 ft/s)?\.)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewRun();
        ASSERT_NO_FATAL_FAILURE(Approach(150, c.sinkFt));
        craft* own = G.own_craft;
        if (c.wreck) own->dynamics.env.broken_up = 1;
        CMessageWindowHistory::Instance().Clear();
        CCodeBlock* aircraft = run->manager.FindBlock("Basic Aircraft");
        ASSERT_NE(aircraft, nullptr);
        double* fuel = nullptr;
        for (int i = 0; i < aircraft->GetOutputCount(); ++i)
            if (aircraft->GetOutputName(i) == "fuel") fuel = aircraft->GetOutputValuePointer(i);
        ASSERT_NE(fuel, nullptr);
        // Down to the runway, and three seconds on: the fastest sink, and the last before a crash.
        double sink = 0.0, last = 0.0, rolled = 0.0;
        for (int tick = 0; tick < 1000 && !Exploded() && rolled < 3.0; ++tick) {
            if (c.empty) *fuel = 0.0;
            last = -own->vel[2] * kFeetPerUnit;
            sink = std::max(sink, last);
            ASSERT_TRUE(run->Fly(FlightRun::kTick));
            if (c.empty && !Exploded()) {
                ASSERT_EQ(0.0f, own->fuel_weight);
                ASSERT_EQ(0.0f, own->store_weight);
            }
            if (!Exploded() && own->gear_on_ground) rolled += FlightRun::kTick;
        }
        const std::string log = CMessageWindowHistory::Instance().Text();
        ASSERT_EQ(c.crashes, Exploded()) << "sinking at " << sink << " ft/s; " << log;
        if (!c.crashes) {
            EXPECT_NEAR(c.sinkFt, sink, 0.25 * c.sinkFt);
            EXPECT_EQ(3, own->surface);
            EXPECT_EQ(1, own->gear_on_ground);
            EXPECT_EQ(std::string::npos, log.find("Crash:")) << log;
            continue;
        }
        ExpectTheCrashPath(*own);
        EXPECT_EQ(1, Count(log, "Crash: ")) << log;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(log, m, line)) << log;
        EXPECT_EQ(c.wreck, m[2].matched) << log;
        EXPECT_EQ(!c.wreck, m[7].matched) << log;
        const double said = std::stod(m[3]);
        EXPECT_NEAR(last, said, 1.5) << log;
        if (!c.wreck) {
            EXPECT_NEAR(c.sinkFt, said, 0.15 * c.sinkFt) << log;
        }
        EXPECT_NEAR(said * 60.0, std::stod(m[4]), 60.0) << log;
        EXPECT_NEAR(150 * 1.68, std::stod(m[5]), 20.0) << log;
        EXPECT_NEAR(150.0, std::stod(m[6]), 12.0) << log;
    }
}

// A part other than the gear that meets the ground at speed wrecks the craft through the crash
// path, with a log line: the same gentle touchdown that rolls on with the gear down is a belly
// landing with it up.
TEST_F(RunwayFlightTest, ATouchdownOnTheBellyCrashes)
{
    for (bool gearDown : {true, false}) {
        SCOPED_TRACE(gearDown ? "gear down" : "gear up");
        NewRun();
        ASSERT_NO_FATAL_FAILURE(Approach(150, 8.0, gearDown));
        CMessageWindowHistory::Instance().Clear();
        bool crashedHere = false;
        for (int tick = 0; tick < 1600 && !Exploded(); ++tick) {
            ASSERT_TRUE(run->Fly(FlightRun::kTick));
            if (Exploded()) {
                crashedHere = true;
                ExpectTheCrashPath(*G.own_craft);
            }
        }
        const std::string log = CMessageWindowHistory::Instance().Text();
        EXPECT_EQ(!gearDown, crashedHere);
        // The part by what it is, with the figures of the impact.
        static const std::regex belly(
            R"(Crash: the (belly|tail|nose) \(fuselage\) met the runway, sinking at \d+ ft/s \(\d+ ft/min\) at a ground speed of \d+ ft/s \(\d+ kt\): (only the gear runs on the ground faster than 15 ft/s|a part other than the gear takes at most 5 ft/s)\.)");
        EXPECT_EQ(gearDown ? 0 : 1, Count(log, "Crash: ")) << log;
        EXPECT_EQ(!gearDown, std::regex_search(log, belly)) << log;
        if (gearDown) {
            EXPECT_LT(run->Output("AltAGL"), 10.0);
        }
    }
}

// Hands off at full throttle the jet never rotates: it runs off the end of the runway, and its gear
// meets the rough ground beyond at speed and collapses. It had rolled on over the hills at 600 ft/s.
TEST_F(RunwayFlightTest, AHandsOffRollEndsInACrashOffTheRunway)
{
    ASSERT_TRUE(StartOnTheRunway(FlightRun::kTicksPerFrame));
    G.throttle = 1.0f;
    CMessageWindowHistory::Instance().Clear();
    double fastestOffTheRunway = 0.0;
    for (int tick = 0; tick < 12000 && !Exploded(); ++tick) {
        ASSERT_TRUE(run->Fly(FlightRun::kTick));
        if (Exploded()) ExpectTheCrashPath(*G.own_craft);
        else if (G.own_craft->surface == 1) fastestOffTheRunway = std::max(fastestOffTheRunway, run->Output("u"));
    }
    ASSERT_TRUE(Exploded()) << "still rolling at " << run->Output("u") << " ft/s, " << run->Output("AltAGL")
                            << " ft up";
    EXPECT_LE(fastestOffTheRunway, 460.0);
    const std::string log = CMessageWindowHistory::Instance().Text();
    static const std::regex rough(
        R"(Crash: the (port main gear \(gear-port\)|starboard main gear \(gear-starboard\)|nose gear \(gear-fore\)) ran on rough ground off the runways and taxiways, sinking at \d+ ft/s \(\d+ ft/min\) at a ground speed of \d+ ft/s \(\d+ kt\): the gear takes at most 200 ft/s there\.)");
    EXPECT_EQ(1, Count(log, "Crash: ")) << log;
    EXPECT_TRUE(std::regex_search(log, rough)) << log;
}

// The airframe takes +12 g and -6 g: a full pull at 1,000 ft/s (11 g) is flown, one at 1,200 ft/s
// breaks it up, and so does the demo start (675 ft/s at 3,000 ft) with the stick full forward, with
// a log line giving the load. The wreck does not hang where it broke up: it falls, no faster than a
// tumbling wreck does, whatever the pilot does, and crashes where it meets the ground.
TEST_F(RunwayFlightTest, ALoadBeyondWhatTheAirframeTakesBreaksItUp)
{
    constexpr double kFeetPerUnit = 0.037153706;
    const struct {
        float u;
        float stick;
        bool breaks;
    } cases[] = {{1000.0f, 1.0f, false}, {1200.0f, 1.0f, true}, {675.0f, -1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << " ft/s, stick " << c.stick);
        // Where the wreck came down, left alone and with the pilot working every control.
        int32_t landed[2][3] = {};
        for (int pilot = 0; pilot < (c.breaks ? 2 : 1); ++pilot) {
            SCOPED_TRACE(pilot ? "pilot at the controls" : "hands off");
            NewRun();
            init_state_rec& init = G.init_state;
            init.use = 1;
            init.altitude = 3000.0f;
            init.u = c.u;
            init.engine = 1.0f;
            ASSERT_TRUE(run->Start());
            CMessageWindowHistory::Instance().Clear();
            const char kBreakUp[] = "beyond what the airframe takes (+12.0 g to -6.0 g).";
            auto brokeUp = [&] { return Count(CMessageWindowHistory::Instance().Text(), kBreakUp) > 0; };
            G.stick_pitch = c.stick;
            double most = 0.0;
            for (int tick = 0; tick < 1600 && !brokeUp(); ++tick) {
                ASSERT_TRUE(run->Fly(FlightRun::kTick));
                most = std::max(most, std::fabs(run->Output("Gs")));
            }
            ASSERT_EQ(c.breaks, brokeUp()) << most << " g at " << run->Output("Alt") << " ft";
            if (!c.breaks) {
                EXPECT_GT(most, 10.0);
                EXPECT_FALSE(Exploded());
                continue;
            }
            craft* own = G.own_craft;
            ASSERT_FALSE(Exploded()) << "exploded in the air at " << run->Output("Alt") << " ft";
            const double brokeAt = run->Output("Alt");
            auto speed = [&] {
                const double u = run->Output("u"), v = run->Output("v"), w = run->Output("w");
                return std::sqrt(u * u + v * v + w * w);
            };
            // Drag brings the wreck towards a tumbling wreck's falling speed from either side.
            const double bound = std::max(speed(), 310.0);
            const int gear = own->gear_command;
            if (pilot) {
                G.stick_pitch = -c.stick;
                G.stick_roll = 1.0f;
                G.throttle = 0.0f;
                zephro_gear_toggle(own);
            }
            double lastAlt = brokeAt, top = brokeAt, fastestLate = 0.0;
            bool descending = false;
            int ticks = 0;
            for (; ticks < 20000 && !Exploded(); ++ticks) {
                ASSERT_TRUE(run->Fly(FlightRun::kTick));
                if (Exploded()) break;
                const double alt = run->Output("Alt");
                // Once it has begun to fall it loses height every step.
                if (descending) {
                    ASSERT_LT(alt, lastAlt) << "after " << ticks * FlightRun::kTick << " s";
                }
                top = std::max(top, alt);
                descending = descending || alt < top - 50.0;
                lastAlt = alt;
                ASSERT_LT(speed(), bound) << "after " << ticks * FlightRun::kTick << " s";
                if (ticks * FlightRun::kTick > 10.0) fastestLate = std::max(fastestLate, speed());
            }
            ASSERT_TRUE(Exploded()) << "still falling at " << run->Output("Alt") << " ft";
            ExpectTheCrashPath(*own);
            EXPECT_EQ(gear, own->gear_command);
            // It burns on the ground where it came down, not in the sky where it broke up.
            EXPECT_NEAR(GroundUnder(*own) * kFeetPerUnit, own->explosion.z * kFeetPerUnit, 50.0)
                << "broke up at " << brokeAt << " ft";
            EXPECT_GT(brokeAt, 1500.0);
            EXPECT_LT(fastestLate, 310.0);
            const std::string log = CMessageWindowHistory::Instance().Text();
            EXPECT_EQ(1, Count(log, kBreakUp)) << log;
            EXPECT_EQ(2, Count(log, "Crash: ")) << log;
            landed[pilot][0] = own->Ipos_X;
            landed[pilot][1] = own->Ipos_Y;
            landed[pilot][2] = ticks;
            G.stick_roll = 0.0f;
        }
        G.stick_pitch = 0.0f;
        // The controls of a broken airframe move nothing.
        if (c.breaks) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(landed[0][i], landed[1][i]) << i;
        }
    }
}

}  // namespace

