// The cockpit key tables, the mouse mapping, and the keys and the stick in the running program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <cmath>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Locale.h"
#include "scene/Cameras.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "shell/ViewInput.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "support/CraftTypes.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "support/FreshWorld.h"
#include "world/CraftSystems.h"

namespace {

// Writes down what CViewInput asks of its host instead of doing it. Setting lockFree to false
// plays a world lock that is taken; no real mutex is involved, so UnlockWorld has nothing to
// release.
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

// Starts every test inside a run (state 7) in a simulation mode, with the throttle left to keys
// and mouse. The 800 by 600 view is the base of the figures in the mouse test.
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

    // Sends each character with a repeat count of 1, since a higher count is treated as a repeat
    // and changes nothing. The answer of OnChar is dropped, so tests about waiting keys call the
    // input directly.
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c) input.OnChar(*c, 1);
    }

    // Declared before the input, which is built from a reference to it; members are constructed in
    // the order of their declaration.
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
        {'#', ID_CHARTS},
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
    // More presses than the range needs, so the last ones push against the upper limit. The 0.02
    // below is less than one step, so that the lower limit is tested from a value that would
    // otherwise go negative.
    for (int i = 0; i < 25; ++i) input.OnChar('a', 1);
    EXPECT_FLOAT_EQ(G.throttle, 1.0f);
    G.throttle = 0.02f;
    input.OnChar('d', 1);
    EXPECT_FLOAT_EQ(G.throttle, 0.0f);
    Type("D");
    EXPECT_FLOAT_EQ(G.throttle, 0.0f);
    // The capital goes from 0 to 1 in a single press, unlike the small letter, which moves in
    // steps.
    Type("A");
    EXPECT_FLOAT_EQ(G.throttle, 1.0f);

    G.throttle_source = 2;  // the joystick owns the throttle
    G.throttle = 0.5f;
    Type("AaDd");
    EXPECT_FLOAT_EQ(G.throttle, 0.5f);

    // Five presses must be enough for full flap and seven for full brake; any presses left over
    // must stay at the limit.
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
    // Less than one zoom step, so an unlimited decrease would end below 0.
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
    // A high start leaves the tower room to come down when the minus key is pressed.
    zephro_tower_set_start(0, 0, 1000000);
    zephro_tower_reset();
    const int32_t height = G.tower_z;
    Type("-");
    EXPECT_LT(G.tower_z, height);

    // A repeated character only refreshes the status line.
    G.eye.external = 0;
    G.zoom_steps = 0;
    const int refreshes = host.statusRefreshes;
    // The second argument is the repeat count. With 2 the zoom stays at 0, where a first press
    // would have made it 10.
    input.OnChar('z', 2);
    EXPECT_EQ(G.zoom_steps, 0);
    EXPECT_EQ(host.statusRefreshes, refreshes + 1);
}

TEST_F(ViewInputTest, FunctionKeysPrefixTheCraftNumber)
{
    EXPECT_EQ(input.CraftNumberPrefix(), 0);
    input.OnKeyDown(kVkF1);
    EXPECT_EQ(input.CraftNumberPrefix(), 0) << "F1 does not count";
    // The prefix is ten times the key's distance from F1: F3 is 2 away and gives 20, F12 is 11
    // away and gives 110.
    input.OnKeyDown(kVkF1 + 2);
    EXPECT_EQ(input.CraftNumberPrefix(), 20);
    input.OnKeyUp(kVkF1 + 2);
    input.OnKeyDown(kVkF12);
    EXPECT_EQ(input.CraftNumberPrefix(), 110);
}

TEST_F(ViewInputTest, OwnCraftKeysWaitForTheWorldLockAndNeedAnOwnCraft)
{
    host.lockFree = false;
    // False means the key was not used up and must come again; the gear count checked below shows
    // that it did not act on the way.
    EXPECT_FALSE(input.OnChar('g', 1)) << "queued again while the lock is taken";
    host.lockFree = true;
    // With the lock free the key counts as handled even though there is no own craft to act on, so
    // it is not queued for ever.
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
    // StationNext and GearToggle are left as the base class has them, so the keys act on
    // G.own_craft itself and not on counters.
    void Command(int) override {}
    bool TryWorldLock() override { return true; }
    void UnlockWorld() override {}
};

TEST_F(ViewInputTest, StationAndGearKeysChangeTheOwnCraft)
{
    // The craft's geometry points into this table, so the table has to live as long as the craft
    // is used.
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
    // Straight from 1 to -1: the capital deselects the station, it does not step back to 0.
    keys.OnChar('S', 1);
    EXPECT_EQ(-1, own->station);

    // The key changes the command and nothing else; the gear bits go to 0 through the gear steps
    // of the following frames, and four of them must be enough.
    keys.OnChar('g', 1);  // gear up: the next frames retract it
    EXPECT_EQ(0, own->gear_command);
    for (int frame = 0; frame < 4; ++frame) zephro_gear_step(own);
    EXPECT_EQ(0u, own->system_bits & kGearBits);
    keys.OnChar('g', 1);
    EXPECT_EQ(1, own->gear_command);

    // Enter at the gun station pulls the trigger: the next frame fires a burst.
    keys.OnChar('s', 1);
    // Enter sets the trigger flag, and the rounds leave the count in the systems frame below.
    // Station 0 is selected again first, because the capital S had left none.
    keys.OnChar('\r', 1);
    EXPECT_EQ(1, G.trigger);
    zephro_craft_systems_frame(own);
    EXPECT_EQ(494, own->station_count[0]);
}

TEST_F(ViewInputTest, OutsideARunCharactersAreIgnored)
{
    // A run state other than 7: stepping key, full-throttle key and command key must all be
    // dropped, and so must a mouse button.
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
    // The lookup itself does not know the mode; OnKeyDown applies that rule, which the second half
    // checks with one key in mode 2 and then in mode 5.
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

// The program's own lock: the world lock itself.
class WorldLockHost : public RecordingHost {
public:
    // Tries without blocking, so a busy world comes back as false and the input has to keep the
    // key for later.
    bool TryWorldLock() override { return WorldLock().try_lock(); }
    void UnlockWorld() override { WorldLock().unlock(); }
};

// Holds the world lock on a thread of its own while it lives, as a tick does while it moves the camera.
class WorldHeldElsewhere {
public:
    // The lock is recursive: taken on the test's own thread, it would let try_lock succeed there
    // again. It must therefore be held by another thread for the input to find it busy.
    WorldHeldElsewhere()
        : m_thread([this] {
              std::lock_guard<std::recursive_mutex> lock(WorldLock());
              m_held.set_value();
              m_release.get_future().wait();
          })
    {
        // Waits until the thread really owns the lock; without this, the first keys could slip in
        // before it.
        m_held.get_future().wait();
    }
    ~WorldHeldElsewhere()
    {
        // The thread sits waiting for this value, so it must be set before the join or the join
        // would never return. After the join the lock is free.
        m_release.set_value();
        m_thread.join();
    }
    WorldHeldElsewhere(const WorldHeldElsewhere&) = delete;
    WorldHeldElsewhere& operator=(const WorldHeldElsewhere&) = delete;

private:
    // The promises come before the thread because it uses both as soon as it starts, and members
    // are constructed in this order.
    std::promise<void> m_held, m_release;
    std::thread m_thread;
};

// What camera keys and drags change (and the flap, a key that needs no lock), as text to compare.
std::string CameraSettings()
{
    std::ostringstream text;
    // Seventeen digits tell any two different doubles apart, so equal text means equal settings
    // and not merely close ones.
    text.precision(17);
    text << "orbit " << G.orbit_distance << " " << G.orbit_azimuth << " " << G.orbit_azimuth_set << " "
         << G.orbit_elevation << ", chase " << G.chase_distance << ", tower " << G.tower_x << " " << G.tower_y << " "
         << G.tower_z << " zoom " << G.tower_zoom << " from " << G.tower_init[0] << " " << G.tower_init[1] << " "
         << G.tower_init[2] << ", helm zoom " << G.zoom_steps << ", flap " << G.flap;
    return text.str();
}

TEST_F(ViewInputTest, CameraKeysAndDragsWaitForTheWorldLockAndLandInOrder)
{
    craft* viewed = zephro_dbm_add(1);
    viewed->Ipos_X = 50000;
    viewed->Ipos_Y = 70000;
    viewed->Ipos_Z = 9000;
    G.view_craft = viewed;
    struct Case {
        const char* camera;
        int external, type;
        const char* keys;
        bool drag;   // both buttons, then a drag across the view
    };
    // Most cases end in f, the flap key that needs no lock. Typed after camera keys that are
    // waiting, it must wait behind them, or the flap in the compared text would change too early.
    const Case cases[] = {
        {"Helmview", 0, 0, "zzZf", false},
        {"Trailview", 1, 1, "[[]f", false},
        {"Orbitview fixed", 1, 3, "[,=-f", true},
        {"Orbitview varying", 1, 2, ".]", true},
        {"Pylonview", 1, 4, "T.-z[f", false},
    };
    const auto play = [](CViewInput& input, const Case& c) {
        bool in = true;
        // The call stands left of the && so that it is made even after an earlier key answered
        // false; the other way round, the remaining keys would never be typed.
        for (const char* key = c.keys; *key; ++key) in = input.TypeChar(*key, 1) && in;
        if (c.drag) {
            // Left and then right button down. The first move sets the point the drag starts from,
            // the second drags 400 to the right: half of the 800 wide view, 4.5 radians by the
            // scale in the mouse test.
            input.OnButton(true, true);
            input.OnButton(false, true);
            in = input.OnMouseMove(100, 100) && in;
            in = input.OnMouseMove(500, 250) && in;
            input.OnButton(true, false);
            input.OnButton(false, false);
        }
        return in;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        G.eye.external = c.external;
        G.camera_type = c.type;
        zephro_tower_set_start(1000, 2000, 3000);
        // What they do with the world free...
        const global_state before = G;
        // The camera code keeps state of its own outside G, so both copies are needed to give the
        // second pass the same start as the first.
        const camera_state cameraBefore = zephro_camera_state();
        const std::string unchanged = CameraSettings();
        WorldLockHost freeHost;
        CViewInput free{freeHost};
        ASSERT_TRUE(play(free, c));
        const std::string expected = CameraSettings();
        // Without this a case whose keys did nothing would pass the comparison below for no
        // reason.
        ASSERT_NE(expected, unchanged) << "the keys changed nothing";
        G = before;
        zephro_camera_state() = cameraBefore;

        // ...they do once the tick lets the world go, and nothing before.

        WorldLockHost host;
        CViewInput waiting{host};
        {
            // Released at the end of this block, before the pending input is applied below.
            const WorldHeldElsewhere tick;
            EXPECT_FALSE(play(waiting, c));
            EXPECT_EQ(CameraSettings(), unchanged) << "changed while the tick held the world";
            // Trying again while the world is still held must fail and keep the queue, not lose
            // the keys.
            EXPECT_FALSE(waiting.ApplyPending());
        }
        EXPECT_TRUE(waiting.ApplyPending());
        EXPECT_FALSE(waiting.HasPending());
        // Order shows in the result because of the limits: from zoom 0, a Z typed before the two z
        // would be lost at the floor, while after them it takes zoom away.
        EXPECT_EQ(CameraSettings(), expected) << "not as if typed with the world free";
    }
}

TEST_F(ViewInputTest, MouseMapping)
{
    // No button: the mouse stick, which a drag alone does not take from its rest at START.
    G.mouse_unmoved = 1;
    // The left button alone drags the throttle, so the stick still counts as unmoved; the move
    // without buttons is what clears the flag.
    input.MouseControl(0, 150, 1, 0, 0);
    EXPECT_EQ(G.mouse_unmoved, 1);
    input.MouseControl(100, 200, 0, 0, 0);
    EXPECT_EQ(G.mouse_x, 100);
    EXPECT_EQ(G.mouse_y, 200);
    EXPECT_EQ(G.mouse_unmoved, 0);

    // Left drags the throttle, top edge full.
    input.MouseControl(0, 150, 1, 0, 0);
    // 150 of 600 from the top is a quarter, and 1 - 0.25 gives 0.75. At -50, above the view, the
    // result would exceed 1 and is limited.
    EXPECT_FLOAT_EQ(G.throttle, 0.75f);
    input.MouseControl(0, -50, 1, 0, 0);
    EXPECT_FLOAT_EQ(G.throttle, 1.0f);

    // Right drags the rudder, left of centre positive.
    input.MouseControl(200, 0, 0, 1, 0);
    // The centre is at 400, so x = 200 lies half of the way to the left edge: (400 - 200) / 400 =
    // 0.5.
    EXPECT_FLOAT_EQ(G.stick_yaw, 0.5f);

    // Both buttons in Orbitview: a full-width drag turns 9 radians; elevation stops at pi/2.
    G.eye.external = 1;
    G.camera_type = 3;
    G.orbit_azimuth = 0.0;
    G.orbit_elevation = 0.0;
    // The first call with both buttons sets the reference point and turns nothing; had it counted
    // from the rudder drag at x = 200, the azimuth would not come out at 9.
    input.MouseControl(0, 0, 1, 1, 0);
    input.MouseControl(800, 5000, 1, 1, 0);
    EXPECT_NEAR(G.orbit_azimuth, 9.0, 1e-12);
    EXPECT_DOUBLE_EQ(G.orbit_elevation, 1.5707963268);

    // A view with no area maps nothing (and divides by nothing).
    G.view_width = 0;
    // A value no mapping produced, so any write to it would show.
    G.mouse_x = 7;
    input.MouseControl(100, 100, 0, 0, 0);
    input.MouseControl(100, 100, 1, 0, 0);
    EXPECT_EQ(G.mouse_x, 7);
    EXPECT_TRUE(std::isfinite(G.throttle));
}

// The orbit camera's distance, azimuth and elevation.
std::vector<double> OrbitSettings() { return {G.orbit_distance, G.orbit_azimuth, G.orbit_elevation}; }

// The real program on the demo flight: the stick stays neutral through a resize after START until
// the pointer moves, and camera keys typed while a tick holds the world wait for it and all land.
TEST(ViewInputProgramTest, TheStickAndTheCameraKeysInTheRunningProgram)
{
    TOVREK_RERUN_UNDER_XVFB("ViewInputProgramTest.*");
    testsupport::DemoCopy demo;
    testsupport::ProgramApplication application;
    testsupport::BoxWatcher boxes;
    {
        // The block ends the program object while the Qt application still exists, and lets the
        // check for message boxes at the end cover the shut-down too.
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        ASSERT_TRUE(testsupport::WaitUntilUp(frame));
        frame.RunCommand(ID_START);
        ASSERT_TRUE(view->IsRunning()) << (boxes.texts.empty() ? "" : boxes.texts.back());
        const int width = view->width();
        frame.resize(frame.width() + 346, frame.height() + 120);
        // The resize reaches the view through events, so wait for the new width and then for some
        // drawn frames before looking at the centre and the stick.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return view->width() != width; }, 10000));
        ASSERT_TRUE(testsupport::PumpFrames(view, 5));
        {
            // The run goes on during the test, so G is read under the lock to keep a tick from
            // changing it between two checks.
            std::lock_guard<std::recursive_mutex> lock(WorldLock());
            EXPECT_EQ(G.view_center_x, view->width() / 2);
            EXPECT_FLOAT_EQ(G.stick_roll, 0.0f) << "the view grew from " << width << " to " << view->width();
            EXPECT_FLOAT_EQ(G.stick_pitch, 0.0f);
        }

        frame.RunCommand(ID_ORBITVIEW_FIXED);
        ASSERT_TRUE(testsupport::PumpFrames(view, 2));
        std::vector<double> expected;
        {
            std::lock_guard<std::recursive_mutex> lock(WorldLock());
            ASSERT_EQ(G.camera_type, 3);
            const std::vector<double> now = OrbitSettings();
            // The three steps are made directly to learn the result the keys must reach, then
            // undone. The lock stays held throughout, so no tick sees the moved camera.
            zephro_orbit_nearer();
            zephro_orbit_left();
            zephro_orbit_up();
            expected = OrbitSettings();
            G.orbit_distance = now[0];
            G.orbit_azimuth = now[1];
            G.orbit_elevation = now[2];
        }
        std::vector<double> before;
        {
            const WorldHeldElsewhere tick;
            before = OrbitSettings();
            for (const auto& [key, text] : {std::pair{Qt::Key_BracketLeft, "["}, {Qt::Key_Comma, ","}, {Qt::Key_Equal, "="}}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
                QApplication::sendEvent(view, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromLatin1(text));
                QApplication::sendEvent(view, &release);
            }
            // Gives keys that were queued again a chance to act while the world is still held,
            // which they must not take.
            QApplication::processEvents();
            EXPECT_EQ(OrbitSettings(), before) << "a key moved the camera while the tick held the world";
        }
        // Exact equality works because the waiting keys repeat the same steps from the same values
        // in the same order; a lost key would leave one of the three settings behind.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return OrbitSettings() == expected; }, 10000))
            << "the keys that waited did not all land";
        EXPECT_TRUE(testsupport::StopTheRun(frame));
    }
    // The text is read only when the check fails, that is when the list has a first entry.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

}  // namespace
