#pragma once
// The program's own assembly on a scratch folder with G at its defaults, a scripted UI, the view's settings
// in a plain record and a global settings file of its own, for the settings and configuration
// file tests. The current directory is restored at the end (mode switches change it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

#include "manager/CodeBlocks.h"
#include "manager/ProgramAssembly.h"
#include "platform/ProfileFile.h"
#include "support/FakeUiPort.h"
#include "support/ScratchDir.h"
#include "world/GlobalState.h"

namespace testsupport {

// Port: the scripted UI the program is assembled with (a FakeUiPort or one derived from it).
template <class Port>
class ManagerFixtureWith : public ::testing::Test {
protected:
    ManagerFixtureWith()
    {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) m_cwd = cwd;
        zephro_global_clear();
        zephro_init_defaults();
        platform::ProfileClearCache();
        CMessageWindowHistory::Instance().Clear();
        manager.SetViewServices(&view);
        manager.SetGlobalFile(dir.File("global.ini"));
    }
    ~ManagerFixtureWith() override
    {
        if (!m_cwd.empty() && ::chdir(m_cwd.c_str()) != 0) ADD_FAILURE() << "cannot restore the folder";
    }

    std::string History() const { return CMessageWindowHistory::Instance().Text(); }
    // How many times text was logged.
    int Count(const std::string& text) const
    {
        const std::string all = History();
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
        return n;
    }

    Port port;
    FakeUiPort::Installed installed{port};
    ScratchDir dir;
    CViewSettingsRecord view;
    ProgramParts program = AssembleProgram(nullptr);
    CCodeBlocks& manager = *program.blocks;

private:
    std::string m_cwd;
};

using ManagerSettingsFixture = ManagerFixtureWith<FakeUiPort>;

}  // namespace testsupport
