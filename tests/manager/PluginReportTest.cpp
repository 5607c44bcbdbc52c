// Plug-in libraries report into the program's log and message window through the reporter the
// program exports to them (looked up at run time, so the plug-in interface is unchanged): a line
// in the log for what their blocks only tell, a box where they ask for one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PluginReport.h"
#include "engine/MessageReporter.h"
#include "support/FakeUiPort.h"
#include "support/PluginBlockHarness.h"
#include "support/PrivateSharedMemory.h"

namespace {

int Occurrences(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(PluginReports, AFileProblemOfAPlugInReachesTheLog)
{
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    CMessageWindowHistory::Instance().Clear();
    ASSERT_NE(dlsym(RTLD_DEFAULT, TOVREK_REPORT_FUNCTION), nullptr) << "the program offers its reporter";

    plugintest::ScopedTempCwd dir;  // no "matrix.txt" here
    const std::vector<CBlockDescriptor*> descriptions = plugintest::LoadDescriptions("statespace");
    ASSERT_FALSE(descriptions.empty());
    double values[64] = {};
    descriptions[0]->pInit(values, values, values);

    EXPECT_EQ(Occurrences(CMessageWindowHistory::Instance().Text(), "statespace: \"matrix.txt\" cannot be opened"), 1)
        << CMessageWindowHistory::Instance().Text();
    EXPECT_TRUE(port.Boxes().empty()) << "a notice of the block, not a box";
}

// A shared-memory link block that cannot make its channel says so in a box and in the log, as the
// channel module's failures are shown.
TEST(PluginReports, AChannelThatCannotBeMadeShowsABox)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    CMessageWindowHistory::Instance().Clear();
    plugintest::ScopedTempCwd dir;
    std::filesystem::create_directory("SharedFile3");  // where bridgecraft's channel 3 keeps its file

    const std::vector<CBlockDescriptor*> descriptions = plugintest::LoadDescriptions("bridgecraft");
    ASSERT_FALSE(descriptions.empty());
    double values[64] = {};
    descriptions[0]->pInit(values, values, values);

    ASSERT_EQ(port.Boxes().size(), 1u);
    EXPECT_EQ(port.Boxes()[0].text.rfind("bridgecraft: SharedFile3: CreateFile - ", 0), 0u) << port.Boxes()[0].text;
    EXPECT_EQ(Occurrences(CMessageWindowHistory::Instance().Text(), "bridgecraft: SharedFile3: CreateFile - "), 1);
}
