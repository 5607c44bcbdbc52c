// liftjet and liftfcs: the vertical take-off vehicle and its flight control.
#include "support/PluginBlockHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using plugintest::PluginBlock;

namespace {

constexpr double g = 32.174;

PluginBlock Vehicle()
{
    PluginBlock block("liftjet", "VTOL Vehicle");
    block.Par("Ixx") = 1.0;
    block.Par("Izz") = 1.0;
    return block;
}

}  // namespace

TEST(VtolVehicle, BladeRotationAndComponentMask)
{
    struct Case {
        double stick, perUpdate, mask;
    };
    const Case cases[] = {
        {0.0, 0.0, 1946157055.0},
        {0.009, 0.0, 1946157055.0},
        {0.2, 0.18849539999999998, 1946157055.0},
        {0.5, 0.37699079999999996, 1342177279.0},
        {0.4, 0.37699079999999996, 1342177279.0},
    };
    for (const Case& c : cases) {
        PluginBlock block = Vehicle();
        block.In("StickThottle") = c.stick;
        block.Init();   // init already turns the blades once
        EXPECT_NEAR(block.Out("BladeRotation"), c.perUpdate, 1e-15) << c.stick;
        block.Step();
        EXPECT_NEAR(block.Out("BladeRotation"), 2.0 * c.perUpdate, 1e-15) << c.stick;
        EXPECT_EQ(block.Out("InCraftMask"), c.mask) << c.stick;
    }
}

TEST(VtolVehicle, BladeAngleWrapsAfterPassingOneTurn)
{
    PluginBlock block = Vehicle();
    block.In("StickThottle") = 0.5;
    block.Init();
    for (int update = 2; update <= 16; ++update)
        block.Step();
    EXPECT_NEAR(block.Out("BladeRotation"), 6.0318528, 1e-9);   // 16 updates
    block.Step();
    EXPECT_EQ(block.Out("BladeRotation"), 0.0);   // the 17th would give 6.4088436
    block.Step();
    EXPECT_NEAR(block.Out("BladeRotation"), 0.37699079999999996, 1e-15);
}

TEST(VtolVehicle, CommandLimitsAndDisplays)
{
    PluginBlock block = Vehicle();
    block.Par("ThrustAngleDisplayBias1") = 0.25;
    block.Par("ThrustAngleDisplayBias2") = -0.5;
    block.Par("BodyAngleDisplayBias") = 0.125;
    struct Case {
        double sCmd, tCmd, nCmd, pCmd, aCmd;
        double deltaS, deltaT, deltaN, deltap, deltaA, nozzle;
    };
    const Case cases[] = {
        {25.0, 25.0, 2.0, 25.0, 25.0, 0.5, 1.0, 1.570796327 * 0.6366197722844561, 0.5, 0.5, 1.570796327},
        {-25.0, -5.0, -1.0, -25.0, -25.0, -0.5, 0.0, 0.0, -0.5, -0.5, 0.0},
        {4.0, 10.0, 0.5, -2.0, 6.0, 0.2, 0.5, 0.5 * 0.6366197722844561, -0.1, 0.3, 0.5},
    };
    for (const Case& c : cases) {
        block.In("DeltaSCmd") = c.sCmd;
        block.In("DeltaTCmd") = c.tCmd;
        block.In("DeltaNCmd") = c.nCmd;
        block.In("DeltapCmd") = c.pCmd;
        block.In("DeltaACmd") = c.aCmd;
        block.Init();
        EXPECT_DOUBLE_EQ(block.Out("DeltaS"), c.deltaS);
        EXPECT_DOUBLE_EQ(block.Out("DeltaT"), c.deltaT);
        EXPECT_DOUBLE_EQ(block.Out("DeltaN"), c.deltaN);
        EXPECT_DOUBLE_EQ(block.Out("Deltap"), c.deltap);
        EXPECT_DOUBLE_EQ(block.Out("DeltaA"), c.deltaA);
        EXPECT_DOUBLE_EQ(block.Out("DeltaNDisplay1"), 0.25 + c.nozzle);
        EXPECT_DOUBLE_EQ(block.Out("DeltaNDisplay2"), -0.5 + c.nozzle);
        EXPECT_EQ(block.Out("eng"), c.tCmd);   // the engine display is not limited
        EXPECT_EQ(block.Out("fuel"), 1.0);
        EXPECT_EQ(block.Out("BodyAngleDisplayBias"), 0.125);
    }
    EXPECT_NEAR(block.Out("DeltaN"), 0.5 * 0.6366197722844561, 1e-15);
}

TEST(VtolVehicle, AccelerationsAreLimitedTo100)
{
    const char* derivative[] = {"Xu", "Yu", "Zu", "Lu", "Mu", "Nu"};
    const char* output[] = {"udot", "vdot", "wdot", "Pdot", "Qdot", "Rdot"};
    for (int axis = 0; axis < 6; ++axis) {
        for (double value : {250.0, -250.0}) {
            PluginBlock block = Vehicle();
            block.Par(derivative[axis]) = axis == 3 ? -4.0 * value : value;   // the roll factor is -0.25
            block.In("u") = 1.0;
            block.Init();
            EXPECT_EQ(block.Out(output[axis]), value > 0 ? 100.0 : -100.0) << output[axis];
        }
    }
}

// The model's lateral equations: roll with the factor -0.25, the sideslip-acceleration terms and the
// product-of-inertia coupling, and pitch with the w-dot term, all on the velocity w' = -w.
TEST(VtolVehicle, CouplingTerms)
{
    PluginBlock block = Vehicle();
    block.Par("Ixx") = 4.0;
    block.Par("Izz") = 8.0;
    block.Par("Ixz") = 2.0;
    block.Par("Yv") = 0.5;
    block.Par("Lp") = 1.0;
    block.Par("LvDot") = 2.0;
    block.Par("Nr") = 3.0;
    block.Par("NvDot") = -1.0;
    block.Par("Zw") = 0.25;
    block.Par("MwDot") = 4.0;
    block.Par("Xq") = 0.5;
    block.In("v") = 2.0;
    block.In("w") = 4.0;   // w' = -4
    block.In("P") = 1.0;
    block.In("Q") = 0.5;
    block.In("R") = 0.5;
    block.Step();
    const double vdot = 0.5 * 2.0 + (0.0 - 4.0) * 1.0 + (0.0 - 0.0) * 0.5;   // Yv v + (Yp + w') P + (Yr - u) R
    const double L = 1.0 * 1.0, N = 3.0 * 0.5;
    const double pdot = -0.25 * (L + 2.0 * vdot + 2.0 / 4.0 * (N - 1.0 * vdot));
    const double wdot = 0.25 * -4.0 + (0.0 - 2.0) * 1.0 + 0.0 * 0.5;         // Zw w' + (Zp - v) P + (Zq + u) Q
    const double udot = (0.5 + 4.0) * 0.5 + (0.0 + 2.0) * 0.5;               // (Xq - w') Q + (Xr + v) R
    EXPECT_DOUBLE_EQ(block.Out("vdot"), vdot);
    EXPECT_DOUBLE_EQ(block.Out("Pdot"), pdot);
    EXPECT_DOUBLE_EQ(block.Out("Rdot"), N - vdot + 2.0 / 8.0 * pdot);
    EXPECT_DOUBLE_EQ(block.Out("wdot"), wdot);
    EXPECT_DOUBLE_EQ(block.Out("Qdot"), 4.0 * wdot);
    EXPECT_DOUBLE_EQ(block.Out("udot"), udot);
}

// Hover: the flight control's bias thrust command, fed to a vehicle whose thrust derivative
// balances gravity at that command, holds the vehicle still with the stick centred. The model's
// vertical axis is w' = -w (up), so the test adds gravity as -g.
TEST(VtolVehicle, HoverThrustBalancesGravityWithCentredStick)
{
    PluginBlock fcs("liftfcs", "liftfcs");
    fcs.Par("KThrustCmd") = 10.0;
    fcs.Par("BiasThrustCmd") = 1.2;
    fcs.Par("Kw") = 3.0;
    fcs.Par("KThrustU") = 2.0;
    for (const char* gain : {"Kq", "KTheta", "KPitchCmd", "Ku", "KuCmd", "KPitchPro", "KPitchInt", "Kp", "KPhi",
                             "KRollCmd", "KRoll", "Kr", "KBeta", "KYawCmd", "KYaw"})
        fcs.Par(gain) = 0.7;
    fcs.Par("TWashout") = 0.5;
    // Stick deflections inside the dead band count as centred.
    fcs.In("StickPitch") = 0.05;
    fcs.In("StickRoll") = -0.09;
    fcs.In("StickYaw") = 0.02;
    fcs.In("StickThrottle") = 0.0999;

    const double hoverCommand = 1.2 * 10.0;
    PluginBlock vehicle = Vehicle();
    vehicle.Par("ZDeltaT") = g / hoverCommand;
    vehicle.Par("Zw") = -0.3;
    vehicle.Par("Mw") = 0.2;
    vehicle.Par("MwDot") = 0.1;
    vehicle.Par("MDeltaT") = -0.1 * g / hoverCommand;   // pitch trim against the w-dot term
    vehicle.Par("Xu") = -0.05;
    vehicle.Par("Lv") = -0.02;
    vehicle.Par("Nv") = 0.01;

    fcs.Init();
    vehicle.Init();
    for (int tick = 0; tick < 5; ++tick) {
        fcs.Step();
        for (const char* command : {"DeltaSCmd", "DeltaTCmd", "DeltaNCmd", "DeltapCmd", "DeltaACmd"})
            vehicle.In(command) = fcs.Out(command);
        vehicle.Step();
        EXPECT_DOUBLE_EQ(fcs.Out("DeltaTCmd"), hoverCommand);
        EXPECT_NEAR(vehicle.Out("wdot") - g, 0.0, 1e-12);
        EXPECT_NEAR(vehicle.Out("Qdot"), 0.0, 1e-12);
        for (const char* name : {"udot", "vdot", "Pdot", "Rdot"})
            EXPECT_EQ(vehicle.Out(name), 0.0) << name;
    }
}

namespace {

// Theta and Phi observed through the commands: DeltaSCmd = -h * u cos(theta) - theta and
// DeltaACmd = -phi with the gains below.
PluginBlock AttitudeProbe()
{
    PluginBlock fcs("liftfcs", "liftfcs");
    fcs.Par("KPitchCmd") = 1.0;
    fcs.Par("Ku") = 1.0;
    fcs.Par("KTheta") = 1.0;
    fcs.Par("KPitchPro") = 1.0;
    fcs.Par("KRoll") = 1.0;
    fcs.Par("KPhi") = 1.0;
    fcs.In("u") = 10.0;
    fcs.Init();
    return fcs;
}

}  // namespace

TEST(LiftFcs, AnglesAreWrappedIntoHalfOpenRange)
{
    struct Case {
        double angle, wrapped, level;
    };
    const Case cases[] = {
        {0.0, 0.0, 1.0},
        {270.0, -90.0, 1.0},
        {200.0, -160.0, 0.0},
        {180.0, -180.0, 0.0},
        {-180.0, -180.0, 0.0},
        {540.0, -180.0, 0.0},
        {420.0, 60.0, 1.0},
        {-420.0, -60.0, 1.0},
        {90.0, 90.0, 1.0},
        {-91.0, -91.0, 0.0},
        {360.0 * 1099511627776.0 + 30.0, 30.0, 1.0},   // too large for stepping by 360
        {-std::ldexp(360.0, 900), 0.0, 1.0},
    };
    for (const Case& c : cases) {
        PluginBlock fcs = AttitudeProbe();
        fcs.In("Theta") = c.angle;
        fcs.In("Phi") = c.angle;
        fcs.Step();
        const double forward = 10.0 * std::cos(c.wrapped * 0.01745329251994329);
        EXPECT_NEAR(fcs.Out("ForwardVelocity"), forward, 1e-12) << c.angle;
        EXPECT_NEAR(fcs.Out("DeltaSCmd"), -c.level * forward - c.wrapped, 1e-9) << c.angle;
        EXPECT_NEAR(fcs.Out("DeltaACmd"), -c.wrapped, 1e-9) << c.angle;
    }
}

TEST(LiftFcs, InfiniteAndNanAnglesReturnAndSpareTheOtherChannels)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double angle : {inf, -inf, nan}) {
        PluginBlock fcs = AttitudeProbe();
        fcs.Par("KYaw") = 1.0;
        fcs.Par("Kr") = 1.0;
        fcs.Par("KThrustCmd") = 1.0;
        fcs.Par("BiasThrustCmd") = 5.0;
        fcs.Par("ThrustAngle") = 0.3;
        fcs.In("r") = 0.5;
        fcs.In("Theta") = angle;
        fcs.In("Phi") = angle;
        fcs.Step();
        EXPECT_DOUBLE_EQ(fcs.Out("DeltaTCmd"), 5.0 - 0.0);
        EXPECT_DOUBLE_EQ(fcs.Out("DeltapCmd"), -0.5);
        EXPECT_DOUBLE_EQ(fcs.Out("DeltaNCmd"), 0.3);
    }
}

TEST(LiftFcs, DeadBandIsWrittenBackToTheInputs)
{
    PluginBlock fcs("liftfcs", "liftfcs");
    fcs.Par("KPitchCmd") = 1.0;
    fcs.Par("KuCmd") = 1.0;
    fcs.Par("KPitchPro") = 1.0;
    fcs.Init();
    struct Case {
        double stick, banded;
    };
    const Case cases[] = {{0.05, 0.0}, {-0.0999, 0.0}, {0.1, 0.1}, {-0.3, -0.3}};
    for (const Case& c : cases) {
        for (const char* name : {"StickPitch", "StickRoll", "StickYaw", "StickThrottle"})
            fcs.In(name) = c.stick;
        fcs.Step();
        for (const char* name : {"StickPitch", "StickRoll", "StickYaw", "StickThrottle"})
            EXPECT_EQ(fcs.In(name), c.banded) << name << " " << c.stick;
        EXPECT_DOUBLE_EQ(fcs.Out("DeltaSCmd"), c.banded);
    }
}

TEST(LiftFcs, InitZeroesCommandsAndIntegratorsButKeepsForwardVelocity)
{
    PluginBlock fcs("liftfcs", "liftfcs");
    fcs.Par("KPitchInt") = 1.0;
    fcs.Par("CmdBias") = 1.0;
    fcs.Par("KPitchCmd") = 1.0;
    fcs.Init();
    for (int i = 0; i < 10; ++i)
        fcs.Step();
    EXPECT_GT(fcs.Out("DeltaSCmd"), 0.0);
    std::fill(fcs.outputs.begin(), fcs.outputs.end(), 7.0);
    fcs.Init();
    for (const char* name : {"DeltaSCmd", "DeltaTCmd", "DeltaNCmd", "DeltapCmd", "DeltaACmd"})
        EXPECT_EQ(fcs.Out(name), 0.0) << name;
    EXPECT_EQ(fcs.Out("ForwardVelocity"), 7.0);
    fcs.Step();
    EXPECT_DOUBLE_EQ(fcs.Out("DeltaSCmd"), 0.02 * 1.0 * 0.5);   // the integral starts over
}

TEST(LiftFcs, PitchIntegralIsTrapezoidal)
{
    PluginBlock fcs("liftfcs", "liftfcs");
    fcs.Par("KPitchCmd") = 2.0;
    fcs.Par("CmdBias") = 1.5;   // pitch error 3
    fcs.Par("KPitchInt") = 0.5;
    fcs.Par("KPitchPro") = 0.25;
    fcs.Init();
    for (int n = 1; n <= 10; ++n) {
        fcs.Step();
        EXPECT_NEAR(fcs.Out("DeltaSCmd"), 0.25 * 3.0 + 0.02 * 0.5 * 3.0 * (n - 0.5), 1e-12) << n;
    }
}

TEST(LiftFcs, YawRateWashout)
{
    // TWashout 0: the yaw channel feeds r back directly while I1 integrates r.
    PluginBlock fcs("liftfcs", "liftfcs");
    fcs.Par("KYaw") = 1.0;
    fcs.Par("Kr") = 1.0;
    fcs.Par("KBeta") = 2.0;
    fcs.Par("KYawCmd") = 3.0;
    fcs.In("r") = 0.5;
    fcs.In("Beta") = 0.1;
    fcs.In("StickYaw") = 0.2;
    fcs.Init();
    for (int i = 0; i < 4; ++i) {
        fcs.Step();
        EXPECT_DOUBLE_EQ(fcs.Out("DeltapCmd"), 3.0 * 0.2 - (2.0 * 0.1 + 0.5));
    }
    // After four steps I1 = 0.02 * 0.5 * 3.5; it shows once a washout so large that its integrand
    // vanishes makes the channel feed I1 back (one more half step of r).
    fcs.Par("TWashout") = 1e300;
    fcs.Step();
    EXPECT_NEAR(fcs.Out("DeltapCmd"), 3.0 * 0.2 - (2.0 * 0.1 + 0.02 * 0.5 * 3.5 + 0.01 * 0.5), 1e-12);

    // With a washout the fed-back rate lags r and settles on it.
    fcs.Par("TWashout") = 0.1;
    fcs.In("Beta") = 0.0;
    fcs.In("StickYaw") = 0.0;
    fcs.Init();
    fcs.Step();
    EXPECT_NEAR(fcs.Out("DeltapCmd"), -0.02 * 0.5 * (0.5 / 0.1), 1e-12);
    for (int i = 0; i < 500; ++i)
        fcs.Step();
    EXPECT_NEAR(fcs.Out("DeltapCmd"), -0.5, 1e-9);
}

TEST(LiftFcs, ThrustCommandLimits)
{
    PluginBlock fcs("liftfcs", "liftfcs");
    fcs.Par("KThrustCmd") = 1000.0;
    fcs.Par("Kw") = 2.0;
    fcs.Par("KThrustU") = 3.0;
    fcs.Init();
    struct Case {
        double throttle, w, u, command;
    };
    const Case cases[] = {
        {0.5, 10.0, 20.0, 500.0 - 20.0 - 60.0},
        {0.05, 10.0, 0.0, 0.0},   // dead band, then below zero
        {40.0, 0.0, 0.0, 30000.0},
    };
    for (const Case& c : cases) {
        fcs.In("StickThrottle") = c.throttle;
        fcs.In("w") = c.w;
        fcs.In("u") = c.u;
        fcs.Step();
        EXPECT_DOUBLE_EQ(fcs.Out("DeltaTCmd"), c.command) << c.throttle;
    }
}

// A parameter table that leaves Ixx or Izz at zero keeps every output finite (the coupling term
// that divides by it is zero) and is named once per run on stderr.
TEST(VtolVehicle, ZeroInertiaGivesFiniteOutputsAndOneLinePerRun)
{
    for (const char* inertia : {"Ixx", "Izz"}) {
        SCOPED_TRACE(inertia);
        PluginBlock block = Vehicle();
        block.Par(inertia) = 0.0;
        block.Par("Ixz") = 2.0;   // with N at zero, Ixz / 0 * N would be NaN
        block.Par("Lp") = 1.0;
        block.In("P") = 1.0;
        for (int run = 0; run < 2; ++run) {
            testing::internal::CaptureStderr();
            block.Init();
            for (int i = 0; i < 5; ++i) {
                block.Step();
                for (double value : block.outputs)
                    ASSERT_TRUE(std::isfinite(value));
            }
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("liftjet"), std::string::npos) << err;
            EXPECT_NE(err.find(inertia), std::string::npos) << err;
            EXPECT_DOUBLE_EQ(block.Out("Pdot"), -0.25);   // -0.25 (Lp P + 0 (N + ...))
        }
    }
}
