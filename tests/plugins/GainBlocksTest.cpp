// The stateless gain and reference blocks: gainfcs, vectorfcs and refmodel.
#include "support/PluginBlockHarness.h"

#include <gtest/gtest.h>

using plugintest::PluginBlock;

// With unit command and forward gains each surface output equals its stick, so a difference
// between Init and Step shows the clamp alone. The fb_k gains are left out here and get their own
// test below.
TEST(FeedbackGains, InitLeavesSurfacesUnclampedStepClampsThem)
{
    PluginBlock block("gainfcs", "Feedback Gains");
    for (const char* name : {"cmd1", "cmd2", "cmd3", "cmd4", "fwd_k1", "fwd_k2", "fwd_k3", "fwd_k4"})
        block.Par(name) = 1.0;

    struct Case {
        double stickPitch, stickRoll, stickYaw;
        double elevator, aileron, rudder;
    };
    // The surface limits are 1.05, 1.31 and 0.19 on either side of zero. The rows lie above them,
    // below them and inside them; a stick of 2.0 becomes 1.05 on the elevator, while 0.5 passes
    // unchanged.
    const Case cases[] = {
        {2.0, 2.0, 2.0, 1.05, 1.31, 0.19},
        {-2.0, -2.0, -2.0, -1.05, -1.31, -0.19},
        {0.5, 0.5, 0.1, 0.5, 0.5, 0.1},
    };
    for (const Case& c : cases) {
        block.In("StickPitch") = c.stickPitch;
        block.In("StickRoll") = c.stickRoll;
        block.In("StickYaw") = c.stickYaw;
        block.In("StickThrottle") = 7.0;   // the throttle is never limited
        // Init computes outputs from the inputs, so the sticks must be set first. The block is
        // reused, so in the second row Init has to replace the clamped 1.05 of the previous Step
        // with the raw -2.0.
        block.Init();
        EXPECT_DOUBLE_EQ(block.Out("dElevator"), c.stickPitch);
        EXPECT_DOUBLE_EQ(block.Out("dAileron"), c.stickRoll);
        EXPECT_DOUBLE_EQ(block.Out("dRudder"), c.stickYaw);
        block.Step();
        EXPECT_DOUBLE_EQ(block.Out("dElevator"), c.elevator);
        EXPECT_DOUBLE_EQ(block.Out("dAileron"), c.aileron);
        EXPECT_DOUBLE_EQ(block.Out("dRudder"), c.rudder);
        EXPECT_DOUBLE_EQ(block.Out("dThrottle"), 7.0);
    }
}

TEST(FeedbackGains, FeedbackAndForwardGainsPerChannel)
{
    PluginBlock block("gainfcs", "Feedback Gains");
    // All twelve gains differ, so a gain taken from the wrong channel or the wrong group changes a
    // result.
    const double cmd[] = {0.1, 0.2, 0.3, 0.4}, fb[] = {0.5, 0.6, 0.7, 0.8}, fwd[] = {0.9, 1.0, 1.1, 1.2};
    for (int i = 0; i < 4; ++i) {
        block.Par("cmd" + std::to_string(i + 1)) = cmd[i];
        block.Par("fb_k" + std::to_string(i + 1)) = fb[i];
        block.Par("fwd_k" + std::to_string(i + 1)) = fwd[i];
    }
    block.In("StickPitch") = 1.0;
    block.In("StickRoll") = 0.5;
    block.In("StickYaw") = 0.1;
    block.In("StickThrottle") = 0.6;
    // The rates cross over the stick order: Q feeds the elevator, P the aileron and R the rudder.
    block.In("P") = -0.2;
    block.In("Q") = 0.3;
    block.In("R") = 0.05;
    block.In("ThrottleFeedback") = 0.25;
    block.Step();
    // Each channel is (command gain * stick + feedback gain * feedback) * forward gain. The
    // elevator gives (0.1 + 0.15) * 0.9 = 0.225, and the other surfaces also stay well inside
    // their limits, so no clamp hides an error.
    EXPECT_DOUBLE_EQ(block.Out("dElevator"), (0.1 * 1.0 + 0.5 * 0.3) * 0.9);
    EXPECT_DOUBLE_EQ(block.Out("dAileron"), (0.2 * 0.5 + 0.6 * -0.2) * 1.0);
    EXPECT_DOUBLE_EQ(block.Out("dRudder"), (0.3 * 0.1 + 0.7 * 0.05) * 1.1);
    EXPECT_DOUBLE_EQ(block.Out("dThrottle"), (0.4 * 0.6 + 0.8 * 0.25) * 1.2);
}

TEST(ThrustVectoringFcs, LimitsAndNozzlesOnlyInTheAir)
{
    PluginBlock block("vectorfcs", "Thrust Vectoring FCS");
    // Init and Step are the same function, so Init applies the limits too and either call can be
    // used to compute outputs.
    EXPECT_EQ(block.Descriptor().pInit, block.Descriptor().pStep);
    block.Par("KtP") = 2.0;
    block.Par("KtY") = 3.0;

    struct Case {
        double stickPitch, stickRoll, stickYaw, wtMlg;
        double elevator, aileron, rudder, dtPitch, dtYaw;
    };
    // The limits here are 0.37, 0.53 and 0.19, tighter than those of gainfcs. The first two rows
    // differ in WtMLG alone: with no weight dtPitch is 2.0 * 0.2 = 0.4, with weight it is 0.
    const Case cases[] = {
        {0.2, 0.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.4, 0.0},
        {0.2, 0.0, 0.0, 1.0, 0.2, 0.0, 0.0, 0.0, 0.0},
        {0.0, 0.6, 0.0, 0.0, 0.0, 0.53, 0.0, 0.0, 0.0},
        {-1.0, -0.6, -1.0, 0.0, -0.37, -0.53, -0.19, -0.74, -0.57},   // nozzles follow the clamped values
        {0.0, 0.0, 0.1, 1e-9, 0.0, 0.0, 0.1, 0.0, 0.0},                // any weight at all is "on the ground"
    };
    for (const Case& c : cases) {
        block.In("StickPitch") = c.stickPitch;
        block.In("StickRoll") = c.stickRoll;
        block.In("StickYaw") = c.stickYaw;
        block.In("StickThrottle") = 0.8;
        block.In("WtMLG") = c.wtMlg;
        block.Step();
        EXPECT_DOUBLE_EQ(block.Out("dElevator"), c.elevator);
        EXPECT_DOUBLE_EQ(block.Out("dAileron"), c.aileron);
        EXPECT_DOUBLE_EQ(block.Out("dRudder"), c.rudder);
        EXPECT_DOUBLE_EQ(block.Out("dThrottle"), 0.8);
        EXPECT_DOUBLE_EQ(block.Out("dtPitch"), c.dtPitch);
        EXPECT_DOUBLE_EQ(block.Out("dtYaw"), c.dtYaw);
    }
}

// The sticks are not set, so the outputs show the feedback sums alone: the elevator reads 0.1 +
// 0.1 = 0.2 and the rudder 0.02 - 0.06 = -0.04, both inside the limits.
TEST(ThrustVectoringFcs, RateAndAngleFeedback)
{
    PluginBlock block("vectorfcs", "Thrust Vectoring FCS");
    block.Par("Kq") = 0.5;
    block.Par("Ka") = 0.25;
    block.Par("Kp") = 0.1;
    block.Par("Kr") = 0.2;
    block.Par("Kb") = -0.3;
    block.In("Q") = 0.2;
    block.In("alpha") = 0.4;
    block.In("P") = 1.0;
    block.In("R") = 0.1;
    block.In("beta") = 0.2;
    block.Init();
    EXPECT_DOUBLE_EQ(block.Out("dElevator"), 0.5 * 0.2 + 0.25 * 0.4);
    EXPECT_DOUBLE_EQ(block.Out("dAileron"), 0.1);
    EXPECT_DOUBLE_EQ(block.Out("dRudder"), 0.2 * 0.1 - 0.3 * 0.2);
}

TEST(Reference, GainsTurnCommandsIntoAccelerations)
{
    PluginBlock block("refmodel", "Reference");
    // A nonzero fill makes the zero check meaningful: an output that Init fails to write would
    // still read 9.0.
    std::fill(block.outputs.begin(), block.outputs.end(), 9.0);
    block.Init();
    for (double value : block.outputs)
        EXPECT_EQ(value, 0.0);

    block.Par("Kt") = 10.0;
    block.In("dThrottle") = 0.5;
    block.Step();
    EXPECT_DOUBLE_EQ(block.Out("udot"), 5.0);
    EXPECT_DOUBLE_EQ(block.Out("eng"), 1.0);

    // Pitch acceleration falls by 0.01 per unit of alpha even though the pitch gain is not set
    // yet.
    block.In("alpha") = 1.0;
    block.Step();
    EXPECT_DOUBLE_EQ(block.Out("Qdot"), -0.01);

    block.Par("Kp") = 2.0;
    block.Par("Kr") = 3.0;
    block.Par("Ky") = 4.0;
    block.In("dElevator") = 0.1;
    block.In("dAileron") = 0.2;
    block.In("dRudder") = 0.3;
    // Inputs persist between steps, so alpha must go back to zero or Qdot would still carry its
    // -0.01.
    block.In("alpha") = 0.0;
    block.In("beta") = 0.5;
    block.In("Qbar") = 1000.0;
    block.Step();
    // Each moment is 0.001 * gain * surface * Qbar, which gives 0.6 for roll. Yaw also loses 0.01
    // * beta, here 0.005, so Rdot is 1.2 - 0.005.
    EXPECT_DOUBLE_EQ(block.Out("Pdot"), 0.001 * 3.0 * 0.2 * 1000.0);
    EXPECT_DOUBLE_EQ(block.Out("Qdot"), 0.001 * 2.0 * 0.1 * 1000.0);
    EXPECT_DOUBLE_EQ(block.Out("Rdot"), 0.001 * 4.0 * 0.3 * 1000.0 - 0.005);
    EXPECT_EQ(block.Out("vdot"), 0.0);
    EXPECT_EQ(block.Out("wdot"), 0.0);
}
