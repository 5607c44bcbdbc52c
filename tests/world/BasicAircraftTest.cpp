#include "world/BasicAircraft.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/CBBasicAircraft.h"

namespace {

enum { dE, dA, dR, dT, Flap, Gear, Rho, Knots, P, Q, R, Alpha, Beta, Fgx, Fgy, Fgz, Mgx, Mgy, Mgz };
enum { Udot, Vdot, Wdot, Pdot, Qdot, Rdot, Eng, Fuel };

struct Aircraft {
    Aircraft() { BasicAircraftInit(in, out, nullptr); }
    void Step() { BasicAircraftStep(in, out, nullptr); }
    double in[19] = {};
    double out[16] = {};
};

constexpr double kMass = 31690.0 / 32.174;

TEST(BasicAircraft, BlocksCarryTheirIdentity)
{
    CSimClock clock;
    CBBasicAircraft aircraft(&clock);
    EXPECT_EQ(aircraft.GetLabel(), "Basic Aircraft");
    EXPECT_EQ(aircraft.GetType(), 1);
    EXPECT_EQ(aircraft.GetRate(), 50);
    EXPECT_EQ(aircraft.GetInputCount(), 19);
    EXPECT_EQ(aircraft.GetOutputCount(), 16);
    EXPECT_EQ(aircraft.Prepare(), 1);
    EXPECT_EQ(aircraft.IsReady(), 1);
}

TEST(BasicAircraft, BelowTenSquaredFeetPerSecondOnlyThrustAndGroundLoadsAct)
{
    Aircraft a;
    EXPECT_EQ(a.out[Fuel], 9860.0);
    a.in[Knots] = 1.0;  // 1.68 ft/s
    a.in[Rho] = 0.0023769;
    a.in[Alpha] = 0.2;
    a.in[dE] = 1.0;
    a.in[Fgx] = 1000.0;
    a.in[Mgy] = 500.0;
    a.in[P] = 0.1;
    a.in[R] = 0.2;
    a.Step();
    // Throttle 0: the spool stays at 0 and the engine idles at 200 lbf, which on 31,690 lb
    // (984.957 slug) is 0.2030546 ft/s^2. The ground loads are accelerations, added as they come:
    // 1000 ft/s^2 along the body, and 500 rad/s^2 in pitch beside the rates' coupling,
    // (-114800 x 0.2 x 0.1 + 5600 x 0.2^2) / 122200 = -2072 / 122200 = -0.0169558 rad/s^2.
    EXPECT_NEAR(a.out[Udot], 1000.2030546, 1e-6);
    EXPECT_NEAR(a.out[Wdot], 0.0, 1e-12);
    EXPECT_NEAR(a.out[Qdot], 499.9830442, 1e-6);
}

TEST(BasicAircraft, StallAndReversedFlowFactors)
{
    // Lift factor from the normal force at alpha 0.5 (no elevator, flap or gear).
    Aircraft a;
    const double V = 500.0;
    a.in[Knots] = V / 1.68;
    a.in[Rho] = 0.002;
    a.in[Alpha] = 0.5;
    a.Step();
    const double qS = 0.5 * 0.002 * 400 * V * V;
    const double CZ = -a.out[Wdot] * kMass / qS;
    const double l = (CZ - (0.15 * 0.5 + 0.015) * std::sin(0.5)) / ((0.16 + 4.88 * 0.5) * std::cos(0.5));
    EXPECT_NEAR(l, (2 - 0.5 / 0.45) * (1 - (0.5 - 0.4538) / 0.5932), 1e-9);

    // Flying backwards at alpha 2: no lift, controls reversed to -0.097 of their effect.
    Aircraft b;
    b.in[Knots] = V / 1.68;
    b.in[Rho] = 0.002;
    b.in[Alpha] = 2.0;
    b.in[dE] = 1.0;
    b.Step();
    const double Cm = b.out[Qdot] * 122200.0 / (qS * 9.3);
    const double c = (-Cm - 0.0121 * 2.0 * 3.0) / 0.0841;
    EXPECT_NEAR(c, -(2 - (3.141592654 - 2.0) / 0.6), 1e-9);
}

TEST(BasicAircraft, EngineSpoolsFuelRunsOutAndDeepStallStopsTheEngine)
{
    Aircraft a;
    a.in[dT] = 1.0;
    a.Step();
    // A large throttle step spools at the slow rate.
    EXPECT_NEAR(a.out[Eng], 2 * 0.1 * 1.0 * 0.02, 1e-12);
    for (int i = 0; i < 2000; ++i) a.Step();
    EXPECT_GT(a.out[Eng], 1.9);
    EXPECT_LT(a.out[Fuel], 9860.0);

    // Deep stall inverted: the engine stays off for 150 steps.
    a.in[Alpha] = 2.5;  // c = -(2 - 0.6416 / 0.6) = -0.93
    a.Step();
    EXPECT_EQ(a.out[Eng], 0.0);
    EXPECT_EQ(BasicAircraftState().engine_off, 149);
    a.in[Alpha] = 0.0;
    for (int i = 0; i < 149; ++i) a.Step();
    EXPECT_EQ(a.out[Eng], 0.0);
    a.Step();
    EXPECT_GT(a.out[Eng], 0.0);

    // Out of fuel: the engine is set off at every step and the weight stops changing.
    Aircraft b;
    b.in[dT] = 1.0;
    for (int i = 0; i < 200000 && BasicAircraftState().fuel > 0.0; ++i) b.Step();
    EXPECT_EQ(BasicAircraftState().fuel, 0.0);
    const double weight = BasicAircraftState().weight;
    for (int i = 0; i < 10; ++i) b.Step();
    EXPECT_EQ(b.out[Eng], 0.0);
    EXPECT_EQ(b.out[Fuel], 0.0);
    EXPECT_EQ(BasicAircraftState().weight, weight);
    EXPECT_NEAR(weight, 31690.0 - 9860.0, 1e-6);
}

TEST(BasicAircraft, SurfaceAnimationValues)
{
    Aircraft a;
    a.in[dE] = 0.4;
    a.in[dA] = 0.5;
    a.in[dR] = -2.0;
    a.in[Flap] = 0.8;
    a.Step();
    EXPECT_NEAR(a.out[8], -(-0.7853981633975), 1e-12);
    EXPECT_EQ(a.out[15], a.out[8]);
    EXPECT_NEAR(a.out[9], -(0.4 - 0.1) * 0.5, 1e-12);
    EXPECT_NEAR(a.out[12], -(-0.4 - 0.1) * 0.5, 1e-12);
    EXPECT_NEAR(a.out[10], -1.0471975511966667, 1e-12);
    EXPECT_NEAR(a.out[13], 0.5 - 0.8, 1e-12);
    EXPECT_EQ(a.out[11], 0.0);
    EXPECT_EQ(a.out[14], 0.0);
}

}  // namespace
