// fighterjet: the rate-feedback controller and the six-degree-of-freedom fighter model.
#include "support/PluginBlockHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

using plugintest::LoadDescriptions;
using plugintest::PluginBlock;

namespace {

// In ft/s^2, matching the velocities in ft/s.
constexpr double g = 32.174;

// Tests set the gains after this Init, so the block has to read its parameters in Step.
PluginBlock Gains()
{
    PluginBlock block("fighterjet", "Fighter Feedback Gains");
    block.Init();
    return block;
}

// A fighter with plausible mass properties; coefficients zero unless a test sets them.
PluginBlock Fighter()
{
    PluginBlock block("fighterjet", "Fighter");
    block.Par("TMILT") = 9000.0;
    block.Par("MASS") = 637.0;
    block.Par("C") = 11.32;
    block.Par("B") = 30.0;
    block.Par("S") = 300.0;
    block.Par("IX") = 9496.0;
    block.Par("IY") = 55814.0;
    block.Par("IZ") = 63100.0;
    // Couples roll and yaw. The divisor IX * IZ - IXZ^2 stays well away from zero: 599197600 -
    // 964324 = 598233276.
    block.Par("IXZ") = 982.0;
    block.Init();
    return block;
}

}  // namespace

TEST(FighterJet, ExportsTheGainsBlockBeforeTheModel)
{
    const auto descriptions = LoadDescriptions("fighterjet");
    // Stops the test on a short table before entries 0 and 1 are read.
    ASSERT_EQ(descriptions.size(), 2u);
    EXPECT_STREQ(descriptions[0]->pLabel, "Fighter Feedback Gains");
    EXPECT_STREQ(descriptions[1]->pLabel, "Fighter");
}

TEST(FighterGains, SurfaceCommandsAndTheirClamps)
{
    // Sticks are scaled by 57.29578, with the roll sign reversed: a roll of -0.2 gives a flaperon
    // of 11.459156 and a quarter of that, 2.864789, on the differential tail. The limits are 20
    // for elevator and flaperon, 30 for rudder and 5 for the tail. The tail also gets no more than
    // the elevator leaves of 20, so at an elevator of 18 it is cut from 2.864789 to 2.
    struct Case {
        double stickPitch, stickRoll, stickYaw;
        double elevator, flaperon, rudder, diffTail;
    };
    const Case cases[] = {
        {0.1, 0.0, 0.0, 5.729578, 0.0, 0.0, 0.0},
        {0.5, 0.0, 0.0, 20.0, 0.0, 0.0, 0.0},
        {-0.5, 0.0, 0.0, -20.0, 0.0, 0.0, 0.0},
        {0.0, -0.2, 0.0, 0.0, 11.459156, 0.0, 2.864789},
        {0.0, 0.2, 0.0, 0.0, -11.459156, 0.0, -2.864789},
        {0.0, -1.0, 1.0, 0.0, 20.0, 30.0, 5.0},
        {0.0, 1.0, -1.0, 0.0, -20.0, -30.0, -5.0},
        // The tail's total deflection stays at 20 degrees.
        {0.5, -0.2, 0.0, 20.0, 11.459156, 0.0, 0.0},
        {18.0 / 57.29578, -0.2, 0.0, 18.0, 11.459156, 0.0, 2.0},
        {18.0 / 57.29578, 0.2, 0.0, 18.0, -11.459156, 0.0, -2.0},
        {-18.0 / 57.29578, -0.2, 0.0, -18.0, 11.459156, 0.0, 2.0},
    };
    PluginBlock block = Gains();
    // One block serves all rows without a new Init, so the commands must depend on the present
    // inputs alone.
    for (const Case& c : cases) {
        block.In("StickPitch") = c.stickPitch;
        block.In("StickRoll") = c.stickRoll;
        block.In("StickYaw") = c.stickYaw;
        block.Step();
        EXPECT_NEAR(block.Out("dElevator"), c.elevator, 1e-9) << c.stickPitch << " " << c.stickRoll;
        EXPECT_NEAR(block.Out("dFlaperon"), c.flaperon, 1e-9);
        EXPECT_NEAR(block.Out("dRudder"), c.rudder, 1e-9);
        EXPECT_NEAR(block.Out("dDiffTail"), c.diffTail, 1e-9) << c.stickPitch << " " << c.stickRoll;
    }
}

// The sticks stay at zero, so each command is gain times rate: 0.5 * 0.1 = 0.05 for the elevator,
// 0.25 * 0.4 = 0.1 for the flaperon and 2 * -0.05 = -0.1 for the rudder, before conversion to
// degrees. The results stay below the limits. A positive P moves the flaperon opposite to a
// positive roll stick.
TEST(FighterGains, RateFeedback)
{
    PluginBlock block = Gains();
    block.Par("kpitch") = 0.5;
    block.Par("kroll") = 0.25;
    block.Par("kyaw") = 2.0;
    block.In("Q") = 0.1;
    block.In("P") = 0.4;
    block.In("R") = -0.05;
    block.Step();
    EXPECT_NEAR(block.Out("dElevator"), 0.05 * 57.29578, 1e-12);
    EXPECT_NEAR(block.Out("dFlaperon"), 0.1 * 57.29578, 1e-12);
    EXPECT_NEAR(block.Out("dRudder"), -0.1 * 57.29578, 1e-12);
    EXPECT_NEAR(block.Out("dDiffTail"), 0.1 * 14.323945, 1e-12);
}

TEST(Fighter, InitResetsStateAndOutputs)
{
    PluginBlock block = Fighter();
    block.In("StickThrottle") = 1.0;
    // Builds up engine power, so that the Init below has a state to clear.
    for (int i = 0; i < 50; ++i)
        block.Step();
    EXPECT_GT(block.Out("eng"), 0.0);
    // Overwrites the outputs with a value Init must not leave, which shows that Init writes each
    // of them itself. The ten names below and fuel are the block's eleven outputs.
    std::fill(block.outputs.begin(), block.outputs.end(), 5.0);
    block.Init();
    for (const char* name : {"udot", "vdot", "wdot", "Pdot", "Qdot", "Rdot", "eng", "aoad", "absbetad", "dlef"})
        EXPECT_EQ(block.Out(name), 0.0) << name;
    EXPECT_EQ(block.Out("fuel"), 1.0);
    // The engine starts again from zero power.
    block.In("StickThrottle") = 0.5;
    // One step of 0.02 s, at the block's rate of 50, takes power from 0 to 0.01, and 0.01 * 9000 =
    // 90. Power kept from the earlier run would give a different value.
    block.Step();
    EXPECT_DOUBLE_EQ(block.Out("eng"), 0.5 * 0.02 * 9000.0);
}

// Power after the first step is demand * rate * 0.02. The rate is 1 up to a demand of 0.55046,
// falls by 4.905 per unit of demand to about 0.1 at 0.73394, and stays at 0.1 above that. A demand
// of 0.5 thus gives 90 after one step, 0.6 gives about 81.76, and 0.9 gives 16.2.
TEST(Fighter, EngineSpoolRateDependsOnDemand)
{
    struct Case {
        double throttle, power;   // power after one step from rest
    };
    const Case cases[] = {
        {0.5, 0.5 * 1.0 * 0.02},
        {0.55046, 0.55046 * 1.0 * 0.02},
        {0.6, 0.6 * (1.0 - 4.905 * (0.6 - 0.55046)) * 0.02},
        {0.73394, 0.73394 * (1.0 - 4.905 * (0.73394 - 0.55046)) * 0.02},
        {0.9, 0.9 * 0.1 * 0.02},
        {3.0, 1.0 * 0.1 * 0.02},   // the throttle is limited to 1
        {-1.0, 0.0},
    };
    for (const Case& c : cases) {
        // Power carries over from step to step, so each row needs a fresh block to start from
        // rest.
        PluginBlock block = Fighter();
        block.In("StickThrottle") = c.throttle;
        block.Step();
        EXPECT_NEAR(block.Out("eng"), c.power * 9000.0, 1e-9) << c.throttle;
    }
}

TEST(Fighter, LeadingEdgeFlapScheduleAndUnlimitedCoefficientUse)
{
    // lambda is (alphaDeg - 2) * 1.6129..., without limits, while the published dlef is held
    // between 0 and 25. At 20 degrees lambda is 29.03 and dlef is 25; at -5 degrees lambda is
    // -11.29 and dlef is 0.
    struct Case {
        double alphaDeg, dlef, lambda;
    };
    const Case cases[] = {
        {2.0, 0.0, 0.0},
        {-5.0, 0.0, -7.0 * 1.6129032258064515},
        {10.0, 8.0 * 1.6129032258064515, 8.0 * 1.6129032258064515},
        {17.5, 25.0, 25.0},
        {20.0, 25.0, 29.03225806451613},
    };
    for (const Case& c : cases) {
        PluginBlock block = Fighter();
        // With the other coefficients at zero, Qdot is proportional to lambda. That makes the
        // unlimited value visible, which dlef hides.
        block.Par("CMDLE") = 1.0;
        // High enough to switch the aerodynamics on, as the two gravity tests below show.
        block.In("Alt") = 10000.0;
        block.In("Velocity") = 500.0;
        block.In("Rho") = 0.001;
        block.In("alpha") = c.alphaDeg / 57.29578;
        block.Step();
        EXPECT_NEAR(block.Out("aoad"), c.alphaDeg, 1e-12);
        EXPECT_NEAR(block.Out("dlef"), c.dlef, 1e-9) << c.alphaDeg;
        const double rhoV2 = 500.0 * 500.0 * 0.001;
        // This is the dynamic pressure rhoV2 / 2 times S * C * lambda / IY. With rhoV2 = 250 each
        // degree of lambda adds about 7.606, so 17.5 degrees of alpha gives about 190.1.
        EXPECT_NEAR(block.Out("Qdot"), 11.32 * 300.0 / (2.0 * 55814.0) * rhoV2 * c.lambda, 1e-9) << c.alphaDeg;
    }
}

TEST(Fighter, LowAndSlowHasNoAerodynamicsAndNoVerticalGravity)
{
    PluginBlock block = Fighter();
    // Nonzero coefficients, together with nonzero Rho and beta, make sure that the zeros expected
    // below come from the low and slow condition and not from zero factors.
    for (const char* name : {"CN", "CC", "CMO", "CYB", "CLB", "CNB"})
        block.Par(name) = 0.3;
    block.In("StickThrottle") = 1.0;
    block.In("Alt") = 2000.0;
    block.In("Velocity") = 100.0;
    block.In("Rho") = 0.002;
    block.In("beta") = 0.1;
    block.In("Theta") = 10.0;
    block.In("Phi") = 20.0;
    block.Step();
    // Theta and Phi are given in degrees, unlike alpha and beta, which are in radians. The factor
    // is 1 / 57.29578.
    const double theta = 10.0 * 0.01745329237161969, phi = 20.0 * 0.01745329237161969;
    // Full throttle spools at the slow rate of 0.1, so the first step yields a thrust of 18.
    const double thrust = 1.0 * 0.1 * 0.02 * 9000.0;
    EXPECT_NEAR(block.Out("udot"), thrust / 637.0 - g * std::sin(theta), 1e-12);
    EXPECT_NEAR(block.Out("vdot"), g * std::cos(theta) * std::sin(phi), 1e-12);
    for (const char* name : {"wdot", "Pdot", "Qdot", "Rdot"})
        EXPECT_EQ(block.Out(name), 0.0) << name;
    // The sideslip angle is published even without aerodynamic forces.
    EXPECT_NEAR(block.Out("absbetad"), 0.1 * 57.29578, 1e-12);
}

TEST(Fighter, GravityOnTheVerticalAxisOnceHighOrFast)
{
    // Either condition is enough, and both bounds are inclusive: an altitude of 3000 or a velocity
    // of 400 switches gravity on, while 2999 with 399 leaves wdot at 0.
    struct Case {
        double alt, velocity, wdot;
    };
    const Case cases[] = {
        {5000.0, 100.0, -g},
        {3000.0, 100.0, -g},
        {2999.0, 400.0, -g},
        {2999.0, 399.0, 0.0},
    };
    for (const Case& c : cases) {
        PluginBlock block = Fighter();
        block.In("Alt") = c.alt;
        block.In("Velocity") = c.velocity;
        block.Step();   // Rho 0: no aerodynamic force
        EXPECT_DOUBLE_EQ(block.Out("wdot"), c.wdot) << c.alt << " " << c.velocity;
    }
}

// Rigid-body check: with I = [[IX,0,-IXZ],[0,IY,0],[-IXZ,0,IZ]], the angular accelerations satisfy
// I w' + w x (I w) = M, where M is the aerodynamic moment the coefficients form.
TEST(Fighter, AngularAccelerationsSatisfyEulersEquations)
{
    // The fixed seed repeats the same draws on each run with a given standard library, so the
    // trial number in a failure message identifies the case.
    std::mt19937 random(20071104);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    PluginBlock block = Fighter();
    const char* coefficients[] = {"CMO", "CMA", "CMDE", "CMDLE", "CMQ", "CYB", "CYDR", "CYDH", "CNQ", "CCQ",
                                  "CNDH", "CNBLE", "CLDR", "CLDH", "CLBLE", "CYDF", "CNDF", "CNP", "CLDF",
                                  "CLP", "CLR", "CNR", "CNDR", "CNB", "CLB", "CN", "CC"};
    for (const char* name : coefficients)
        block.Par(name) = 0.01 * unit(random);
    // The two sets of coordinates differ on each axis, giving dx = 0.05, dy = 0.03 and dz = -0.09.
    // The offset terms in the moments would otherwise vanish and go unchecked.
    block.Par("CGX") = 0.3;
    block.Par("CGY") = -0.02;
    block.Par("CGZ") = 0.05;
    block.Par("CGXP") = 0.35;
    block.Par("CGYP") = 0.01;
    block.Par("CGZP") = -0.04;

    const double IX = 9496.0, IY = 55814.0, IZ = 63100.0, IXZ = 982.0;
    const double C = 11.32, B = 30.0, S = 300.0;
    for (int trial = 0; trial < 20; ++trial) {
        // V lies between 400 and 700, far from the 1 ft/s floor used in the rate terms.
        const double V = 400.0 + 300.0 * std::fabs(unit(random)), rho = 0.0015;
        const double P = 2.0 * unit(random), Q = unit(random), R = unit(random);
        const double alphaDeg = 10.0 * unit(random), betaDeg = 5.0 * unit(random);
        const double dE = 10.0 * unit(random), dF = 10.0 * unit(random), dR = 10.0 * unit(random),
                     dD = 5.0 * unit(random);
        block.In("Alt") = 10000.0;
        block.In("Velocity") = V;
        block.In("Rho") = rho;
        block.In("P") = P;
        block.In("Q") = Q;
        block.In("R") = R;
        // The block takes these angles in radians, while the coefficients below are applied per
        // degree.
        block.In("alpha") = alphaDeg / 57.29578;
        block.In("beta") = betaDeg / 57.29578;
        block.In("dElevator") = dE;
        block.In("dFlaperon") = dF;
        block.In("dRudder") = dR;
        block.In("dDiffTail") = dD;
        block.Step();

        auto k = [&](const char* name) { return block.Par(name); };
        // Not limited to 0 to 25: an alpha of -10 gives about -19.4, and the moments must use that
        // value.
        const double lambda = (alphaDeg - 2.0) * 1.6129032258064515;
        const double CY = k("CYB") * betaDeg + k("CYDR") * dR + k("CYDF") * dF + k("CYDH") * dD;
        const double CX = -k("CC") - k("CCQ") * Q * C / (2.0 * V);
        const double CZ = -k("CN") - k("CNQ") * Q * C / (2.0 * V);
        const double dx = k("CGXP") - k("CGX"), dy = k("CGYP") - k("CGY"), dz = k("CGZP") - k("CGZ");
        const double Cm = k("CMO") + k("CMA") * alphaDeg + k("CMDE") * dE + k("CMDLE") * lambda
                          + k("CMQ") * Q * C / (2.0 * V) - dx * CZ - dz * CX;
        // Cl and Cn are later multiplied by B, so C / B turns the offsets dx and dz, counted in
        // chords, into spans. dy is used unscaled because it already counts in spans.
        const double Cl = B / (2.0 * V) * (k("CLP") * P + k("CLR") * R) + (k("CLB") + k("CLBLE") * lambda) * betaDeg
                          + dy * CZ + k("CLDH") * dD + k("CLDR") * dR + k("CLDF") * dF - dz * (C / B) * CY;
        const double Cn = B / (2.0 * V) * (k("CNP") * P + k("CNR") * R) + dx * (C / B) * CY
                          + (k("CNB") + k("CNBLE") * lambda) * betaDeg + dy * CX + k("CNDR") * dR + k("CNDH") * dD
                          + k("CNDF") * dF;
        const double qS = 0.5 * rho * V * V * S;
        const std::array<double, 3> M = {qS * B * Cl, qS * C * Cm, qS * B * Cn};

        const std::array<double, 3> w = {P, Q, R};
        const std::array<double, 3> wdot = {block.Out("Pdot"), block.Out("Qdot"), block.Out("Rdot")};
        const double I[3][3] = {{IX, 0.0, -IXZ}, {0.0, IY, 0.0}, {-IXZ, 0.0, IZ}};
        // Zeroed first, because the loop adds to both arrays.
        std::array<double, 3> Iw{}, Iwdot{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                Iw[r] += I[r][c] * w[c];
                Iwdot[r] += I[r][c] * wdot[c];
            }
        const std::array<double, 3> gyro = {w[1] * Iw[2] - w[2] * Iw[1], w[2] * Iw[0] - w[0] * Iw[2],
                                            w[0] * Iw[1] - w[1] * Iw[0]};
        for (int axis = 0; axis < 3; ++axis) {
            // The moments can reach very different sizes, so the tolerance grows with them. Adding
            // 1 keeps it above zero when both terms are small.
            const double scale = std::fabs(M[axis]) + std::fabs(gyro[axis]) + 1.0;
            // Putting the accelerations back into the equation avoids solving for them here, so
            // the test does not repeat the division by IX * IZ - IXZ^2.
            EXPECT_NEAR(Iwdot[axis] + gyro[axis], M[axis], 1e-10 * scale) << "trial " << trial << " axis " << axis;
        }
    }
}

// At V = 0 the rate terms' 1/(2V) is taken at 1 ft/s: every output stays finite, and with no dynamic
// pressure only the kinematic terms remain.
TEST(Fighter, StandstillAtAltitudeStaysFinite)
{
    PluginBlock block = Fighter();
    // These coefficients multiply the 1/(2V) terms. Left at zero, they would keep the standstill
    // case from being exercised.
    for (const char* name : {"CCQ", "CNQ", "CMQ", "CLP", "CLR", "CNP", "CNR"})
        block.Par(name) = 0.1;
    const double rates[][3] = {{0.0, 0.0, 0.0}, {0.1, -0.2, 0.3}};
    for (const auto& rate : rates) {
        // Altitude alone switches the aerodynamics on, so the code that divides by V is reached at
        // V = 0.
        block.In("Alt") = 5000.0;
        block.In("Velocity") = 0.0;
        block.In("Rho") = 0.002;
        block.In("P") = rate[0];
        block.In("Q") = rate[1];
        block.In("R") = rate[2];
        block.Step();
        for (double value : block.outputs)
            EXPECT_TRUE(std::isfinite(value));
        EXPECT_DOUBLE_EQ(block.Out("wdot"), -g);
        // The remaining pitch terms are (IZ - IX) / IY * P * R and IXZ / IY * (R^2 - P^2). The
        // second row gives about 0.02881 + 0.00141 = 0.03022, and the first gives 0.
        EXPECT_DOUBLE_EQ(block.Out("Qdot"), (63100.0 - 9496.0) / 55814.0 * rate[0] * rate[2]
                                                + 982.0 / 55814.0 * (rate[2] * rate[2] - rate[0] * rate[0]));
    }
}

// A parameter table that leaves a divisor at zero keeps every output finite and is named once per
// run on stderr; a complete table says nothing.
TEST(Fighter, ZeroDivisorParametersGiveFiniteOutputsAndOneLinePerRun)
{
    struct Case {
        const char* name;   // as the stderr line names it; empty when nothing is at zero
        std::vector<std::pair<const char*, double>> settings;
    };
    const Case cases[] = {
        {"", {}},
        {"MASS", {{"MASS", 0.0}}},
        {"B", {{"B", 0.0}}},
        {"IX", {{"IX", 0.0}}},
        {"IY", {{"IY", 0.0}}},
        {"IZ", {{"IZ", 0.0}}},
        {"IX * IZ", {{"IX", 9496.0}, {"IZ", 9496.0}, {"IXZ", 9496.0}}},   // IXZ^2 = IX IZ
    };
    // The settings overwrite the values from Fighter(), so each row spoils one divisor. In the
    // last row no parameter is zero, yet 9496 * 9496 - 9496^2 is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.empty() ? "complete" : c.settings[0].first);
        PluginBlock block = Fighter();
        for (const char* name : {"CCQ", "CNQ", "CMQ", "CLP", "CLR", "CNP", "CNR", "CLB", "CNB", "CYB", "CN", "CC"})
            block.Par(name) = 0.1;
        for (const auto& [name, value] : c.settings)
            block.Par(name) = value;
        // The second run shows that Init makes the block report again, and not once for its whole
        // life.
        for (int run = 0; run < 2; ++run) {
            // Capture begins before Init, so the line is counted whether it comes from Init or
            // from a step. It must be collected before the next run starts another capture.
            testing::internal::CaptureStderr();
            block.Init();
            // A block that reported on each step would print five lines and fail the count below.
            for (int i = 0; i < 5; ++i) {
                block.In("StickThrottle") = 1.0;
                block.In("Alt") = 5000.0;
                block.In("Velocity") = 500.0;
                block.In("Rho") = 0.002;
                block.In("beta") = 0.05;
                block.In("P") = 0.1;
                block.In("Q") = -0.2;
                block.In("R") = 0.3;
                block.Step();
                for (double value : block.outputs)
                    ASSERT_TRUE(std::isfinite(value));
            }
            const std::string err = testing::internal::GetCapturedStderr();
            // The complete table must stay silent in both runs.
            if (*c.name == '\0') {
                EXPECT_EQ(err, "");
                continue;
            }
            // Counting line ends requires the message to finish its line and not to spread over
            // several.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("fighterjet"), std::string::npos) << err;
            EXPECT_NE(err.find(c.name), std::string::npos) << err;
        }
    }
}
