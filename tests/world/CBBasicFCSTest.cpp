/*
 * Checks the basic flight control law twice: by calling its init and step functions directly on
 * tables of inputs, and by running them through the block that wraps them. The cases show that
 * init passes large commands on while step limits them.
 */
#include "world/CBBasicFCS.h"

#include <gtest/gtest.h>

namespace {

TEST(BasicFcs, CommandsAndTheirLimits)
{
    // For input 1 at 1.0, init gives the doubled command 2, and step cuts it to 1.31.
    struct Case {
        double in[8];
        double init[4], step[4];
    } cases[] = {
        {{0, 1, 0, 0, 0, 0, 0, 0}, {0, 2, 0, 0}, {0, 1.31, 0, 0}},
        {{0.5, 0, 0.1, 0.7, 0.2, 0.1, 0.05, 9}, {0.6, 0.02, 0.15, 0.7}, {0.6, 0.02, 0.15, 0.7}},
        {{-2, -1, -1, 3, 0, 0, 0, 0}, {-2, -2, -1, 3}, {-1.05, -1.31, -0.19, 3}},
    };
    for (Case& c : cases) {
        double out[4];
        BasicFcsInit(c.in, out, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.init[i], 1e-12) << i;
        BasicFcsStep(c.in, out, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.step[i], 1e-12) << i;
    }
}

TEST(BasicFcs, BlockRunsItsFunctions)
{
    CSimClock clock;
    CBBasicFCS fcs(&clock);
    EXPECT_EQ(fcs.GetLabel(), "Basic FCS");
    EXPECT_EQ(fcs.GetType(), 0);
    EXPECT_EQ(fcs.GetRate(), 20);
    EXPECT_EQ(fcs.GetInputCount(), 8);
    EXPECT_EQ(fcs.GetOutputCount(), 4);
    EXPECT_EQ(fcs.Prepare(), 1);
    EXPECT_EQ(fcs.IsReady(), 1);
    fcs.Reset();
    // Written after Reset, so 1.31 can come only from the Compute that follows.
    fcs.GetSignals().GetInputs()[1] = 1.0;
    EXPECT_EQ(fcs.Compute(), 1);
    EXPECT_DOUBLE_EQ(fcs.GetOutputs()[1], 1.31);
}

}  // namespace
