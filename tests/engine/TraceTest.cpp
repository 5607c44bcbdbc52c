#include "engine/Trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ScratchDir.h"

TEST(Trace, WritesStampFileLineAndTextOnlyWhileOpen)
{
    testsupport::ScratchDir dir;
    const std::string path = dir.File("Debug.txt");
    TOVREK_TRACE("before");  // off: nothing, nowhere
    ASSERT_TRUE(OpenTraceFile(path));
    TraceLine("Jan  1 2026 10:00:00", "CodeBlocks.cpp", 42, "");
    TraceLine("S", "f.cpp", 7, "text");
    CloseTraceFile();
    TOVREK_TRACE("after");
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "Jan  1 2026 10:00:00:CodeBlocks.cpp:42:\nS:f.cpp:7:text\n");
}
