/*
 * Writes small script files, loads them into CCameraScript and checks both the parsed commands and
 * what Apply does with them at a given time. Apply reaches the cameras through a table of actions;
 * here the actions append a line to a shared call list and, for the outside cameras, set the
 * external flag in the global state G. Results are therefore read from that list, from G and from
 * the script's own cursor. The fixture resets G and the list before each test, and points the
 * default folder at a scratch folder so that "~/" names resolve there.
 */
#include "datablocks/CameraScript.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "support/ScratchDir.h"
#include "world/GlobalState.h"

namespace {

// Lives at namespace scope because the action lambdas capture nothing. It keeps growing until
// cleared, so tests clear it before each step they want to see alone.
std::vector<std::string> g_calls;

// Chase, orbit and tower also raise G.eye.external, so a later Apply finds the outside camera
// active and does not select it again.
CCameraScriptActions RecordingActions()
{
    CCameraScriptActions a;
    a.view_select = [](int own, int number) { g_calls.push_back("view " + std::to_string(own) + " " + std::to_string(number)); };
    a.chase_select = [] { g_calls.push_back("chase"); G.eye.external = 1; };
    a.orbit_select = [] { g_calls.push_back("orbit"); G.eye.external = 1; };
    a.orbit_get = [] { g_calls.push_back("orbit_get"); };
    a.tower_select = [] { g_calls.push_back("tower"); G.eye.external = 1; };
    return a;
}

class CameraScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        g_calls.clear();
        // Set after the clear and the defaults, which could otherwise overwrite the scratch path.
        std::snprintf(G.default_dir, sizeof G.default_dir, "%s", dir.Path().c_str());
    }
    testsupport::ScratchDir dir;
};

}  // namespace

// Seven lines yield four commands: the title, the indented ":5" and ":oops" are dropped, trailing
// words are ignored, and the last line counts although it has no newline.
TEST_F(CameraScriptTest, ReadsCommandLinesOnly)
{
    dir.Write("a.cam.txt",
              "camera script for the demo\n"
              ":0 1 500 0 0 1 trailing words\n"
              "  :5 2 not a command (not first on its line)\n"
              ":10 2 90 30 1000 2\n"
              ":oops\n"
              ":20 4 90 -122 100 1\n"
              ":30 4 37.5 -122.25 300 2");
    CCameraScript s;
    s.Load("~/a.cam.txt");
    ASSERT_TRUE(s.Loaded());
    ASSERT_EQ(s.Commands().size(), 4u);
    EXPECT_EQ(s.Last(), 3);
    const CScriptCommand& chase = s.Commands()[0];
    // The conversion truncates: 500 * 26.91521512 is 13457.6, stored as 13457.
    EXPECT_EQ(chase.chaseDistance, static_cast<int32_t>(500 * 26.91521512));
    const CScriptCommand& orbit = s.Commands()[1];
    EXPECT_FLOAT_EQ(orbit.azimuth, static_cast<float>(90 * 0.017453292));
    EXPECT_FLOAT_EQ(orbit.distance, static_cast<float>(1000 * 26.91521512));
    EXPECT_EQ(orbit.chaseDistance, 0);
    // The plain formula would give (90 + 90) * 9830400 = 1769472000, so the 0 shows that this
    // latitude is handled apart.
    EXPECT_EQ(s.Commands()[2].north, 0);   // latitude exactly 90: "place it near the craft"
    const CScriptCommand& tower = s.Commands()[3];
    // Latitude is shifted by 90 and longitude by 180 before scaling, which keeps both
    // non-negative: 37.5 becomes 127.5 * 9830400 = 1253376000.
    EXPECT_EQ(tower.north, static_cast<int32_t>((37.5 + 90) * 9830400.0));
    EXPECT_EQ(tower.east, static_cast<int32_t>((-122.25 + 180) * 9830400.0));
    EXPECT_EQ(tower.height, static_cast<int32_t>(300 / 0.037153706));
    EXPECT_EQ(tower.time, 30);

    // A relative name comes from the default folder; a file that cannot be opened leaves nothing.
    s.Load(".\\a.cam.txt");
    EXPECT_EQ(s.Commands().size(), 4u);
    s.Load("nowhere.cam.txt");
    EXPECT_FALSE(s.Loaded());
    EXPECT_TRUE(s.Commands().empty());
}

// Were the three mark bytes left in place, the colon would not be first on its line and one
// command would remain instead of two.
TEST_F(CameraScriptTest, AByteOrderMarkKeepsTheFirstCommandAndPipesAreRefused)
{
    dir.Write("marked.cam.txt", "\xEF\xBB\xBF:0 1 500 0 0 1\n:10 1 600 0 0 1\n");
    CCameraScript s;
    s.Load("~/marked.cam.txt");
    ASSERT_TRUE(s.Loaded());
    EXPECT_EQ(s.Commands().size(), 2u);

    // A pipe once blocked the load until something wrote to it.
    ASSERT_EQ(::mkfifo(dir.File("pipe.cam.txt").c_str(), 0600), 0);
    // The history is shared by the whole process, so it is emptied to make sure the message found
    // below comes from this load.
    CMessageWindowHistory::Instance().Clear();
    CCameraScript p;
    p.Load("~/pipe.cam.txt");
    EXPECT_TRUE(p.Commands().empty());
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("pipe.cam.txt\" is not a regular file"), std::string::npos);
}

TEST_F(CameraScriptTest, AppliesTheCommandInForce)
{
    dir.Write("b.cam.txt", ":0 1 500 0 0 1\n:10 3 45 10 800 2\n:20 4 37.5 -122.25 300 2\n:30 0 0 0 0 2\n");
    CCameraScript s;
    s.Load(dir.File("b.cam.txt"));
    const CCameraScriptActions actions = RecordingActions();

    s.Apply(-5, actions);   // before the first command: the first holds
    EXPECT_EQ(g_calls, (std::vector<std::string>{"view 0 1", "chase"}));
    EXPECT_EQ(G.camera_type, 1);
    EXPECT_EQ(G.chase_distance, static_cast<int32_t>(500 * 26.91521512));

    g_calls.clear();
    s.Apply(5, actions);    // the same camera, already active: no new selection
    EXPECT_TRUE(g_calls.empty());

    // Time 15 lies between the commands at 10 and 20, so the second holds; its last field, 2, is
    // the view number passed on.
    s.Apply(15, actions);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"view 0 2", "orbit"}));
    EXPECT_EQ(G.camera_type, 3);
    EXPECT_FLOAT_EQ(static_cast<float>(G.orbit_azimuth_set), static_cast<float>(45 * 0.017453292));
    g_calls.clear();
    // With the orbit already selected, a further Apply calls orbit_get instead of selecting again.
    s.Apply(16, actions);
    EXPECT_EQ(g_calls, std::vector<std::string>{"orbit_get"});

    g_calls.clear();
    s.Apply(25, actions);   // the tower is placed once, from the command
    s.Apply(26, actions);
    EXPECT_EQ(g_calls, std::vector<std::string>{"tower"});
    EXPECT_EQ(G.scripted_tower[1], static_cast<int32_t>((37.5 + 90) * 9830400.0));
    EXPECT_EQ(s.TowerBase()[0], G.scripted_tower[0]);

    // Past the last command, the one at 30 holds. Its type 0 returns to the inside view, and none
    // of the recording actions clears the external flag, so Apply does.
    s.Apply(100, actions);
    EXPECT_EQ(G.eye.external, 0);
    EXPECT_EQ(G.camera_type, 0);
    EXPECT_EQ(s.Index(), 3);

    g_calls.clear();
    // The orbit is selected anew because the inside view came between, but no view call appears:
    // the commands at 10 and 30 both ask for view 2.
    s.Apply(12, actions);   // back in time: the cursor walks back
    EXPECT_EQ(s.Index(), 1);
    EXPECT_EQ(g_calls, std::vector<std::string>{"orbit"});
}
