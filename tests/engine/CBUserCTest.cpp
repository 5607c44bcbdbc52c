/*
 * Runs a block that computes y = Gain * x through plain C functions, with Gain looked up in a
 * table file. MakeGainBlock sets names and functions, SetDataFile names the table, Reset reads it
 * and calls the init function, and Step looks up the parameter and hands it to the step function.
 * That order matters, because Reset decides whether Step computes anything. The functions leave
 * their traces in globals, which the fixture clears before each test.
 */
#include "engine/CBUserC.h"

#include <gtest/gtest.h>

#include "support/FakeClockSource.h"
#include "support/FakeUiPort.h"
#include "support/ScratchDir.h"

namespace {

// What the description's functions saw; plain globals, as a plug-in's own would be.
int g_inits = 0;
int g_steps = 0;
// Holds the parameter from the latest step, so a test can check the table lookup apart from the
// output computed with it.
double g_lastParameter = 0.0;

// Returns 0 although the block reports success as 1, which shows that this result does not stop a
// run.
int CountInit(double*, double* out, double*)
{
    ++g_inits;
    out[0] = -1.0;
    return 0;  // the result is not used
}

int GainStep(double* in, double* out, double* par)
{
    ++g_steps;
    g_lastParameter = par[0];
    out[0] = par[0] * in[0];
    return 0;
}

class UserCBlock : public ::testing::Test {
protected:
    // The clock keeps to the source and the block to the clock by pointer. Members are built in
    // order of declaration, so source, clock and block must stay in that order below.
    UserCBlock() : clock(&source), block(&clock)
    {
        g_inits = g_steps = 0;
        g_lastParameter = 0.0;
    }

    // A gain block: y = Gain * x, Gain a table read from the data file.
    void MakeGainBlock(CBlockFunction init, CBlockFunction step)
    {
        block.SetLabel("Gain");
        block.m_strInputNames = "x";
        block.m_strOutputNames = "y";
        block.m_strParameterNames = "Gain";
        block.m_pfnInit = init;
        block.m_pfnStep = step;
        // The input, output and parameter records are made from the name strings, so this call has
        // to follow the assignments above.
        block.ParseSignalNames();
    }

    FakeUiPort port;
    FakeUiPort::Installed installed{port};
    FakeClockSource source;
    CSimClock clock;
    CBUserC block;
    testsupport::ScratchDir dir;
};

}  // namespace

TEST_F(UserCBlock, ConstructedWithTheDescriptorDefaults)
{
    EXPECT_EQ(block.GetType(), 10);
    EXPECT_EQ(block.GetLabel(), "Not Used");
    EXPECT_EQ(block.GetRate(), 60);
    EXPECT_EQ(block.GetDataFile(), "Not_Used");
    EXPECT_EQ(block.GetOwner(), nullptr);
    EXPECT_EQ(block.GetInputCount(), 0);
    EXPECT_EQ(block.GetOutputCount(), 0);
    EXPECT_EQ(block.m_supportedModes, (std::vector<int>{2, 4}));
    // Only modes 2 and 4 are supported. Enabling mode 3 is ignored without an error, while mode 4
    // takes effect.
    block.EnableInMode(1, 3);
    block.EnableInMode(1, 4);
    EXPECT_EQ(block.IsEnabledInMode(3), 0);
    EXPECT_EQ(block.IsEnabledInMode(4), 1);
}

// Prepare's three outcomes, and what Initialize and Compute then do.
TEST_F(UserCBlock, DataFileDecidesWhetherTheBlockRuns)
{
    // The first row under the header holds the x points 0 and 10, the second the gains 0 and 30.
    // At x = 2 the straight line between them gives 30 * 2 / 10 = 6.
    const std::string table = dir.Write("gain.tab", ":Gain 2 0 0 x None None 1.0 0.0\n0 10\n0 30\n");
    struct Case {
        std::string dataFile;
        int ready;
        double gainAtTwo;
        std::string box;  // the start of the box that says why the block cannot run
    };
    const Case cases[] = {
        {"Not_Used", 1, 0.0, ""},  // ready, no tables: every parameter reads 0
        {table, 1, 6.0, ""},
        {"", 0, 0.0, "Block Gain names no data file, so the run cannot start."},
        {dir.File("missing.tab"), 0, 0.0,
         "Block Gain: its data file " + dir.File("missing.tab") + " could not be read, so the run cannot start.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataFile);
        g_inits = g_steps = 0;
        port.boxes.clear();
        MakeGainBlock(CountInit, GainStep);
        block.SetDataFile(c.dataFile);
        EXPECT_EQ(block.Reset(), c.ready);
        if (c.box.empty()) {
            EXPECT_TRUE(port.Boxes().empty());
        } else {
            ASSERT_EQ(port.Boxes().size(), 1u);
            // rfind with position 0 can match only at the very start, so this tests that the box
            // begins with the expected text.
            EXPECT_EQ(port.Boxes()[0].text.rfind(c.box, 0), 0u) << port.Boxes()[0].text;
            if (c.ready == 0 && !c.dataFile.empty()) {
                EXPECT_NE(port.Boxes()[0].text.find("missing.tab"), std::string::npos);
            }
        }
        EXPECT_EQ(block.IsConfigured(), c.ready);
        EXPECT_EQ(block.IsReady(), c.ready);
        // The init function runs once when the block is ready and not at all otherwise, so ready
        // doubles as the expected count.
        EXPECT_EQ(g_inits, c.ready);
        // The input is not connected, so its default supplies x = 2. With the table the output is
        // 6 * 2 = 12, and with "Not_Used" it is 0 * 2 = 0.
        block.GetInputRecord(0)->m_dDefault = 2.0;
        // Not configured: nothing is computed, yet the run goes on.
        EXPECT_EQ(block.Step(1.0 / 60.0, 0.0), 1);
        EXPECT_EQ(g_steps, c.ready);
        if (c.ready) {
            EXPECT_DOUBLE_EQ(g_lastParameter, c.gainAtTwo);
            EXPECT_DOUBLE_EQ(block.GetOutputs()[0], c.gainAtTwo * 2.0);
        }
    }
}

TEST_F(UserCBlock, TablesAreReadAgainAtEveryRunStart)
{
    // Both gains are 5, so the lookup gives 5 whatever x is. The rewritten file gives 7 in the
    // same way, and a table kept from the first run would show as 5.
    const std::string table = dir.Write("gain.tab", ":Gain 2 0 0 x None None 1.0 0.0\n0 1\n5 5\n");
    MakeGainBlock(nullptr, GainStep);
    block.SetDataFile(table);
    ASSERT_EQ(block.Reset(), 1);
    block.Step(1.0, 0.0);
    EXPECT_DOUBLE_EQ(g_lastParameter, 5.0);
    dir.Write("gain.tab", ":Gain 2 0 0 x None None 1.0 0.0\n0 1\n7 7\n");
    ASSERT_EQ(block.Reset(), 1);
    block.Step(1.0, 0.0);
    EXPECT_DOUBLE_EQ(g_lastParameter, 7.0);
}

TEST_F(UserCBlock, TableAxisThatNamesNoInputAddsOne)
{
    const std::string table = dir.Write("gain.tab", ":Gain 2 0 0 flap None None 1.0 0.0\n0 1\n1 3\n");
    MakeGainBlock(nullptr, GainStep);
    block.SetDataFile(table);
    ASSERT_EQ(block.Reset(), 1);
    ASSERT_EQ(block.GetInputCount(), 2);
    EXPECT_EQ(block.GetInputName(1), "flap");
    EXPECT_EQ(block.GetInputSource(1), "Not Connected");
    block.GetInputRecord(1)->m_dDefault = 0.5;
    block.GetInputRecord(0)->m_dDefault = 4.0;
    // flap = 0.5 lies halfway between the gains 1 and 3, so Gain is 2, and y is 2 * 4 = 8. Had the
    // table been read with x = 4, the result would differ.
    block.Step(1.0, 0.0);
    EXPECT_DOUBLE_EQ(g_lastParameter, 2.0);
    EXPECT_DOUBLE_EQ(block.GetOutputs()[0], 8.0);
    // A second run finds the input there and adds nothing.
    ASSERT_EQ(block.Reset(), 1);
    EXPECT_EQ(block.GetInputCount(), 2);
}

TEST_F(UserCBlock, DescriptionWithoutFunctionsStillComputes)
{
    // Null function pointers are allowed: Reset, Step and Compute skip the calls and still return
    // 1.
    MakeGainBlock(nullptr, nullptr);
    ASSERT_EQ(block.Reset(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block.Step(1.0, i), 1);
    EXPECT_EQ(block.Compute(), 1);
}
