// scriptstick: stick signals played from "Inputs.txt" in the current directory.
#include "support/PluginBlockHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <string>

using plugintest::PluginBlock;
using plugintest::ScopedTempCwd;

namespace {

std::array<double, 4> Stick(PluginBlock& block)
{
    return {block.Out("StickPitch"), block.Out("StickRoll"), block.Out("StickYaw"), block.Out("StickThrottle")};
}

int CountLines(const std::string& text, const std::string& tag)
{
    int count = 0;
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
        ++count;
    return count;
}

// Runs init with stderr captured; returns what the block wrote there.
std::string InitCapturingStderr(PluginBlock& block)
{
    testing::internal::CaptureStderr();
    block.Init();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(ScriptStick, SingleRowHoldsForTheWholeRun)
{
    ScopedTempCwd dir;
    dir.Write("Inputs.txt", "0 0.1 0.2 0.3 0.4\n");
    PluginBlock block("scriptstick", "Inputs From the file Inputs.txt");
    EXPECT_EQ(InitCapturingStderr(block), "");
    const std::array<double, 4> row = {0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(Stick(block), row);
    for (int i = 0; i < 200; ++i) {
        block.Step();
        ASSERT_EQ(Stick(block), row) << "step " << i + 1;
    }
}

// The step at which each row first shows, for row times given; at most one row is taken per step.
TEST(ScriptStick, RowTiming)
{
    struct Case {
        const char* file;
        int switchSteps[2];   // step at which row 1 and row 2 first show
    };
    const Case cases[] = {
        // After 60 steps the elapsed time is 1.0000000000000013; after 120 it is 1.9999999999999978.
        {"0 1 0 0 0\n1 2 0 0 0\n2 3 0 0 0\n", {60, 121}},
        {"0 1 0 0 0\n0.01 2 0 0 0\n0.02 3 0 0 0\n", {1, 2}},
        // Row 0 applies from the start whatever its time; line breaks carry no meaning. After 30 steps
        // the elapsed time is 0.49999999999999994, so a row at 0.5 shows at step 31.
        {"5 1 0 0\n0\n0.5 2 0 0 0 0.5 3\n0 0 0", {31, 32}},
    };
    for (const Case& c : cases) {
        ScopedTempCwd dir;
        dir.Write("Inputs.txt", c.file);
        PluginBlock block("scriptstick", "Inputs From the file Inputs.txt");
        block.Init();
        EXPECT_EQ(block.Out("StickPitch"), 1.0);
        int seen[2] = {0, 0};
        for (int step = 1; step <= 200; ++step) {
            block.Step();
            const double pitch = block.Out("StickPitch");
            if (pitch == 2.0 && !seen[0])
                seen[0] = step;
            if (pitch == 3.0 && !seen[1])
                seen[1] = step;
        }
        EXPECT_EQ(seen[0], c.switchSteps[0]) << c.file;
        EXPECT_EQ(seen[1], c.switchSteps[1]) << c.file;
    }
}

TEST(ScriptStick, FileIsReadAgainAtEveryRunStart)
{
    ScopedTempCwd dir;
    dir.Write("Inputs.txt", "0 1 0 0 0\n0.02 2 0 0 0\n");
    PluginBlock block("scriptstick", "Inputs From the file Inputs.txt");
    block.Init();
    for (int i = 0; i < 5; ++i)
        block.Step();
    EXPECT_EQ(block.Out("StickPitch"), 2.0);
    dir.Write("Inputs.txt", "0 7 0 0 0\n");
    block.Init();
    EXPECT_EQ(block.Out("StickPitch"), 7.0);
    block.Step();
    EXPECT_EQ(block.Out("StickPitch"), 7.0);
}

// Files that are missing or damaged are told once on stderr; the outputs stay finite and the
// complete rows before the damage are played.
TEST(ScriptStick, DamagedFiles)
{
    const std::string longLine = "0 0.5" + std::string(5000, ' ') + "0.25 0 1" + std::string(5000, '\t') + "\n";
    struct Case {
        const char* name;
        bool write;
        std::string text;
        double pitchAfterStep;   // StickPitch after one step
        bool logged;
    };
    const Case cases[] = {
        {"missing", false, "", 0.0, true},
        {"empty", true, "", 0.0, true},
        {"only blanks", true, " \n\t\n", 0.0, true},
        {"word first", true, "start 0 0.1 0.2 0.3 0.4\n", 0.0, true},
        {"word after a row", true, "0 0.5 0 0 0\n0.01 abc 0 0 0\n", 0.5, true},
        {"truncated last row", true, "0 0.5 0 0 0\n0.01 0.6 0", 0.5, true},
        {"nan is no number", true, "0 nan 0 0 0\n", 0.0, true},
        {"overflow is no number", true, "0 0.5 0 0 0\n0.01 1e999 0 0 0\n", 0.5, true},
        {"long line", true, longLine, 0.5, false},
        {"CRLF lines", true, "0 0.5 0 0 0\r\n0.01 0.6 0 0 0\r\n", 0.6, false},
    };
    for (const Case& c : cases) {
        ScopedTempCwd dir;
        if (c.write)
            dir.Write("Inputs.txt", c.text);
        PluginBlock block("scriptstick", "Inputs From the file Inputs.txt");
        std::fill(block.outputs.begin(), block.outputs.end(), 9.0);
        const std::string log = InitCapturingStderr(block);
        EXPECT_EQ(CountLines(log, "\n"), c.logged ? 1 : 0) << c.name << ": " << log;
        EXPECT_EQ(CountLines(log, "Inputs.txt"), c.logged ? 1 : 0) << c.name;
        for (int i = 0; i < 3; ++i) {
            testing::internal::CaptureStderr();
            block.Step();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;   // told once, not every step
            if (i == 0) {
                EXPECT_EQ(block.Out("StickPitch"), c.pitchAfterStep) << c.name;
            }
            for (double value : block.outputs)
                EXPECT_TRUE(std::isfinite(value)) << c.name;
        }
    }
}

// A pipe or a folder where the script belongs is told once and read as no script; a pipe once
// blocked the run start until something wrote to it.
TEST(ScriptStick, PipesAndFoldersAreNoScript)
{
    for (bool pipe : {true, false}) {
        ScopedTempCwd dir;
        ASSERT_EQ(pipe ? ::mkfifo("Inputs.txt", 0600) : ::mkdir("Inputs.txt", 0700), 0);
        PluginBlock block("scriptstick", "Inputs From the file Inputs.txt");
        const std::string log = InitCapturingStderr(block);
        EXPECT_EQ(CountLines(log, "\n"), 1) << log;
        EXPECT_NE(log.find(pipe ? "is not a regular file" : "is a folder"), std::string::npos) << log;
        block.Step();
        EXPECT_EQ(Stick(block), (std::array<double, 4>{0, 0, 0, 0}));
    }
}
