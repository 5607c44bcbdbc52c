// The program's own assembly without a window: every hook and built-in block that a module of the
// program installs is installed, and what is still a stand-in is exactly what has not joined the
// program yet.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "datablocks/CBPlayBack.h"
#include "manager/ProgramAssembly.h"
#include "manager/ProgramHooks.h"
#include "shell/ShellAssembly.h"
#include "support/FreshWorld.h"

namespace {

// Slots whose module is not part of the program yet; each leaves this list when it joins.
const std::set<std::string> kNotYetBuilt = {
    // The window is left out here on purpose.
    "manager.view_window_rect",
};

class ShellAssemblyTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::FreshWorld(); }
    void TearDown() override { ResetProgramHooks(); }
};

TEST_F(ShellAssemblyTest, EveryBuiltModuleIsInstalled)
{
    ResetProgramHooks();
    ProgramParts program = AssembleProgram(nullptr);
    InstallShellServices();

    std::set<std::string> names;
    for (const ProgramHookSlot& slot : ProgramHookCensus(program.blocks.get())) {
        names.insert(slot.name);
        const bool expectStandIn = kNotYetBuilt.count(slot.name) != 0;
        EXPECT_EQ(expectStandIn, slot.standIn) << slot.name;
    }
    for (const std::string& name : kNotYetBuilt) EXPECT_TRUE(names.count(name)) << "no such slot: " << name;
}

}  // namespace
