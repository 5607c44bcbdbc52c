// The joystick formula, the poll's trims and buttons, and a real SDL virtual joystick.
#include <gtest/gtest.h>

#include <SDL.h>

#include "shell/dialogs/JoystickDlg.h"
#include "support/CraftTypes.h"
#include "support/FreshWorld.h"
#include "world/CraftSystems.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

// Every test starts from reset globals in G with a run going on. Most of them script CJoystickDlg
// through its reader callback, call Open or Poll, and then read the results from G and the
// dialog's trims; the last one drives the dialog's own reader from a virtual SDL device.
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        // Set after the defaults, which could otherwise overwrite them. In state 7 Poll writes the
        // controls; in state 4 it leaves them alone.
        G.run_state = 7;
        G.throttle_source = 2;
        G.rudder_source = 1;
    }
    // A device over 0..65535, as the SDL reading is shifted to.
    void Calibrate(CJoystickDlg& dlg)
    {
        for (int a = 0; a < 4; ++a) {
            dlg.m_fScale[a] = 1.0f / 65535.0f;
            dlg.m_fOffset[a] = 0.0f;
        }
        dlg.m_fZMax = 65535.0f;
    }
};

TEST_F(JoystickTest, AxisFormulaWithTheDefaults)
{
    struct Case {
        int32_t p;
        float expected;
    };
    // The raw value is scaled to 0..1, then centred and doubled: 49151 / 65535 = 0.7499962, less
    // 0.5, times 2 = 0.4999924. The 32767 case comes to about -0.000015, which the dead zone turns
    // into 0.
    const Case cases[] = {{32767, 0.0f}, {65535, 1.0f}, {0, -1.0f}, {49151, 0.49999237f}};
    for (const Case& c : cases)
        EXPECT_NEAR(JoystickAxisValue(c.p, 0.0f, 1.0f / 65535.0f, 0.0f, kAxisX), c.expected, 1e-5) << c.p;

    // A bound itself is kept; only values strictly inside the dead zone become 0.
    G.axis_bias[kAxisX] = 0.0f;
    // With no bias, a scale of 1 and a raw 0, the result is the fourth argument, the trim, alone.
    // So 0.05 lands on the dead zone's bound and 0.04 inside it.
    G.axis_scale[kAxisX] = 1.0f;
    EXPECT_FLOAT_EQ(JoystickAxisValue(0, 0.0f, 1.0f, 0.05f, kAxisX), 0.05f);
    EXPECT_FLOAT_EQ(JoystickAxisValue(0, 0.0f, 1.0f, 0.04f, kAxisX), 0.0f);

    // An axis whose minimum equals its maximum has no range: it reads 0, not infinity.
    EXPECT_EQ(JoystickAxisValue(100, 0.0f, 0.0f, 0.0f, kAxisX), 0.0f);
}

TEST_F(JoystickTest, PollAppliesTrimsThrottleAndButtons)
{
    CJoystickDlg dlg;
    Calibrate(dlg);
    int launches = 0;
    int selects = 0;
    dlg.launch = [&] { ++launches; };
    dlg.stationNext = [&] { ++selects; };
    JoystickReading reading;
    reading.axis[kAxisX] = reading.axis[kAxisY] = reading.axis[kAxisR] = 32767;
    reading.axis[kAxisZ] = 65535;
    reading.hat = 9000;
    // The reader captures the reading by reference, so changes made to it further down reach the
    // next Poll.
    dlg.reader = [&](JoystickReading& r) {
        r = reading;
        return true;
    };
    // Each poll with the hat held adds a trim step of 0.005, so ten give 0.05. The trim is added
    // before the axis scale of 2, hence a roll of 0.1.
    for (int i = 0; i < 10; ++i) dlg.Poll();
    EXPECT_NEAR(dlg.m_fTrimX, 0.05f, 1e-6);
    EXPECT_NEAR(G.stick_roll, 0.1f, 1e-4);
    EXPECT_EQ(G.throttle, 0.0f) << "Z at its maximum is idle";

    reading.hat = -1;
    reading.axis[kAxisZ] = 0;
    reading.button1 = true;
    // Counting from 0, four polls with the button down launch nothing; the fifth launches and puts
    // the count back to 0.
    G.fire_count = 0;
    for (int i = 0; i < 4; ++i) dlg.Poll();
    EXPECT_EQ(launches, 0);
    dlg.Poll();
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(G.fire_count, 0);
    EXPECT_FLOAT_EQ(G.throttle, 1.0f);

    reading.button1 = false;
    reading.button2 = true;
    // Starting at 3, the second poll brings the count to five, so exactly one select follows.
    G.select_count = 3;
    dlg.Poll();
    dlg.Poll();
    EXPECT_EQ(selects, 1);

    // Outside a run nothing is written.
    G.run_state = 4;
    G.stick_roll = 0.25f;
    dlg.Poll();
    EXPECT_EQ(G.stick_roll, 0.25f);
}

TEST_F(JoystickTest, TheSelectButtonStepsTheOwnCraftsStations)
{
    testsupport::FreshWorld();
    G.run_state = 7;
    CraftTypeTable types;
    craft* own = zephro_dbm_add(1);
    // The craft keeps a pointer into the type table, so the table has to outlive the polls.
    own->geom = &types.Jet();
    zephro_stations_init(own, G.craft_types, &G.mode);
    G.own_craft = own;
    CJoystickDlg dlg;
    Calibrate(dlg);
    JoystickReading reading;
    reading.button2 = true;
    dlg.reader = [&](JoystickReading& r) {
        r = reading;
        return true;
    };
    G.select_count = 0;
    // No stationNext callback is set, so the dialog itself steps the craft's station.
    for (int i = 0; i < 10; ++i) dlg.Poll();
    EXPECT_EQ(1, own->station);  // every fifth poll with the button down
}

TEST_F(JoystickTest, ALostJoystickFallsBackAndLeavesTheControls)
{
    CJoystickDlg dlg;
    dlg.reader = [](JoystickReading&) { return false; };
    G.throttle_mouse = 1;
    dlg.Open();
    EXPECT_EQ(G.stick_source, 0);
    EXPECT_EQ(G.rudder_source, 0);
    EXPECT_EQ(G.throttle_source, 1);
    G.stick_roll = 0.3f;
    for (int i = 0; i < 100; ++i) dlg.Poll();
    EXPECT_EQ(G.stick_roll, 0.3f);
}

TEST_F(JoystickTest, DialogRules)
{
    CJoystickDlg dlg;
    dlg.reader = [](JoystickReading&) { return false; };
    // The device counts as chosen and opened even though the reader fails.
    dlg.OnUseJoystick(true);
    EXPECT_EQ(G.input_device, 2);
    EXPECT_EQ(dlg.m_bOpened, 1);
    dlg.OnThrottleMouse(false);
    EXPECT_EQ(G.throttle_source, 2);
    dlg.OnRudderMouse(false);
    EXPECT_EQ(G.rudder_source, 1);
    dlg.OnUseJoystick(false);
    EXPECT_EQ(G.input_device, 0);
    EXPECT_EQ(dlg.m_bOpened, 0);

    // A trim step stored just below 0.005 shows the file's 0.005, not a truncated 0.004.
    G.trim_step[0] = 0.005f;
    const JoystickSlider trim = JoystickSliderAt(16);
    EXPECT_EQ(JoystickSliderPosition(trim), 5);
    EXPECT_EQ(JoystickSliderText(trim), "0.005");
    // Slider positions are thousandths: 20 is stored as 0.02.
    JoystickSliderStore(trim, 20);
    EXPECT_FLOAT_EQ(G.trim_step[0], 0.02f);
    EXPECT_EQ(JoystickSliderText(trim), "0.020");

    G.axis_scale[0] = 0.0f;
    CJoystickDlg::ResetDefaults();
    EXPECT_EQ(G.axis_scale[0], 2.0f);
    EXPECT_EQ(G.dead_zone[4], 0.0f);
}

TEST_F(JoystickTest, SdlVirtualJoystickThroughTheRealReader)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << "SDL cannot start: " << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 2, 1);
    if (index < 0) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        FAIL() << "no virtual joystick: " << why;
    }
    // The test needs a handle of its own, because the virtual axes and hat are set through it.
    SDL_Joystick* device = SDL_JoystickOpen(index);
    ASSERT_NE(device, nullptr);
    SDL_JoystickSetVirtualAxis(device, 0, 32767);   // X full right
    SDL_JoystickSetVirtualAxis(device, 1, 0);       // Y centred
    SDL_JoystickSetVirtualAxis(device, 2, -32768);  // Z full forward
    SDL_JoystickSetVirtualAxis(device, 3, -32768);  // R full left
    SDL_JoystickUpdate();
    {
        CJoystickDlg dlg;
        // Open takes a first reading itself, so the controls are set before any Poll. The signed
        // SDL values are shifted up by 32768: -32768 becomes 0, which is full throttle on Z but
        // full left on R.
        dlg.Open();
        EXPECT_FLOAT_EQ(G.stick_roll, 1.0f);
        EXPECT_FLOAT_EQ(G.stick_pitch, 0.0f);
        EXPECT_FLOAT_EQ(G.throttle, 1.0f);
        EXPECT_FLOAT_EQ(G.stick_yaw, -1.0f);

        SDL_JoystickSetVirtualHat(device, 0, SDL_HAT_UP);
        SDL_JoystickSetVirtualAxis(device, 0, 0);
        dlg.Poll();
        EXPECT_NEAR(dlg.m_fTrimY, -0.005f, 1e-7);
        EXPECT_NEAR(G.stick_roll, 0.0f, 1e-6);
    }
    // The dialog's block has ended by now, so it is gone before the device is closed and detached
    // and the subsystem shut down.
    SDL_JoystickClose(device);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
