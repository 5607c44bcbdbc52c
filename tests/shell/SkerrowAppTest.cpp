// The command line and the settings-file guard of the application.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "shell/SkerrowApp.h"
#include "shell/ShellSeams.h"
#include "support/ScratchDir.h"

namespace {

TEST(SkerrowAppTest, CommandLineOptions)
{
    struct Case {
        const char* line;
        int debug;
        int level;
        int noCharts;
    };
    const Case cases[] = {
        {"/opt/tovrek/tovrek", 0, 11, 0},
        {"/opt/tovrek/tovrek -debug_level_05", 1, 5, 0},
        {"tovrek -debug_level_07 -debug_level_03", 1, 3, 0},
        {"tovrek -debug_level_5", 1, 11, 0},
        {"tovrek -no_charts -debug", 1, 11, 1},
        {"-debug", 0, 11, 0},  // position 0 is the program path, never an option
    };
    for (const Case& c : cases) {
        const CommandLineOptions options = ParseCommandLine(c.line);
        EXPECT_EQ(options.debug, c.debug) << c.line;
        EXPECT_EQ(options.debugLevel, c.level) << c.line;
        EXPECT_EQ(options.noCharts, c.noCharts) << c.line;
    }
}

}  // namespace
