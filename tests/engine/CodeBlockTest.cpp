/*
 * Exercises CCodeBlock from a fresh object to a section saved in an initialization file. Most
 * tests build a fake clock source, a CSimClock on it and then the block, so that the clock
 * outlives the block that points to it. Stepping tests call Reset first and then Step with chosen
 * time steps, reading back the accumulator and the number of computes. Section tests write a
 * temporary file, let the block load or save it, and check the block, the file, the message
 * history and the recorded boxes. That history is one shared object, so tests that count messages
 * clear it first.
 */
#include "engine/CodeBlock.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/FakeClockSource.h"
#include "support/FakeUiPort.h"
#include "support/RecordingBlock.h"

#include "platform/ProfileFile.h"

namespace {

// Counts matches by searching again one character after each hit, so overlapping matches count
// too: "aa" occurs twice in "aaa". The search ends when find returns npos.
int CountOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++count;
    return count;
}

}  // namespace

TEST(CodeBlock, DefaultsOfAFreshBlock)
{
    FakeClockSource source;
    CSimClock clock(&source);
    CCodeBlock block(nullptr, &clock);
    EXPECT_EQ(block.GetLabel(), "Not Labeled");
    EXPECT_EQ(block.GetName(), "Not Labeled");
    EXPECT_EQ(block.GetType(), 12);
    EXPECT_EQ(block.GetRate(), 1);
    EXPECT_EQ(block.GetDataFile(), "Not_Used");
    EXPECT_EQ(block.m_strInitFile, ".\\UCBInit.ini");
    EXPECT_EQ(block.GetPausable(), 1);
    // 7 is not a mode of its own but stands for all modes 0 to 6. A fresh block therefore supports
    // every mode while none is enabled yet, which the loop below checks.
    EXPECT_EQ(block.m_supportedModes, std::vector<int>{7});
    for (int mode = 0; mode < 7; ++mode) EXPECT_EQ(block.IsEnabledInMode(mode), 0);
    EXPECT_EQ(block.GetInputCount(), 0);
    // The base operations.
    EXPECT_EQ(block.IsActive(), 0);
    EXPECT_EQ(block.IsWindowVisible(), 0);
    EXPECT_EQ(block.ShowWindow(1), 0);
    EXPECT_EQ(block.IsReady(), 0);
    // The base ReadConfiguration reads nothing here: its result follows the configured flag, 0
    // before SetConfigured(1) and 1 after it.
    EXPECT_EQ(block.ReadConfiguration("s", "f", 0), 0);
    block.SetConfigured(1);
    EXPECT_EQ(block.ReadConfiguration("s", "f", 0), 1);
    EXPECT_EQ(block.LoadDataFile("x"), 0);
    EXPECT_EQ(block.Prepare(), 1);
    EXPECT_EQ(block.Configure(nullptr), 0);
    EXPECT_EQ(block.FrameUpdate(), 1);
    EXPECT_EQ(block.FrameDraw(), 1);
    EXPECT_EQ(block.FrameSwapped(), 1);
    EXPECT_EQ(block.Terminate(), 1);
    block.SetMode(5);
    EXPECT_EQ(block.m_nMode, 5);
}

// Each tick adds dt to the accumulator, and a compute takes one period (1 / rate) out of it. Every
// case gets a fresh block, and the compute counts are running totals, so a tick without a compute
// repeats the number before it.
TEST(CodeBlock, StepAccumulatesAndComputesAtMostOncePerTick)
{
    struct Case {
        int rate;
        double dt;
        std::vector<int> computesAfterTick;  // running total
        std::vector<double> accumulator;     // after each tick
    };
    // With rate 10 the period is 0.1. Steps of 0.05 compute on every second tick. Steps of 0.25
    // leave 0.15, then 0.40 - 0.1 = 0.30; the third tick reaches 0.55, which is above 0.5, so the
    // backlog becomes 0.1 and its compute leaves 0.0. With rate 1, four steps of 0.3 make 1.2 and
    // leave 0.2. Rate 0 only accumulates.
    const Case cases[] = {
        {0, 1000.0, {0, 0, 0}, {1000.0, 2000.0, 3000.0}},
        {10, 0.05, {0, 1, 1, 2}, {0.05, 0.0, 0.05, 0.0}},
        {10, 0.1, {1, 2, 3}, {0.0, 0.0, 0.0}},
        // Slower ticks than the rate: one compute per tick, the excess kept...
        {10, 0.25, {1, 2}, {0.15, 0.30}},
        // ...until it passes five periods, when it is cut to one period and computed.
        {10, 0.25, {1, 2, 3, 4}, {0.15, 0.30, 0.0, 0.15}},
        {1, 0.3, {0, 0, 0, 1}, {0.3, 0.6, 0.9, 0.2}},
    };
    for (const Case& c : cases) {
        FakeClockSource source;
        CSimClock clock(&source);
        RecordingBlock block("Block", c.rate, &clock);
        ASSERT_EQ(block.Reset(), 1);
        for (size_t tick = 0; tick < c.computesAfterTick.size(); ++tick) {
            // Step returns 1 on ticks that compute nothing as well; 0 is kept for a failed
            // compute. The second argument is the time that GetTime must return unchanged.
            EXPECT_EQ(block.Step(c.dt, 0.5 * static_cast<double>(tick)), 1);
            EXPECT_EQ(block.computes.load(), c.computesAfterTick[tick]) << "rate " << c.rate << " tick " << tick;
            // Sums of 0.05, 0.1 and 0.3 are not exact in binary, so the accumulator is compared
            // with a tolerance, while the time is only stored and can be compared exactly.
            EXPECT_NEAR(block.GetAccumulator(), c.accumulator[tick], 1e-9) << "rate " << c.rate << " tick " << tick;
            EXPECT_EQ(block.GetTime(), 0.5 * static_cast<double>(tick));
        }
    }
}

// A step of 1.0 at 100 Hz is a hundred periods, so the backlog is cut again and again within the
// ten ticks, yet only one message may appear. Reset arms the message again. The history is not
// cleared between the runs, so the expected count equals the run number.
TEST(CodeBlock, CutBacklogIsLoggedOncePerRun)
{
    FakeClockSource source;
    CSimClock clock(&source);
    RecordingBlock block("Slow Block", 100, &clock);
    CMessageWindowHistory::Instance().Clear();
    const std::string message = "Block Slow Block cannot keep its rate of 100 Hz; its backlog was cut to one period.";
    for (int run = 1; run <= 2; ++run) {
        block.Reset();
        for (int tick = 0; tick < 10; ++tick) block.Step(1.0, 0.0);
        EXPECT_EQ(CountOccurrences(CMessageWindowHistory::Instance().Text(), message), run);
    }
}

// Three steps of DBL_MAX add up to more than a double can hold, and still nothing may be computed.
// Comparing the accumulator with the period is therefore not enough to keep a block of rate 0
// idle.
TEST(CodeBlock, RateZeroHasTheLargestPeriod)
{
    FakeClockSource source;
    CSimClock clock(&source);
    RecordingBlock block("Never", 0, &clock);
    block.Reset();
    EXPECT_EQ(block.GetPeriod(), DBL_MAX);
    for (int tick = 0; tick < 3; ++tick) block.Step(DBL_MAX, 0.0);
    EXPECT_EQ(block.computes.load(), 0);
}

TEST(CodeBlock, FailedComputeFailsTheStepAndReentryIsSkipped)
{
    FakeClockSource source;
    CSimClock clock(&source);
    RecordingBlock block("Block", 10, &clock);
    block.Reset();
    int innerResult = -1;
    // The hook calls Step on the block that is already computing. innerResult starts at -1, so a
    // hook that never ran could not pass for a skipped step.
    block.onCompute = [&](RecordingBlock& self) { innerResult = self.Step(1.0, 0.0); };
    block.computeResult = 0;
    EXPECT_EQ(block.Step(0.1, 0.0), 0);
    // The nested step reports success without computing. Only the outer step returns 0, because
    // its own compute failed.
    EXPECT_EQ(innerResult, 1);
    EXPECT_EQ(block.computes.load(), 1);
    // The failed compute has still used up its period of 0.1, and the nested step has not left its
    // 1.0 in the accumulator.
    EXPECT_NEAR(block.GetAccumulator(), 0.0, 1e-12);
}

// Calls run in the order listed, each with a flag and a mode. A block that supports 7 accepts both
// single modes and 7 itself; otherwise a single mode must be in its list, and an unlisted one
// changes nothing.
TEST(CodeBlock, EnableInMode)
{
    struct Case {
        std::vector<int> supported;
        std::vector<std::pair<int, int>> calls;  // flag, mode
        std::vector<int> flags;                  // modes 0..6
    };
    // The first case cannot tell clearing from ignoring, since all flags start at 0; the fourth
    // can, because modes 2 and 4 are already on when 7 arrives. In the sixth case 7 turns
    // everything on and flag 0 then turns off mode 3 alone. Modes -1 and 8 are out of range and
    // have no effect.
    const Case cases[] = {
        {{2, 4}, {{1, 7}}, {0, 0, 0, 0, 0, 0, 0}},
        {{2, 4}, {{1, 4}}, {0, 0, 0, 0, 1, 0, 0}},
        {{2, 4}, {{1, 3}}, {0, 0, 0, 0, 0, 0, 0}},
        {{2, 4}, {{1, 2}, {1, 4}, {1, 7}}, {0, 0, 0, 0, 0, 0, 0}},  // 7 unsupported clears all
        {{7}, {{1, 7}}, {1, 1, 1, 1, 1, 1, 1}},
        {{7}, {{1, 7}, {0, 3}}, {1, 1, 1, 0, 1, 1, 1}},
        {{7}, {{1, -1}, {1, 8}}, {0, 0, 0, 0, 0, 0, 0}},
        {{7}, {{1, 0}, {1, 6}}, {1, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        FakeClockSource source;
        CSimClock clock(&source);
        CCodeBlock block(nullptr, &clock);
        block.m_supportedModes = c.supported;
        for (auto [flag, mode] : c.calls) block.EnableInMode(flag, mode);
        for (int mode = 0; mode < 7; ++mode) EXPECT_EQ(block.IsEnabledInMode(mode), c.flags[mode]) << mode;
        // 7 is only valid as a request. Asking whether it is enabled gives 0 even when all seven
        // modes are on, and so does a negative mode.
        EXPECT_EQ(block.IsEnabledInMode(7), 0);
        EXPECT_EQ(block.IsEnabledInMode(-1), 0);
    }
}

// Runs of spaces and tabs separate the names, and blanks at either end give no empty name, so "
// alpha\tbeta   gamma " holds exactly three.
TEST(CodeBlock, ParseSignalNamesBuildsTheTableFromTheLists)
{
    FakeClockSource source;
    CSimClock clock(&source);
    CCodeBlock block(nullptr, &clock);
    block.m_strInputNames = "  alpha\tbeta   gamma ";
    block.m_strOutputNames = "x y";
    block.m_strParameterNames = "CL\tCD";
    // The output records must carry this index as their owner, which is checked below with the
    // value 4.
    block.SetIndex(4);
    block.ParseSignalNames();
    ASSERT_EQ(block.GetInputCount(), 3);
    EXPECT_EQ(block.GetInputName(0), "alpha");
    EXPECT_EQ(block.GetInputName(2), "gamma");
    EXPECT_EQ(block.GetInputRecord(2)->m_nIndex, 2);
    ASSERT_EQ(block.GetOutputCount(), 2);
    // The record points into the block's own output array instead of holding a copy, so whoever
    // reads through it sees the current value.
    EXPECT_EQ(block.GetOutputRecord(1)->m_pValue, block.GetOutputValuePointer(1));
    EXPECT_EQ(block.GetOutputRecord(1)->m_nOwnerIndex, 4);
    EXPECT_EQ(block.GetParameterCount(), 2);
    EXPECT_EQ(block.GetParameterNames(), (std::vector<std::string>{"CL", "CD"}));
    EXPECT_EQ(block.GetParameters().GetTableName(1), "CD");

    // Parsing again replaces everything.
    block.m_strInputNames = "";
    block.m_strParameterNames = "";
    // An empty list gives no signals at all, not one signal with an empty name.
    block.ParseSignalNames();
    EXPECT_EQ(block.GetInputCount(), 0);
    EXPECT_EQ(block.GetParameterCount(), 0);
}

// SplitList replaces what the vector held, here "stale", and returns the number of parts. Blanks
// around a part are trimmed even when the separator is another character, and empty text empties
// the vector.
TEST(CodeBlock, SplitListTrimsBlanks)
{
    std::vector<std::string> out{"stale"};
    EXPECT_EQ(CCodeBlock::SplitList(out, " a : b:c ", ":"), 3);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(CCodeBlock::SplitList(out, "", " "), 0);
    EXPECT_TRUE(out.empty());
}

namespace {

// The same function serves as init and as step function, so the test can see from the output which
// inputs either call was given. It returns 0, and Reset must still succeed.
int DoubleInputs(double* inputs, double* outputs, double*)
{
    outputs[0] = 2.0 * inputs[0];
    return 0;  // ignored
}

// The exit function is a plain function pointer and cannot capture anything, so its calls are
// recorded in globals. The counter has to be set to 0 before a test uses it.
int g_exitCalls = 0;
void* g_exitArgument = nullptr;
void CountExit(void* word)
{
    ++g_exitCalls;
    g_exitArgument = word;
}

}  // namespace

TEST(CodeBlock, FunctionDrivenBlockComputesOnGatheredInputs)
{
    FakeClockSource source;
    CSimClock clock(&source);
    RecordingBlock upstream("Upstream", 10, &clock, nullptr, "", "value");
    CCodeBlock block(nullptr, &clock);
    block.m_strInputNames = "value";
    block.m_strOutputNames = "twice";
    block.ParseSignalNames();
    block.m_pfnInit = DoubleInputs;
    block.m_pfnStep = DoubleInputs;
    // Rate 10 gives a period of 0.1, so the single Step(0.1, ...) below computes once.
    block.SetRate(10);
    block.ConnectInput(&upstream, 0, 0);
    // The connection is kept under the source block's label and the name of its output, the same
    // two parts that the init file stores.
    EXPECT_EQ(block.GetInputSource(0), "Upstream");
    EXPECT_EQ(block.GetInputSourceOutput(0), "value");

    *upstream.GetOutputValuePointer(0) = 1.5;
    // Reset has to gather the inputs before it calls the init function; otherwise the function
    // would double 0 and not 1.5.
    ASSERT_EQ(block.Reset(), 1);
    EXPECT_EQ(block.GetOutputs()[0], 3.0);  // Initialize saw the gathered input
    *upstream.GetOutputValuePointer(0) = 4.0;
    // The step gathers again, so the upstream value changed after Reset is used: 4.0 gives 8.0.
    block.Step(0.1, 0.1);
    EXPECT_EQ(block.GetOutputs()[0], 8.0);
}

// Initialize may enlarge the signal arrays, which moves them in memory. Pointers handed out
// earlier would then refer to released storage, so Reset has to publish the arrays once more after
// Initialize.
TEST(CodeBlock, ResetPublishesTheArraysAgainAfterInitializeGrowsThem)
{
    FakeClockSource source;
    CSimClock clock(&source);
    RecordingBlock block("Block", 10, &clock, nullptr, "a", "x");
    double* inputs = nullptr;
    double* outputs = nullptr;
    int inputCount = -1, outputCount = -1;
    // The block remembers the addresses of these four variables and writes to them again in Reset,
    // so they must stay alive as long as the block can be reset.
    block.PublishArraysTo(&inputs, &inputCount, &outputs, &outputCount);
    // As a table file that adds inputs does: the input array moves.
    block.onInitialize = [](RecordingBlock& self) {
        CSignalTable& signals = self.GetSignals();
        signals.SetInputCount(500);
        signals.SetInputName(499, "added");
    };
    ASSERT_EQ(block.Reset(), 1);
    EXPECT_EQ(inputCount, 500);
    EXPECT_EQ(inputs, block.GetSignals().GetInputs());
    EXPECT_EQ(block.GetInputs(), block.GetSignals().GetInputs());
    EXPECT_EQ(outputCount, 1);
    EXPECT_EQ(outputs, block.GetSignals().GetOutputs());
    inputs[499] = 1.0;  // the published array is the live one (the sanitizer build checks it)

    // A failing Initialize makes the whole Reset fail.
    block.initializeResult = 0;
    EXPECT_EQ(block.Reset(), 0);
}

namespace {

// A user object whose methods all report failure. Only Terminate matters to the test, and its
// result can be switched so that one object serves for both outcomes.
class FailingUser : public CUserBlockInterface {
public:
    int Configure(void*, std::ostream&) override { return 0; }
    int ReadConfiguration(const std::string&, const std::string&, int) override { return 0; }
    int WriteConfiguration(const std::string&, const std::string&) override { return 0; }
    int Draw(double, double*&, int, double*&, int, std::ostream&) override { return 0; }
    int DrawOverlay(double, double*&, int, double*&, int, std::ostream&) override { return 0; }
    int Initialize(double, double*&, int, double*&, int, std::ostream&) override { return 0; }
    int Step(double, double*&, int, double*&, int, std::ostream&) override { return 0; }
    // The text is written whatever the result is. This lets the test prove that the box depends on
    // the returned 0 and not on there being text in the stream.
    int Terminate(std::ostream& errors) override
    {
        errors << "could not close the channel";
        return result;
    }
    int result = 0;
};

}  // namespace

TEST(CodeBlock, TerminateCallsTheExitFunctionAndReportsAFailedUserObject)
{
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    FakeClockSource source;
    CSimClock clock(&source);
    CCodeBlock block(nullptr, &clock);
    g_exitCalls = 0;
    block.m_pfnExit = CountExit;
    // A block without a user object still calls the exit function and succeeds. The test asks only
    // that the word passed along is not null.
    EXPECT_EQ(block.Terminate(), 1);
    EXPECT_EQ(g_exitCalls, 1);
    EXPECT_NE(g_exitArgument, nullptr);

    FailingUser user;
    block.SetUserStruct(&user);
    // A user object that returns 0 makes Terminate return 0, and its error text becomes the text
    // of one box.
    EXPECT_EQ(block.Terminate(), 0);
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].text, "could not close the channel");
    EXPECT_EQ(port.boxes[0].style, kMbOk | kMbIconInformation);
    user.result = 1;
    EXPECT_EQ(block.Terminate(), 1);
    // The count is still 1: with result 1 the text was written again but no second box came up.
    EXPECT_EQ(port.boxes.size(), 1u);
}

// The first block gets its key and stores it. The second asks for a different key while the first
// is held, so it is refused, its own key stays 0 and one box names both blocks with their keys.
TEST(CodeBlock, RequestTimeControlStoresTheGrantedKey)
{
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    FakeClockSource source;
    CSimClock clock(&source);
    RecordingBlock video("Save Video Block", 10, &clock);
    RecordingBlock other("Other", 10, &clock);
    EXPECT_EQ(video.RequestTimeControl(1), 1);
    EXPECT_EQ(video.m_nTimeControlKey, 1);
    EXPECT_EQ(other.RequestTimeControl(8), 0);
    EXPECT_EQ(other.m_nTimeControlKey, 0);
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].text,
              "Two blocks have requested conflicting time control keys.The block named Other requested key type 8 "
              "and the block named Save Video Block requested key 1.");
}

namespace {

// Gives each test the same initialization file path, with no file there at the start. The profile
// layer keeps files in a cache, so each helper that changes the file directly also clears that
// cache; without this a block could read the old text.
class SectionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time from sharing one file.
        path = std::string(TOVREK_BINARY_DIR) + "/codeblock_section_" + std::to_string(::getpid()) + ".ini";
        std::remove(path.c_str());
        platform::ProfileClearCache();
        CMessageWindowHistory::Instance().Clear();
    }
    void TearDown() override { std::remove(path.c_str()); }
    void Write(const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the cache is cleared.
        std::ofstream(path) << text;
        platform::ProfileClearCache();
    }
    // Moves the file's modification time by seconds.
    void Touch(long seconds)
    {
        struct stat st;
        // A failed ASSERT leaves only Touch, not the test that called it.
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Shifting the stored time makes the file look changed without waiting for the clock. The
        // fraction of a second is set to 0.
        timeval times[2] = {{st.st_atime + seconds, 0}, {st.st_mtime + seconds, 0}};
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
        platform::ProfileClearCache();
    }

    // Members are built in this order: installed needs port, and clock takes the address of
    // source, so neither pair may be swapped.
    FakeUiPort port;
    FakeUiPort::Installed installed{port};
    FakeClockSource source;
    CSimClock clock{&source};
    std::string path;
};

// Replaces the calls that deal with files by versions that leave a trace: the names loaded, the
// number of configuration reads and one key in the saved section.
class DataFileBlock : public RecordingBlock {
public:
    using RecordingBlock::RecordingBlock;
    int LoadDataFile(const std::string& name) override
    {
        loaded.push_back(name);
        // The value is neither 0 nor 1, so the later check that IsReady gives exactly 1 does not
        // simply repeat it.
        return 42;
    }
    int ReadConfiguration(const std::string&, const std::string&, int) override
    {
        ++reads;
        return 1;
    }
    void WriteConfiguration(const std::string& section, const std::string& file) override
    {
        platform::ProfileWriteString(section, "Own Key", "own value", file);
    }
    std::vector<std::string> loaded;
    int reads = 0;
};

}  // namespace

using CodeBlockSection = SectionFixture;

// The part of the key after "Input:" names the input, and the value is cut at its first colon into
// block and output. "A:B:C" thus means output "B:C" of block A. A value without a colon and an
// input the block does not have are both improper keys.
TEST_F(CodeBlockSection, InputKeysConnectByNameAndBadOnesAreLogged)
{
    Write("[Block 1]\n"
          "Block Label=Basic FCS\n"
          "Input:alpha=Environment:alpha_deg\n"
          "Input:beta=A:B:C\n"
          "Input:gamma=Environment\n"
          "Input:nosuch=Environment:x\n"
          "Data File=fcs.tab\n"
          "Other=1\n");
    DataFileBlock block("Basic FCS", 10, &clock, nullptr, "alpha beta gamma", "");
    block.LoadSection("Block 1", path, 0);

    EXPECT_EQ(block.GetInputSource(0), "Environment");
    EXPECT_EQ(block.GetInputSourceOutput(0), "alpha_deg");
    // Loading stores only the names. The source index stays -1 and the input counts as unbound
    // until the named block has been looked up.
    EXPECT_EQ(block.GetInputSourceIndex(0), -1);
    EXPECT_EQ(block.GetSignals().FirstUnboundInput(), 0);
    EXPECT_EQ(block.GetInputSource(1), "A");
    EXPECT_EQ(block.GetInputSourceOutput(1), "B:C");
    // The key for gamma was refused, so the input keeps its unconnected state.
    EXPECT_EQ(block.GetInputSource(2), "Not Connected");
    EXPECT_EQ(block.GetLabel(), "Basic FCS");
    EXPECT_EQ(block.GetDataFile(), "fcs.tab");
    EXPECT_EQ(block.loaded, std::vector<std::string>{"fcs.tab"});
    EXPECT_EQ(block.IsReady(), 1);
    EXPECT_EQ(block.m_strSection, "Block 1");
    EXPECT_EQ(block.m_strInitFile, path);

    const std::string history = CMessageWindowHistory::Instance().Text();
    EXPECT_EQ(CountOccurrences(history, "Improper input key encountered while reading data for Basic FCS block, "
                                        "key value: Input:gamma"),
              1);
    EXPECT_EQ(CountOccurrences(history, "key value: Input:nosuch"), 1);
    // Two bad keys, one summary box.
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].text, "Error encountered while loading the initialization file:\n   " + path +
                                      "\n See the Tovrek Messages dialog window for details.");
}

// Not_Used is a marker and not a file name: it replaces the earlier "old.tab", but LoadDataFile is
// not called and no box appears.
TEST_F(CodeBlockSection, NotUsedDataFileIsNotLoaded)
{
    Write("[Block 1]\nBlock Label=X\nData File=Not_Used\n");
    DataFileBlock block("X", 10, &clock);
    block.SetDataFile("old.tab");
    block.LoadSection("Block 1", path, 0);
    EXPECT_EQ(block.GetDataFile(), "Not_Used");
    EXPECT_TRUE(block.loaded.empty());
    EXPECT_TRUE(port.boxes.empty());
}

TEST_F(CodeBlockSection, SaveSectionWritesLabelDataFileAndConnectedInputs)
{
    Write("[Block 2]\nStale=1\n[Other]\nKeep=1\n");
    // This block hides the fixture's clock source of the same name inside the test; the clock
    // keeps using the fixture's.
    DataFileBlock source("Environment", 10, &clock, nullptr, "", "alpha_deg");
    DataFileBlock block("Basic FCS", 10, &clock, nullptr, "alpha beta", "");
    block.ConnectInput(&source, 0, 0);
    block.SaveSection("Block 2", path);
    // The third argument is what comes back when the key is absent. Getting "gone" shows that
    // saving cleared the old section first, while the section Other below is untouched.
    EXPECT_EQ(platform::ProfileGetString("Block 2", "Stale", "gone", path), "gone");
    EXPECT_EQ(platform::ProfileGetString("Block 2", "Block Label", "", path), "Basic FCS");
    // Neither an unset data file nor an unconnected input writes a key, so both lookups return
    // their default.
    EXPECT_EQ(platform::ProfileGetString("Block 2", "Data File", "none", path), "none");
    EXPECT_EQ(platform::ProfileGetString("Block 2", "Input:alpha", "", path), "Environment:alpha_deg");
    EXPECT_EQ(platform::ProfileGetString("Block 2", "Input:beta", "none", path), "none");
    EXPECT_EQ(platform::ProfileGetString("Block 2", "Own Key", "", path), "own value");
    EXPECT_EQ(platform::ProfileGetString("Other", "Keep", "", path), "1");

    block.SetDataFile("fcs.tab");
    block.SaveSection("Block 2", path);
    EXPECT_EQ(platform::ProfileGetString("Block 2", "Data File", "", path), "fcs.tab");

    // What was written reads back the same.
    DataFileBlock reread("Basic FCS", 10, &clock, nullptr, "alpha beta", "");
    reread.LoadSection("Block 2", path, 0);
    EXPECT_EQ(reread.GetInputSource(0), "Environment");
    EXPECT_EQ(reread.GetInputSourceOutput(0), "alpha_deg");
    EXPECT_EQ(reread.GetInputSource(1), "Not Connected");
}

// A block of type 3 writes no label, data file or input keys, though its data file is set here.
// WriteConfiguration is still called, so its key is the only one in the section.
TEST_F(CodeBlockSection, ChartsBlockSectionHoldsOnlyItsOwnKeys)
{
    DataFileBlock charts("Display Charts", 10, &clock, nullptr, "a", "");
    charts.SetType(3);
    charts.SetDataFile("charts.dat");
    charts.SaveSection("Block 7", path);
    EXPECT_EQ(platform::ProfileKeyNames("Block 7", path), std::vector<std::string>{"Own Key"});
}

// Directly after a save the file counts as unchanged. A new modification time causes one read,
// after which that time is the known one. A last argument of 1 reads regardless of the time.
TEST_F(CodeBlockSection, ReloadIfChangedFollowsTheFileTime)
{
    DataFileBlock block("Basic FCS", 10, &clock);
    block.SaveSection("Block 1", path);
    block.ReloadIfChanged(path, 0);
    EXPECT_EQ(block.reads, 0);
    Touch(1);
    block.ReloadIfChanged(path, 0);
    EXPECT_EQ(block.reads, 1);
    block.ReloadIfChanged(path, 0);
    EXPECT_EQ(block.reads, 1);
    block.ReloadIfChanged(path, 1);
    EXPECT_EQ(block.reads, 2);
}
