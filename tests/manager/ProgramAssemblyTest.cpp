// The wiring the program's own assembly does, each through what the running program calls: data
// files named from the default directory, the camera following another station's craft, playback
// craft typed by their id codes, and a scripted Pylonview tower where the script put it.
#include "manager/ProgramAssembly.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "datablocks/CBPlayBack.h"
#include "engine/LookupTable.h"
#include "manager/ProgramHooks.h"
#include "platform/ProfileFile.h"
#include "support/FakeUiPort.h"
#include "support/FreshWorld.h"
#include "support/ScratchDir.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/ProgramSettings.h"
#include "world/RemoteCraft.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are made first, because an ofstream creates a file but not the folders above it;
// a test can then name user/tables/lift.tab in an empty scratch folder. Binary mode writes the
// bytes as given.
void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Members are built in the order declared, before SetUp runs: installed takes ui by reference and
// so must follow it, and the program is assembled once the port is in. TearDown runs before they
// are destroyed, so the working folder is left and the hooks are reset while dir and program still
// exist.
class ProgramAssemblyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::FreshWorld();
        char cwd[4096];
        // Kept because some tests change the working folder, which belongs to the whole process
        // and would carry over into the next test. When getcwd fails the name stays empty and
        // TearDown skips the return.
        if (::getcwd(cwd, sizeof cwd)) m_cwd = cwd;
    }
    void TearDown() override
    {
        if (!m_cwd.empty() && ::chdir(m_cwd.c_str()) != 0) ADD_FAILURE() << "cannot restore the folder";
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        zephro_dbm_init();
        ResetProgramHooks();
    }

    testsupport::ScratchDir dir;
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    ProgramParts program = AssembleProgram(nullptr);
    std::string m_cwd;
};

}  // namespace

TEST_F(ProgramAssemblyTest, PrefixedDataFilesOpenFromTheProgramsDefaultDirectory)
{
    WriteFile(dir.File("user/tables/lift.tab"), ":Lift 0 0 0 None None None 1.0 3.0\n");
    WriteFile(dir.File("Tovrek.ini"), "[Tovrek Configuration File]\nDefault Directory=" + dir.File("user") + "\n");
    CProgramSettings settings;
    settings.SetStartDirectory(dir.Path() + "/");
    settings.ReadProgramSettings();
    ASSERT_EQ(std::string(G.default_dir), dir.File("user"));

    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);  // elsewhere than the default directory
    CLookupTableSet set;
    std::vector<std::string> inputs;
    // The working folder is now the scratch root, which has no tables folder of its own, so the
    // load succeeds only if the ~ stands for the default directory and the backslashes for
    // separators: user/tables/lift.tab.
    ASSERT_EQ(set.Load("~\\tables\\lift.tab", 1, {"Lift"}, inputs), 1);
    set.Evaluate(nullptr, 0);
    EXPECT_DOUBLE_EQ(set.GetValues()[0], 3.0);
}

TEST_F(ProgramAssemblyTest, TheCameraFollowsAnotherStationsCraft)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    craft* remote = zephro_dbm_add(0);
    ASSERT_NE(remote, nullptr);
    remote->status = kStatusAlive | kStatusFromStation;
    remote->coslat = 1.0f;
    for (int i = 0; i < 3; ++i) remote->axes[i][i] = 1.0f;
    remote->dynamics.remote.pos[0] = 1000000;
    remote->dynamics.remote.pos[1] = 2000000;
    remote->dynamics.remote.pos[2] = 30000;
    remote->dynamics.remote.lon_scale = 1.0f;
    G.view_craft = remote;
    G.eye.external = 1;
    G.camera_type = 1;
    G.chase_distance = 5000;
    // The eye starts at the origin, so a nonzero x afterwards shows that the frame update moved
    // it.
    G.eye.x = G.eye.y = G.eye.z = 0;

    zephro_net_frame_update(0.005);
    // Trailview sits behind the craft, within a few chase distances of it.
    EXPECT_NE(G.eye.x, 0);
    EXPECT_LT(std::abs(static_cast<double>(G.eye.y) - remote->Ipos_Y), 4.0 * 5000);
    EXPECT_LT(std::abs(static_cast<double>(G.eye.z) - remote->Ipos_Z), 4.0 * 5000);
}

TEST_F(ProgramAssemblyTest, PlaybackCraftTakeTheirTypeFromTheirIdCodes)
{
    // Two vehicles; the lead's data file names the second one's id codes.
    WriteFile(dir.File("craft/a.txt"), "A|d:ID# 5 5:\n :pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n");
    WriteFile(dir.File("craft/b.txt"), "B|d:ID# 7 8:\n :pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n");
    // The order of the includes sets the type numbers: a.txt becomes type 0 and b.txt type 1,
    // which the last two checks rely on.
    WriteFile(dir.File("craft/craftcap.txt"), "Vehicles\ninclude \"a.txt\"\ninclude \"b.txt\"\n");
    const fs::path demo = fs::path(TOVREK_DATA_DIR) / "playback";
    fs::create_directories(dir.File("playback"));
    fs::copy_file(demo / "wing.save.txt", dir.File("playback/wing.save.txt"));
    std::ifstream lead(demo / "lead.save.txt", std::ios::binary);
    WriteFile(dir.File("playback/lead.save.txt"), "% ID 7 8\n" + std::string(std::istreambuf_iterator<char>(lead), {}));
    // The demo configuration, less the lead's craft-type column, which would name its type itself.
    std::ifstream ini(demo / "demo.ply.ini", std::ios::binary);
    std::string configuration(std::istreambuf_iterator<char>(ini), {});
    const size_t column = configuration.find("Entity:1:Dyn:crafttype");
    ASSERT_NE(column, std::string::npos);
    // The count takes in the newline, so a key at 100 with its newline at 130 erases 31
    // characters. With no newline after it, npos + 1 wraps to 0 and the count becomes huge, which
    // erase clips to the end of the text.
    configuration.erase(column, configuration.find('\n', column) + 1 - column);
    WriteFile(dir.File("playback/demo.ply.ini"), configuration);

    std::snprintf(G.craft_dir, sizeof G.craft_dir, "%s/", dir.File("craft").c_str());
    program.geometry->Load("craftcap.txt", 0);
    ASSERT_EQ(G.n_craft_types, 2);
    ASSERT_EQ(::chdir(dir.File("playback").c_str()), 0);  // the mode's folder, as the manager sets it
    G.mode = 5;
    auto* playback = static_cast<CBPlayBack*>(program.blocks->GetPlaybackBlock());
    playback->SetMode(5);
    playback->ClearData(1);
    for (const std::string& s : platform::ProfileSectionNames("demo.ply.ini")) playback->LoadSection(s, "demo.ply.ini", 1);
    playback->LoadData();
    ASSERT_EQ(playback->m_entities.size(), 2u);
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    playback->Reset();
    ASSERT_NE(playback->m_entities[0].Craft, nullptr);
    ASSERT_NE(playback->m_entities[1].Craft, nullptr);
    // The codes 7 8 put at the top of the lead's file are those of b.txt, hence type 1; a type
    // merely left at 0 would fail here.
    EXPECT_EQ(playback->m_entities[0].Craft->craft_type, 1);  // matched by its codes
    EXPECT_EQ(playback->m_entities[1].Craft->craft_type, 0);  // its own column
}

TEST_F(ProgramAssemblyTest, AScriptedPylonviewTowerStandsWhereTheScriptPutsIt)
{
    // Tower at latitude 37.5, longitude -122.25, 1,000 ft, watching entity 1.
    WriteFile(dir.File("tower.cam.txt"), ":0 4 37.5 -122.25 1000 1\n");
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    craft* viewed = zephro_dbm_add(1);
    ASSERT_NE(viewed, nullptr);
    viewed->status = kStatusLocal | kStatusAlive;
    viewed->coslat = 1.0f;
    // Positions count 9830400 units to a degree, from 180 west and 90 south. The craft is 0.05
    // degrees east and 0.1 north of the tower, so a tower placed at the craft would fail the
    // checks.
    viewed->Ipos_X = static_cast<int32_t>((-122.2 + 180.0) * 9830400.0);
    viewed->Ipos_Y = static_cast<int32_t>((37.6 + 90.0) * 9830400.0);
    G.view_craft = viewed;
    G.mode = 5;
    G.scripted_camera = 1;

    auto* playback = static_cast<CBPlayBack*>(program.blocks->GetPlaybackBlock());
    playback->LoadCameraScript(dir.File("tower.cam.txt"));
    ASSERT_TRUE(playback->CameraScript().Loaded());
    playback->ApplyCameraScript(1.0);

    EXPECT_EQ(G.camera_type, 4);
    // Latitude comes first in the script but belongs in tower_y: (37.5 + 90) x 9830400 =
    // 1253376000, against (-122.25 + 180) x 9830400 = 567705600 for tower_x.
    EXPECT_EQ(G.tower_x, static_cast<int32_t>((-122.25 + 180.0) * 9830400.0));  // east
    EXPECT_EQ(G.tower_y, static_cast<int32_t>((37.5 + 90.0) * 9830400.0));      // north
    // A height unit is 0.037153706 ft, so 1000 ft is 26915.2 units, cut to 26915 by the cast.
    EXPECT_EQ(G.tower_z, static_cast<int32_t>(1000.0 / 0.037153706));
}
