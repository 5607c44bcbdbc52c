// The cockpit key tables and the mouse mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/Cameras.h"
#include "shell/ViewInput.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "support/CraftTypes.h"
#include "support/FreshWorld.h"
#include "world/CraftSystems.h"

namespace {

class RecordingHost : public ViewInputHost {
public:
    void Command(int id) override { commands.push_back(id); }
    void UpdateModeStatus() override { ++statusRefreshes; }
    void StationNext() override { ++stationNexts; }
    void GearToggle() override { ++gearToggles; }
    bool TryWorldLock() override { return lockFree; }
    void UnlockWorld() override {}

    std::vector<int> commands;
    int statusRefreshes = 0;
    int stationNexts = 0;
    int gearToggles = 0;
    bool lockFree = true;
};

class ViewInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::FreshWorld();
        G.run_state = 7;
        G.mode = 2;
        G.view_width = 800;
        G.view_height = 600;
        G.throttle_source = 1;
        G.rudder_source = 0;
    }
    void TearDown() override { zephro_dbm_reset_hooks(); }

    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c) input.OnChar(*c, 1);
    }

    RecordingHost host;
    CViewInput input{host};
};

TEST_F(ViewInputTest, GeneralKeysRunTheirCommands)
{
    struct Case {
        char key;
        int command;
    };
    const Case cases[] = {
        {' ', ID_HELMVIEW},           {'C', ID_ORBITVIEW_VARYING},    {'c', ID_ORBITVIEW_FIXED},
        {'I', ID_GENERATE_FLIGHT_PATH}, {'i', ID_SHOW_FLIGHT_PATH},  {'M', ID_GENERATE_RIBBONS},
        {'m', ID_SHOW_RIBBONS},        {'^', ID_RECORD},      {'e', ID_EARTH_AXES},
        {'h', ID_HUD},                {'n', ID_BODY_AXES},        {'x', ID_STABILITY_AXES},
        {'y', ID_VELOCITY_VECTOR},     {'t', ID_PYLONVIEW},       {'w', ID_TRAILVIEW},
    };
    for (const Case& c : cases) {
        host.commands.clear();
        input.OnChar(c.key, 1);
        ASSERT_EQ(host.commands.size(), 1u) << c.key;
        EXPECT_EQ(host.commands[0], c.command) << c.key;
    }
    // Recording only in the simulation modes.
    G.mode = 5;
    host.commands.clear();
    input.OnChar('^', 1);
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(ViewInputTest, ThrottleFlapAndBrakeStayInRange)
{
    G.throttle = 0.0f;
    for (int i = 0; i < 25; ++i) input.OnChar('a', 1);
    EXPECT_FLOAT_EQ(G.throttle, 1.0f);
    G.throttle = 0.02f;
    input.OnChar('d', 1);
    EXPECT_FLOAT_EQ(G.throttle, 0.0f);
    Type("D");
    EXPECT_FLOAT_EQ(G.throttle, 0.0f);
    Type("A");
    EXPECT_FLOAT_EQ(G.throttle, 1.0f);

    G.throttle_source = 2;  // the joystick owns the throttle
    G.throttle = 0.5f;
    Type("AaDd");
    EXPECT_FLOAT_EQ(G.throttle, 0.5f);

    Type("fffff");
    EXPECT_FLOAT_EQ(G.flap, 1.0f);
    Type("FFFFF");
    EXPECT_FLOAT_EQ(G.flap, 0.0f);
    Type("bbbbbbb");
    EXPECT_FLOAT_EQ(G.brake, 1.0f);
    Type("BBBBBBB");
    EXPECT_FLOAT_EQ(G.brake, 0.0f);
}

TEST_F(ViewInputTest, CameraKeysDependOnTheCamera)
{
    G.eye.external = 0;  // Helmview
    G.zoom_steps = 5;
    Type("Z");
    EXPECT_EQ(G.zoom_steps, 0) << "never below 0";
    Type("z");
    EXPECT_EQ(G.zoom_steps, 10);

    G.eye.external = 1;
    G.camera_type = 2;  // Orbitview
    const double before = G.orbit_elevation;
    Type("+");
    EXPECT_GT(G.orbit_elevation, before);
    host.commands.clear();
    Type("c");
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0], ID_ORBITVIEW_FIXED);

    G.camera_type = 4;  // Pylonview
    zephro_tower_set_start(0, 0, 1000000);
    zephro_tower_reset();
    const int32_t height = G.tower_z;
    Type("-");
    EXPECT_LT(G.tower_z, height);

    // A repeated character only refreshes the status line.
    G.eye.external = 0;
    G.zoom_steps = 0;
    const int refreshes = host.statusRefreshes;
    input.OnChar('z', 2);
    EXPECT_EQ(G.zoom_steps, 0);
    EXPECT_EQ(host.statusRefreshes, refreshes + 1);
}

TEST_F(ViewInputTest, FunctionKeysPrefixTheCraftNumber)
{
    EXPECT_EQ(input.CraftNumberPrefix(), 0);
    input.OnKeyDown(kVkF1);
    EXPECT_EQ(input.CraftNumberPrefix(), 0) << "F1 does not count";
    input.OnKeyDown(kVkF1 + 2);
    EXPECT_EQ(input.CraftNumberPrefix(), 20);
    input.OnKeyUp(kVkF1 + 2);
    input.OnKeyDown(kVkF12);
    EXPECT_EQ(input.CraftNumberPrefix(), 110);
}

TEST_F(ViewInputTest, OwnCraftKeysWaitForTheWorldLockAndNeedAnOwnCraft)
{
    host.lockFree = false;
    EXPECT_FALSE(input.OnChar('g', 1)) << "queued again while the lock is taken";
    host.lockFree = true;
    EXPECT_TRUE(input.OnChar('g', 1));
    EXPECT_EQ(host.gearToggles, 0) << "no own craft";
    G.own_craft = zephro_dbm_add(1);
    Type("gs");
    EXPECT_EQ(host.gearToggles, 1);
    EXPECT_EQ(host.stationNexts, 1);
}

// The view's own craft-system actions, as the program runs them.
class CockpitHost : public ViewInputHost {
public:
    void Command(int) override {}
    bool TryWorldLock() override { return true; }
    void UnlockWorld() override {}
};

TEST_F(ViewInputTest, StationAndGearKeysChangeTheOwnCraft)
{
    CraftTypeTable types;
    craft* own = zephro_dbm_add(1);
    own->geom = &types.Jet();
    zephro_stations_init(own, G.craft_types, &G.mode);
    zephro_gear_init(own);
    G.own_craft = own;
    CockpitHost cockpit;
    CViewInput keys{cockpit};

    keys.OnChar('s', 1);
    EXPECT_EQ(0, own->station);
    keys.OnChar('s', 1);
    EXPECT_EQ(1, own->station);
    keys.OnChar('S', 1);
    EXPECT_EQ(-1, own->station);

    keys.OnChar('g', 1);  // gear up: the next frames retract it
    EXPECT_EQ(0, own->gear_command);
    for (int frame = 0; frame < 4; ++frame) zephro_gear_step(own);
    EXPECT_EQ(0u, own->system_bits & kGearBits);
    keys.OnChar('g', 1);
    EXPECT_EQ(1, own->gear_command);

    // Enter at the gun station pulls the trigger: the next frame fires a burst.
    keys.OnChar('s', 1);
    keys.OnChar('\r', 1);
    EXPECT_EQ(1, G.trigger);
    zephro_craft_systems_frame(own);
    EXPECT_EQ(494, own->station_count[0]);
}

TEST_F(ViewInputTest, OutsideARunCharactersAreIgnored)
{
    G.run_state = 4;
    G.throttle = 0.3f;
    Type("aA ");
    EXPECT_FLOAT_EQ(G.throttle, 0.3f);
    EXPECT_TRUE(host.commands.empty());
    input.OnButton(true, true);
    EXPECT_EQ(input.m_bLeftButton, 0);
}

TEST_F(ViewInputTest, TransportKeysOnlyInThePlaybackModes)
{
    struct Case {
        int vk;
        int command;
    };
    const Case cases[] = {
        {kVkHome, ID_PB_BEGIN},       {kVkNumpad0 + 7, ID_PB_BEGIN}, {kVkEnd, ID_PB_END},
        {kVkPageUp, ID_PB_FORWARD},       {kVkLeft, ID_PB_SLOWER},        {kVkRight, ID_PB_FASTER},
        {kVkUp, ID_PB_SLOWMO_UP},            {kVkDown, ID_PB_SLOWMO_DOWN},         {kVkNumpad0 + 5, ID_PB_PAUSE},
    };
    for (const Case& c : cases) EXPECT_EQ(TransportCommandForKey(c.vk), c.command) << c.vk;
    // An ordinary key (no key code of its own) is no transport key: it once paused the playback.
    for (int vk : {int('A'), 0, -1}) EXPECT_EQ(TransportCommandForKey(vk), 0) << vk;

    input.OnKeyDown(kVkLeft);
    EXPECT_TRUE(host.commands.empty()) << "simulation mode";
    G.mode = 5;
    input.OnKeyDown(kVkLeft);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0], ID_PB_SLOWER);
}

TEST_F(ViewInputTest, MouseMapping)
{
    // No button: the mouse stick.
    input.MouseControl(100, 200, 0, 0, 0);
    EXPECT_EQ(G.mouse_x, 100);
    EXPECT_EQ(G.mouse_y, 200);

    // Left drags the throttle, top edge full.
    input.MouseControl(0, 150, 1, 0, 0);
    EXPECT_FLOAT_EQ(G.throttle, 0.75f);
    input.MouseControl(0, -50, 1, 0, 0);
    EXPECT_FLOAT_EQ(G.throttle, 1.0f);

    // Right drags the rudder, left of centre positive.
    input.MouseControl(200, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(G.stick_yaw, 0.5f);

    // Both buttons in Orbitview: a full-width drag turns 9 radians; elevation stops at pi/2.
    G.eye.external = 1;
    G.camera_type = 3;
    G.orbit_azimuth = 0.0;
    G.orbit_elevation = 0.0;
    input.MouseControl(0, 0, 1, 1, 0);
    input.MouseControl(800, 5000, 1, 1, 0);
    EXPECT_NEAR(G.orbit_azimuth, 9.0, 1e-12);
    EXPECT_DOUBLE_EQ(G.orbit_elevation, 1.5707963268);

    // A view with no area maps nothing (and divides by nothing).
    G.view_width = 0;
    G.mouse_x = 7;
    input.MouseControl(100, 100, 0, 0, 0);
    input.MouseControl(100, 100, 1, 0, 0);
    EXPECT_EQ(G.mouse_x, 7);
    EXPECT_TRUE(std::isfinite(G.throttle));
}

}  // namespace
