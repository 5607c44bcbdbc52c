/*
 * Checks CLookupTable, which interpolates over up to three axes, and CLookupTableSet, which reads
 * such tables from a text file. Load matches tables to parameter names and axis variables to the
 * caller's input names; Evaluate then takes the inputs in that order and fills one value per
 * parameter. Tables that cannot be used are refused with a logged reason, and a parameter left
 * without a table is reported through the UI port. File tests work in a directory of their own and
 * read reports from the shared message history, which is cleared before each of them.
 */
#include "engine/LookupTable.h"

#include "engine/MessageReporter.h"
#include "engine/UiPort.h"
#include "manager/ProgramHooks.h"
#include "support/FakeUiPort.h"
#include "support/FreshWorld.h"
#include "world/GlobalState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LookupTableFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name together keep tests from sharing files, even when
        // several processes run at once.
        m_dir = fs::path(TOVREK_BINARY_DIR) / "test-output" /
                ("lookup-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        CMessageWindowHistory::Instance().Clear();
    }
    void TearDown() override
    {
        // Several tests install a port that lives on their own stack. If a failed ASSERT leaves
        // such a test early, this call removes the pointer before the next test could use it.
        SetUiPort(nullptr);
        ResetProgramHooks();
        fs::remove_all(m_dir);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        fs::path path = m_dir / name;
        // The name may contain a subdirectory, as "tables/lift.tab" does, so the parent is created
        // first.
        fs::create_directories(path.parent_path());
        // Binary mode keeps bytes and line ends exactly as the test gives them.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static std::string Log() { return CMessageWindowHistory::Instance().Text(); }

    fs::path m_dir;
};

}  // namespace

TEST(LookupTable, OneAxisInterpolatesAndExtendsEndSegments)
{
    CLookupTableSet set;
    const int t = set.AddTable(3, 0, 0, "Lift", "alpha", "None", "None");
    CLookupTable& table = *set.GetTable(t);
    const double b[] = {0, 10, 20}, v[] = {0, 100, 400};
    for (int i = 0; i < 3; ++i) {
        // The first argument selects what is set: 0 to 2 are the breakpoints of an axis, 3 is the
        // table values.
        table.SetElement(0, i, b[i]);
        table.SetElement(3, i, v[i]);
    }
    // A fresh table below its first breakpoint first: the cached segment must not start before it.
    const std::vector<std::pair<double, double>> cases = {
        {-5, -50}, {5, 50}, {15, 250}, {25, 550}, {0, 0}, {10, 100}, {20, 400}, {-5, -50}, {12, 160}};
    // Outside the breakpoints the nearest end segment is continued: 25 gives 400 + 5 * 30 = 550,
    // and -5 gives -50. The order jumps back and forth so that the remembered segment has to move
    // both ways.
    for (auto [x, expected] : cases) EXPECT_DOUBLE_EQ(set.EvaluateTable(t, x, 0, 0), expected) << "x = " << x;
    // There is no table 5. Reads through a bad index give 0 or a fixed name instead of failing.
    EXPECT_EQ(set.EvaluateTable(5, 1, 0, 0), 0.0);
    EXPECT_EQ(set.GetTableName(5), "Table Error");
    EXPECT_EQ(set.GetTableBreakpointCount(5, 0), 0);
}

TEST(LookupTable, AccessorsIgnoreOutOfRangeAxesAndKinds)
{
    CLookupTable table;
    EXPECT_EQ(table.GetDimensionCount(), 0);
    // An axis without breakpoints counts as a factor of 1, so a table with no axes still holds one
    // value, its constant.
    EXPECT_EQ(table.GetValueCount(), 1);
    table.SetBreakpointCount(3, 5);
    table.SetBreakpointCount(-1, 5);
    EXPECT_EQ(table.GetDimensionCount(), 0);
    table.SetBreakpointCount(1, 4);
    table.SetBreakpointCount(2, 2);
    // Axes 1 and 2 count although axis 0 is empty, and the values number 4 * 2 = 8.
    EXPECT_EQ(table.GetDimensionCount(), 2);
    EXPECT_EQ(table.GetValueCount(), 8);
    EXPECT_EQ(table.GetBreakpointCount(7), 0);
    table.SetInputName(3, "x");
    EXPECT_EQ(table.GetInputName(3), "");
    EXPECT_EQ(table.GetInputName(0), "None");
    table.SetElement(4, 0, 1.0);
    table.SetElement(3, 8, 1.0);  // one past the end
    table.SetElement(0, 0, 1.0);  // axis 1 has no breakpoints
    // None of the three calls above may have changed a value: kind 4 does not exist, index 8 is
    // past the end and axis 0 is empty.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(table.GetElement(3, i), 0.0);
    for (int i = 0; i < 8; ++i) table.SetElement(3, i, i);
    // Each value is multiplied by the first argument and the second is added, so 7 becomes 7 * 2 +
    // 1 = 15. The result is the number of values.
    EXPECT_EQ(table.ScaleValues(2.0, 1.0), 8);
    EXPECT_EQ(table.GetElement(3, 7), 15.0);
}

TEST(LookupTable, EqualBreakpointsSetInCodeNeverDivideByZero)
{
    CLookupTable table;
    table.SetBreakpointCount(0, 3);
    for (int i = 0; i < 3; ++i) {
        table.SetElement(0, i, 1.0);
        table.SetElement(3, i, 10.0 * (i + 1));
    }
    // Three equal breakpoints are reported as unordered on axis 0, yet Evaluate must cope with
    // them. Their segments have width 0, and a plain division by that width would give infinity or
    // NaN.
    EXPECT_EQ(table.FindUnorderedAxis(), 0);
    for (double x : {0.0, 1.0, 2.0}) EXPECT_TRUE(std::isfinite(table.Evaluate(x, 0, 0))) << x;
}

// When the first axis has no breakpoints, the later ones move down with their names, so that a
// filled axis comes first. With 0, 4, 2 the result is 4, 2, 0. A gap behind a filled first axis,
// as in 2, 0, 3, stays, and so does a table with no axes.
TEST(LookupTable, AxesMoveDownWhenTheFirstIsUnused)
{
    struct Case {
        int n1, n2, n3;
        int expected[3];
        const char* names[3];
    };
    const Case cases[] = {
        {0, 4, 0, {4, 0, 0}, {"b", "c", "None"}},
        {0, 4, 2, {4, 2, 0}, {"b", "c", "None"}},
        {0, 0, 3, {3, 0, 0}, {"c", "b", "None"}},
        {2, 0, 3, {2, 0, 3}, {"a", "b", "c"}},
        {0, 0, 0, {0, 0, 0}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        CLookupTableSet set;
        const int t = set.AddTable(c.n1, c.n2, c.n3, "T", "a", "b", "c");
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(set.GetTableBreakpointCount(t, a), c.expected[a]) << c.n1 << c.n2 << c.n3 << " axis " << a;
            EXPECT_EQ(set.GetTableInputName(t, a), c.names[a]) << c.n1 << c.n2 << c.n3 << " axis " << a;
        }
    }
}

TEST_F(LookupTableFiles, ValuesInOneTwoAndThreeDimensions)
{
    // Lift: one axis. Drag: two axes, scaled. Moment: three axes (x in {0,1,3}, y in {0,1},
    // z in {0,2}) holding x + 10y + 50z + 500xyz, which trilinear interpolation reproduces
    // exactly inside the cells and along the extended end segments of one axis.
    std::string moment = ":Moment 3 2 2 x y z 1.0 0.0\n";
    const double xs[] = {0, 1, 3}, ys[] = {0, 1}, zs[] = {0, 2};
    auto f = [](double x, double y, double z) { return x + 10 * y + 50 * z + 500 * x * y * z; };
    // The file layout is one block per z value: z itself, the row of x breakpoints, then for each
    // y that value followed by its row of table values.
    for (double z : zs) {
        moment += std::to_string(z) + "\n0 1 3\n";
        for (double y : ys) {
            moment += std::to_string(y);
            for (double x : xs) moment += " " + std::to_string(f(x, y, z));
            moment += "\n";
        }
    }
    const std::string file = Write("aero.tab",
                                   "# aerodynamic tables\n"
                                   ":Lift 3 0 0 alpha None None 1.0 0.0\n"
                                   "0 10 20\n0 100 400\n"
                                   "\n"
                                   ":Drag 2 2 0 alpha mach None 2.0 1.0\n"
                                   "0 2\n"
                                   "0 0 4\n"
                                   "10 10 30\n" +
                                       moment);
    CLookupTableSet set;
    std::vector<std::string> inputs = {"alpha", "mach", "x", "y", "z"};
    ASSERT_EQ(set.Load(file, 3, {"Lift", "Drag", "Moment"}, inputs), 1);
    // All axis variables were already in the list, so Load added none.
    EXPECT_EQ(inputs.size(), 5u);
    EXPECT_EQ(set.GetTableCount(), 3);

    struct Case {
        double in[5];
        double lift, drag, moment;
    };
    // The first drag is found so: at alpha 1 the rows give 2 and 20, halfway between them at mach
    // 5 is 11, and scale 2 with offset 1 makes 23. The first moment is 0.5 + 2.5 + 50 + 62.5 =
    // 115.5. The last case continues z beyond its final breakpoint 2.
    const Case cases[] = {
        {{1, 5, 0.5, 0.25, 1}, 10, 23, 115.5},
        {{15, 10, 2, 0.5, 1}, 250, 321, 557},
        {{25, 0, 4, 0.5, 1}, 550, 101, 1059},
        {{-5, 10, 3, 1, 2}, -50, -79, 3113},
        {{2, 5, 3, 1, 3}, 20, 35, 4663},
    };
    for (const Case& c : cases) {
        // Evaluate returns the number of parameters it has filled.
        EXPECT_EQ(set.Evaluate(c.in, 5), 3);
        const double* values = set.GetValues();
        EXPECT_NEAR(values[0], c.lift, 1e-9) << c.in[0];
        EXPECT_NEAR(values[1], c.drag, 1e-9) << c.in[0] << "," << c.in[1];
        EXPECT_NEAR(values[2], c.moment, 1e-9) << c.in[2] << "," << c.in[3] << "," << c.in[4];
    }
}

// With one breakpoint there is no segment to interpolate in, so the input on that axis has no
// influence. Gain then depends on b alone: halfway between 10 and 30 is 20.
TEST_F(LookupTableFiles, SingleBreakpointAxisIsConstantAlongIt)
{
    const std::string file = Write("one.tab",
                                   ":Gain 1 2 0 a b None 1.0 0.0\n"
                                   "5\n"
                                   "0 10\n"
                                   "10 30\n"
                                   ":Bias 1 0 0 a None None 1.0 0.0\n7 42\n");
    CLookupTableSet set;
    std::vector<std::string> inputs = {"a", "b"};
    ASSERT_EQ(set.Load(file, 2, {"Gain", "Bias"}, inputs), 1);
    for (double a : {-100.0, 5.0, 1e6}) {
        const double in[] = {a, 5.0};
        set.Evaluate(in, 2);
        EXPECT_DOUBLE_EQ(set.GetValues()[0], 20.0) << a;
        EXPECT_DOUBLE_EQ(set.GetValues()[1], 42.0) << a;
    }
}

// Thrust has no axes and no numbers, so its value is just the offset. Short lacks the nine items
// of a header and is passed over together with its numbers. Flap has only a second axis, which
// becomes its first.
TEST_F(LookupTableFiles, ConstantTablesCompactionAndReplacement)
{
    const std::string file = Write("misc.tab",
                                   ":Thrust 0 0 0 None None None 1.0 1500.0\n"
                                   "   \t# comment with leading blanks\n"
                                   "\n"
                                   ":Flap 0 4 0 None delta None 1.0 0.0\n"
                                   "0 1 2 3\n0 1 4 9\n"
                                   ":Short 0 0 too few items\n"
                                   "1 2 3\n"
                                   ":Gear 2 0 0 g None None 1.0 0.0\n0 1\n0 1\n"
                                   ":Gear 2 0 0 g None None 1.0 0.0\n0 1\n5 7\n");
    CLookupTableSet set;
    std::vector<std::string> inputs = {"delta", "g"};
    ASSERT_EQ(set.Load(file, 3, {"Thrust", "Flap", "Gear"}, inputs), 1);
    EXPECT_EQ(set.GetTableCount(), 4);
    // Both Gear tables are stored, which makes four in all, and the parameter uses the later one.
    EXPECT_EQ(set.GetTableOfParameter(2), 3);
    EXPECT_EQ(set.GetTableInputName(1, 0), "delta");
    const double in[] = {2.5, 0.5};
    set.Evaluate(in, 2);
    EXPECT_DOUBLE_EQ(set.GetValues()[0], 1500.0);
    // Between 4 at 2 and 9 at 3, halfway is 6.5. The next check gives 6.0 from the second Gear
    // table; the first would have given 0.5.
    EXPECT_DOUBLE_EQ(set.GetValues()[1], 6.5);
    EXPECT_DOUBLE_EQ(set.GetValues()[2], 6.0);
}

TEST_F(LookupTableFiles, AxisVariableThatIsNoInputAddsOne)
{
    const std::string file = Write("add.tab",
                                   ":Cl 2 2 0 alpha flap None 1.0 0.0\n0 1\n0 0 1\n1 1 2\n"
                                   ":Cm 2 0 0 flap None None 1.0 0.0\n0 1\n0 -1\n");
    CLookupTableSet set;
    std::vector<std::string> inputs = {"alpha"};
    // Load appends unknown axis variables to the caller's list. The caller must then supply a
    // longer input array, in the order of that list, for the new axis to have any effect.
    ASSERT_EQ(set.Load(file, 2, {"Cl", "Cm"}, inputs), 1);
    ASSERT_EQ(inputs, (std::vector<std::string>{"alpha", "flap"}));
    // Both tables name flap, but it was added only once and they share index 1.
    EXPECT_EQ(set.GetTableInputIndex(0, 1), 1);
    EXPECT_EQ(set.GetTableInputIndex(1, 0), 1);
    const double in[] = {0.5, 1.0};
    set.Evaluate(in, 2);
    EXPECT_DOUBLE_EQ(set.GetValues()[0], 1.5);
    EXPECT_DOUBLE_EQ(set.GetValues()[1], -1.0);
    // A caller whose array has not grown yet: the new axis reads 0, never past the array.
    set.Evaluate(in, 1);
    EXPECT_DOUBLE_EQ(set.GetValues()[0], 0.5);
    EXPECT_DOUBLE_EQ(set.GetValues()[1], 0.0);
}

TEST_F(LookupTableFiles, DataFileNamesResolveAgainstTheDefaultDirectory)
{
    Write("tables/lift.tab", ":Lift 0 0 0 None None None 1.0 3.0\n");
    Write(".hidden.tab", ":Lift 0 0 0 None None None 1.0 4.0\n");
    // The program's default directory, as its settings file sets it.
    testsupport::FreshWorld();
    std::snprintf(G.default_dir, sizeof G.default_dir, "%s", m_dir.c_str());
    struct Case {
        std::string name;
        double value;
    };
    const std::vector<Case> cases = {{"~\\tables\\lift.tab", 3.0},
                                     {"~/tables/LIFT.TAB", 3.0},
                                     {".hidden.tab", 4.0},
                                     {(m_dir / "tables/lift.tab").string(), 3.0}};
    for (const Case& c : cases) {
        CLookupTableSet set;
        std::vector<std::string> inputs;
        ASSERT_EQ(set.Load(c.name, 1, {"Lift"}, inputs), 1) << c.name;
        set.Evaluate(nullptr, 0);
        EXPECT_DOUBLE_EQ(set.GetValues()[0], c.value) << c.name;
    }
    CLookupTableSet set;
    std::vector<std::string> inputs;
    // Neither the Not_Used marker nor a file that does not exist is reported; Load just returns 0
    // and the log stays empty.
    EXPECT_EQ(set.Load("Not_Used", 1, {"Lift"}, inputs), 0);
    EXPECT_EQ(set.Load("~\\tables\\missing.tab", 1, {"Lift"}, inputs), 0);
    // The parameter count is set even when loading fails, so the values can still be read.
    EXPECT_EQ(set.GetParameterCount(), 1);
    EXPECT_EQ(Log(), "");
}

TEST_F(LookupTableFiles, MissingParameterTableAsksOkOrCancel)
{
    const std::string file = Write("part.tab", ":Lift 0 0 0 None None None 1.0 3.0\n");
    for (int answer : {kIdOk, kIdCancel}) {
        FakeUiPort port;
        port.defaultAnswer = answer;
        SetUiPort(&port);
        CLookupTableSet set;
        std::vector<std::string> inputs;
        const int loaded = set.Load(file, 3, {"Drag", "Lift", "Side"}, inputs);
        // The answers work against intuition: Cancel accepts the file with the tables it has and
        // Load returns 1, while OK makes it return 0.
        EXPECT_EQ(loaded, answer == kIdCancel ? 1 : 0);
        ASSERT_EQ(port.boxes.size(), 1u);  // Cancel stops the check at the first missing table
        EXPECT_EQ(port.boxes[0].text, "Error encountered while loading the look-up table " + file +
                                     "\n A Table for the parameter Drag was not found.");
        EXPECT_EQ(port.boxes[0].style, CMessageReporter::StyleForKind(6));
        set.Evaluate(nullptr, 0);
        ASSERT_EQ(set.GetParameterCount(), 3);
        // A parameter without a table evaluates to 0, and this holds after either answer.
        EXPECT_EQ(set.GetValues()[0], 0.0);
        if (loaded) {
            EXPECT_EQ(set.GetValues()[1], 3.0);
        }
        SetUiPort(nullptr);
    }
}

// Three breakpoints and three values are wanted, but the file ends after five numbers. The last
// one, 100, is used again as the value at 20, and the log says how many were filled in.
TEST_F(LookupTableFiles, MissingTrailingNumbersRepeatTheLastAndAreLogged)
{
    const std::string file = Write("short.tab", ":Lift 3 0 0 alpha None None 1.0 0.0\n0 10 20\n0 100");
    CLookupTableSet set;
    std::vector<std::string> inputs = {"alpha"};
    ASSERT_EQ(set.Load(file, 1, {"Lift"}, inputs), 1);
    const double in[] = {20.0};
    set.Evaluate(in, 1);
    EXPECT_DOUBLE_EQ(set.GetValues()[0], 100.0);
    EXPECT_NE(Log().find("Look-up table Lift in " + file + ": 1 number(s) missing"), std::string::npos) << Log();
}

// Table A still needs a fourth number when the next header begins. Reading has to stop at that
// line, and the 5 is repeated, so A is 5 everywhere and B keeps its own header.
TEST_F(LookupTableFiles, ShortTableDoesNotSwallowTheNextHeader)
{
    const std::string file = Write("next.tab",
                                   ":A 2 0 0 x None None 1.0 0.0\n0 1\n5\n"
                                   ":B 0 0 0 None None None 1.0 9.0\n");
    CLookupTableSet set;
    std::vector<std::string> inputs = {"x"};
    ASSERT_EQ(set.Load(file, 2, {"A", "B"}, inputs), 1);
    const double in[] = {0.5};
    set.Evaluate(in, 1);
    EXPECT_DOUBLE_EQ(set.GetValues()[0], 5.0);
    EXPECT_DOUBLE_EQ(set.GetValues()[1], 9.0);
}

TEST_F(LookupTableFiles, CountsBeyondTheNumbersPresentAreRefused)
{
    // A megabyte of headers that each claim 65,536 breakpoints over two numbers once took minutes
    // and asked for gigabytes; a table short by more numbers than it holds is no table.
    std::string text;
    while (text.size() < (std::size_t{1} << 20)) text += ":T 65536 0 0 x None None 1 0\n1 2\n";
    text += ":Short 4 0 0 x None None 1 0\n0 1\n5\n";  // 8 numbers asked for, 3 there
    text += ":Half 4 0 0 x None None 1 0\n0 1 2 3\n5\n";  // 8 asked for, 5 there: the last repeats
    const std::string file = Write("bomb.tab", text);
    FakeUiPort port;
    // T and Short will have no table, and only Cancel lets Load succeed with Half alone.
    port.defaultAnswer = kIdCancel;
    SetUiPort(&port);
    CLookupTableSet set;
    std::vector<std::string> inputs = {"x"};
    EXPECT_EQ(set.Load(file, 3, {"T", "Short", "Half"}, inputs), 1);
    SetUiPort(nullptr);
    // Short lacks five numbers and holds three, so it is refused; Half lacks three and holds five,
    // so it is kept.
    ASSERT_EQ(set.GetTableCount(), 1);
    EXPECT_EQ(set.GetTableName(0), "Half");
    const double in[] = {3.0};
    set.Evaluate(in, 1);
    // Half was the third parameter asked for, so its value is at index 2 although it is the only
    // table. At 3 it gives the repeated 5.
    EXPECT_DOUBLE_EQ(set.GetValues()[2], 5.0);
    EXPECT_NE(Log().find("Look-up table Short in " + file +
                         " was not loaded: its breakpoint counts ask for more numbers than the file holds."),
              std::string::npos);
}

TEST_F(LookupTableFiles, ByteOrderMarkAndFilesThatAreNoFiles)
{
    CLookupTableSet set;
    std::vector<std::string> inputs;
    // The three mark bytes come before the colon. They have to be skipped, or the first line would
    // not be seen as a header.
    const std::string marked = Write("marked.tab", "\xEF\xBB\xBF:Thrust 0 0 0 None None None 1.0 1500.0\n");
    ASSERT_EQ(set.Load(marked, 1, {"Thrust"}, inputs), 1);
    set.Evaluate(nullptr, 0);
    EXPECT_DOUBLE_EQ(set.GetValues()[0], 1500.0);

    // One path is a device that never ends and the other a directory. Both must be turned down
    // with a log entry before any attempt to read them to the end.
    for (const char* path : {"/dev/zero", "/"}) {
        CMessageWindowHistory::Instance().Clear();
        EXPECT_EQ(set.Load(path, 1, {"Thrust"}, inputs), 0) << path;
        EXPECT_NE(Log().find(std::string("Look-up table file ") + path + ": \"" + path + "\" is "), std::string::npos)
            << Log();
    }
}

// Each text breaks one rule, and the log must name the table, the file and the reason. The missing
// parameter is logged as well, since the refused table was the only one.
TEST_F(LookupTableFiles, BadTablesAreRefusedWithAReport)
{
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // NaN compares false with everything, so the order check has to demand that each breakpoint is
    // greater than the one before. With three axes the x row is repeated in each z block and each
    // is checked: in the sixth case only the second block, 1 0, is wrong. A product like 100000 *
    // 100000 * 100000 does not fit an int, so the counts must not be multiplied in that type.
    const std::vector<Case> cases = {
        {"equal breakpoints", ":P 3 0 0 x None None 1 0\n0 1 1\n1 2 3\n", "axis 1 (x) are not strictly ascending"},
        {"descending breakpoints", ":P 3 0 0 x None None 1 0\n2 1 0\n1 2 3\n", "axis 1 (x) are not strictly ascending"},
        {"NaN breakpoint", ":P 2 0 0 x None None 1 0\nnan 1\n1 2\n", "axis 1 (x) are not strictly ascending"},
        {"unordered second axis", ":P 2 2 0 x y None 1 0\n0 1\n5 1 2\n5 3 4\n", "axis 2 (y) are not strictly ascending"},
        {"unordered third axis", ":P 1 1 2 x y z 1 0\n3 0 0 1\n1 0 0 2\n",
         "axis 3 (z) are not strictly ascending"},
        {"last axis-1 block unordered", ":P 2 1 2 x y z 1 0\n0 0 1 0 1 2\n1 1 0 0 3 4\n",
         "axis 1 (x) are not strictly ascending"},
        {"negative count", ":P -1 0 0 x None None 1 0\n1 2\n", "a breakpoint count is negative or too large"},
        {"count beyond int", ":P 99999999999 0 0 x None None 1 0\n1 2\n", "a breakpoint count is negative or too large"},
        {"counts far beyond the file", ":P 100000 100000 100000 x y z 1 0\n1 2\n",
         "ask for more numbers than the file holds"},
        {"third axis without second", ":P 2 0 2 x y z 1 0\n0 1 0 1\n", "third axis has breakpoints but its second has none"},
    };
    for (const Case& c : cases) {
        CMessageWindowHistory::Instance().Clear();
        const std::string file = Write("bad.tab", c.text);
        CLookupTableSet set;
        std::vector<std::string> inputs = {"x", "y", "z"};
        EXPECT_EQ(set.Load(file, 1, {"P"}, inputs), 0) << c.what;
        EXPECT_EQ(set.GetTableOfParameter(0), CLookupTableSet::kNoTable) << c.what;
        EXPECT_NE(Log().find("Look-up table P in " + file + " was not loaded: "), std::string::npos) << c.what;
        EXPECT_NE(Log().find(c.reason), std::string::npos) << c.what << "\n" << Log();
        EXPECT_NE(Log().find("A Table for the parameter P was not found."), std::string::npos) << c.what;
    }
}

// Refusing a table must still leave reading at the next header. Good is then loaded as the only
// table and gives 0.25 * 10 = 2.5.
TEST_F(LookupTableFiles, RefusedTableLeavesTheRestOfTheFileReadable)
{
    const std::string file = Write("mixed.tab",
                                   ":Bad 2 0 0 x None None 1 0\n1 1\n0 0\n"
                                   ":Good 2 0 0 x None None 1 0\n0 1\n0 10\n");
    CLookupTableSet set;
    std::vector<std::string> inputs = {"x"};
    ASSERT_EQ(set.Load(file, 1, {"Good"}, inputs), 1);
    EXPECT_EQ(set.GetTableCount(), 1);
    const double in[] = {0.25};
    set.Evaluate(in, 1);
    EXPECT_DOUBLE_EQ(set.GetValues()[0], 2.5);
}

TEST_F(LookupTableFiles, LongLinesAndTheEndByte)
{
    // A header past 1,023 characters is cut there and no longer has its nine items; a line that
    // starts with byte 255 ends the file.
    const std::string file = Write("odd.tab",
                                   ":Long 0 0 0 None None None" + std::string(1100, ' ') + "1.0 5.0\n" +
                                       ":A 0 0 0 None None None 1.0 1.0\n"
                                       "  \xff rest\n"
                                       ":B 0 0 0 None None None 1.0 2.0\n");
    FakeUiPort port;
    // Long and B have no tables, so Cancel is needed for Load to return 1 with A alone.
    port.defaultAnswer = kIdCancel;
    SetUiPort(&port);
    CLookupTableSet set;
    std::vector<std::string> inputs;
    ASSERT_EQ(set.Load(file, 3, {"Long", "A", "B"}, inputs), 1);
    EXPECT_EQ(set.GetTableCount(), 1);
    EXPECT_EQ(set.GetTableName(0), "A");
}

// Without a file, setting the table count also sizes the array of values. Naming table 5 has no
// effect, and Evaluate accepts a null input array of length 0, returning 2 and leaving both values
// at 0.
TEST(LookupTableSet, TableCountKeepsParameterArraySized)
{
    CLookupTableSet set;
    set.SetTableCount(2);
    set.SetTableName(0, "Lift");
    set.SetTableName(1, "Drag");
    set.SetTableName(5, "Nope");
    EXPECT_EQ(set.GetTableCount(), 2);
    EXPECT_EQ(set.GetTableName(1), "Drag");
    EXPECT_EQ(set.Evaluate(nullptr, 0), 2);
    EXPECT_EQ(set.GetValues()[0], 0.0);
    EXPECT_EQ(set.GetValues()[1], 0.0);
}
