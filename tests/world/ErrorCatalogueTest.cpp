/*
 * Drives the three record printers with numbers and arguments and compares what they log, line by
 * line, with the expected text. The printers write to the process-wide message history and may
 * read or mark the process-wide G, so the fixture clears both before each test. LoggedLines then
 * cuts the history back into single lines, which is why a test clears, prints and reads in that
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"

namespace {

// The lines logged since the history was last cleared.
std::vector<std::string> LoggedLines()
{
    const std::string text = CMessageWindowHistory::Instance().Text();
    const std::string mark = "\nMESSAGE>> ";
    std::vector<std::string> lines;
    size_t pos = 0;
    while ((pos = text.find(mark, pos)) != std::string::npos) {
        pos += mark.size();
        size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end - pos));
        // Stops on the newline, not after it, because the next mark starts with that newline. On
        // the last line end is npos: substr then takes the rest, and the search from npos finds
        // nothing, so the loop ends.
        pos = end;
    }
    return lines;
}

class ErrorCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        CMessageWindowHistory::Instance().Clear();
    }
};

}  // namespace

TEST_F(ErrorCatalogueTest, RecordsPrintBlankLineThenEachLineAfterAColon)
{
    struct Case {
        void (*printer)(int, const char*, const char*, const char*);
        int number;
        const char* a1;
        const char* a2;
        std::vector<std::string> expected;
    };
    // Record 0 logs nothing, not even the blank line. In zephro_misc and ports_misc a number
    // without a text of its own gets the general error lines. The last case passes %s%n%d to show
    // that an argument is printed as text and not used as a format.
    const Case cases[] = {
        {zephro_misc, 0, "x", "y", {}},
        {zephro_misc, 40, "x", "y",
         {"", ": Error 40 in zephro_misc", ": This should not happen.",
          ": Please fill out the bug report form (found in README file)"}},
        {zephro_misc, -3, "", "", {"", ": Error -3 in zephro_misc", ": This should not happen.",
                                   ": Please fill out the bug report form (found in README file)"}},
        {zephro_misc, 19, "1.0.0", "peer: 2.0.0",
         {"", ": warning: Someone is running a noncompatible version of", ": warning: tovrek.",
          ": warning: Network revision number of your program: 1.0.0",
          ": warning: Network revision number of peer: 2.0.0",
          ": fix: Use the same version of tovrek."}},
        {setup_misc, 42, "/tmp/a.dat", nullptr,
         {"", ": Error: PB: could not open file", ": FILE: '/tmp/a.dat'", ": TIP: check filename"}},
        {setup_misc, 55, "", "", {"", ": Error: 55 in zephro_misc"}},
        {ports_misc, 1, "7", "x.ports", {"", ": line 7: Can't open x.ports"}},
        {ports_misc, 38, "12", "", {"", ": line 12: Too many polygons for one tile file",
                                    ": fix: Spread the airports over more .ports files."}},
        {ports_misc, 39, "", "", {"", ": Error 39 in ports_misc", ": This should not happen.",
                                  ": Please fill out the bug report form (found in README file)"}},
        {zephro_misc, 27, "%s%n%d", nullptr, {"", ": warning: can't open %s%n%d"}},
    };
    for (const Case& c : cases) {
        CMessageWindowHistory::Instance().Clear();
        c.printer(c.number, "Tovrek", c.a1, c.a2);
        std::vector<std::string> lines = LoggedLines();
        EXPECT_EQ(c.expected, lines) << "record " << c.number;
    }
}

TEST_F(ErrorCatalogueTest, AirportMessagesTakeTheCompilerLineWhenNoLineIsGiven)
{
    // Depth 1 picks line[1], so the message says 12 and not the 3 stored at level 0.
    G.ports_parse.depth = 1;
    G.ports_parse.line[0] = 3;
    G.ports_parse.line[1] = 12;
    ports_misc(4, "Tovrek", "", nullptr);
    EXPECT_EQ((std::vector<std::string>{"", ": line 12: Missing :"}), LoggedLines());
}

TEST_F(ErrorCatalogueTest, FatalFormsMarkTheirErrorBit)
{
    zephro_misc_fatal(30, "Tovrek", nullptr, nullptr);
    // The bits add up over the calls: 0x40, then 0x40 | 0x04 = 0x44, then 0x44 | 0x10 = 0x54.
    EXPECT_EQ(0x40, G.error_bits);
    setup_misc_fatal(36, "Tovrek", "f", nullptr);
    EXPECT_EQ(0x44, G.error_bits);
    ports_misc_fatal(32, "Tovrek", nullptr, nullptr);
    EXPECT_EQ(0x54, G.error_bits);
    std::vector<std::string> lines = LoggedLines();
    // Guards the indexing below; lines[0] is the blank line of the first record.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(": Can't malloc internal data structure", lines[1]);
    EXPECT_EQ(": fix: increase swap space", lines[2]);
}
