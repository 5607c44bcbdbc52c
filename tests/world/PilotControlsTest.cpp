#include <gtest/gtest.h>

#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/PilotControls.h"

namespace {

class PilotControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        G.view_center_x = 400;
        G.view_center_y = 300;
        G.hud_cursor_x = 400;
        G.hud_cursor_y = 300;
        selected.clear();
        PilotControlsHooks().station_next = [](craft* rec) { selected.push_back(rec); };
    }
    void TearDown() override { PilotControlsHooks().station_next = [](craft*) {}; }

    static inline std::vector<craft*> selected;
};

}  // namespace

TEST_F(PilotControlsTest, SquareLawTableWithItsClamps)
{
    struct Case {
        int32_t input, minimum, center, maximum;
        float deflection;
        int32_t minimum_after, maximum_after;
    };
    const Case cases[] = {
        {400, 0, 400, 800, 0.0f, 0, 800},          // at the centre
        {800, 0, 400, 800, 1.0f, 0, 800},          // right edge
        {600, 0, 400, 800, 0.25f, 0, 800},         // halfway
        {200, 0, 400, 800, -0.25f, 0, 800},        // square law keeps the sign
        {0, 0, 400, 800, -1.0f, 0, 800},
        {1000, 0, 400, 800, 1.0f, 0, 1000},        // beyond the maximum: it widens, deflection 1
        {-50, 0, 400, 800, -1.0f, -50, 800},
        {700, 0, 400, 1000, 0.25f, 0, 1000},       // each side scales on its own
        {0, 0, 0, 0, 0.0f, 0, 0},                  // a view of no size: both sides zero wide
        {10, 0, 10, 10, 0.0f, 0, 10},              // zero-wide upper side
        {5, 0, 10, 10, -0.25f, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " in " << c.minimum << "/" << c.center << "/" << c.maximum);
        int32_t minimum = c.minimum, maximum = c.maximum;
        EXPECT_FLOAT_EQ(zephro_stick_deflection(c.input, &minimum, c.center, &maximum), c.deflection);
        EXPECT_EQ(minimum, c.minimum_after);
        EXPECT_EQ(maximum, c.maximum_after);
    }
}

TEST_F(PilotControlsTest, MouseStickFromCentreToEdges)
{
    zephro_input_init();
    zephro_stick_calibrate();
    struct Case {
        int32_t x, y;
        float roll, pitch;
    };
    const Case cases[] = {{400, 300, 0, 0}, {800, 300, 1, 0}, {600, 150, 0.25f, -0.25f}, {0, 600, -1, 1}};
    for (const Case& c : cases) {
        G.mouse_x = c.x;
        G.mouse_y = c.y;
        zephro_read_controls();
        EXPECT_FLOAT_EQ(G.stick_roll, c.roll);
        EXPECT_FLOAT_EQ(G.stick_pitch, c.pitch);
        EXPECT_EQ(G.stick_x_input, c.x);
    }

    // The neutral point follows the view centre after a resize.
    G.view_center_x = 500;
    zephro_mouse_center();
    G.mouse_x = 500;
    zephro_read_controls();
    EXPECT_FLOAT_EQ(G.stick_roll, 0.0f);
}

TEST_F(PilotControlsTest, TheStickRestsAtItsCentreUntilThePointerMoves)
{
    // START in a view 654 pixels wide: the pointer is held at the centre, the stick calibrated there.
    G.view_center_x = 327;
    G.view_center_y = 200;
    zephro_input_init();
    zephro_stick_calibrate();
    G.mouse_x = 327;
    G.mouse_y = 200;
    G.mouse_unmoved = 1;
    // The window grows to 1000 pixels before the first frame, which takes the new centre, and
    // again after it; the pointer has not moved.
    G.view_center_x = 500;
    G.view_center_y = 350;
    zephro_mouse_center();
    zephro_read_controls();
    EXPECT_FLOAT_EQ(G.stick_roll, 0.0f);
    EXPECT_FLOAT_EQ(G.stick_pitch, 0.0f);
    G.view_center_x = 640;
    zephro_read_controls();
    EXPECT_FLOAT_EQ(G.stick_roll, 0.0f);

    // The pointer moves: from now on it is the stick.
    G.mouse_unmoved = 0;
    G.mouse_x = 750;
    zephro_read_controls();
    EXPECT_GT(G.stick_roll, 0.0f);
}

TEST_F(PilotControlsTest, RudderAndThrottleFromTheirAxes)
{
    zephro_input_init();
    G.rudder_source = 1;
    G.rudder_min = 0;
    G.rudder_center = 100;
    G.rudder_max = 200;
    G.rudder_input = 150;
    G.throttle_source = 2;
    G.throttle_input = 255;
    zephro_read_controls();
    EXPECT_FLOAT_EQ(G.stick_yaw, 0.25f);
    EXPECT_FLOAT_EQ(G.throttle, 0.001f);  // equal to the largest seen

    G.throttle_input = 0;
    zephro_read_controls();
    EXPECT_FLOAT_EQ(G.throttle, 0.255f);  // a span under 1000 divides by 1000
    EXPECT_EQ(G.throttle_min_seen, 0);

    G.throttle_input = 2000;
    zephro_read_controls();
    G.throttle_input = 500;
    zephro_read_controls();
    EXPECT_FLOAT_EQ(G.throttle, 0.75f);  // |500 - 2000| / 2000
}

TEST_F(PilotControlsTest, HeadAnglesSettleFromTheCursor)
{
    // Halving toward zero has two resting points: -982 reached from below, -981 from above.
    G.head_azimuth = 3000;
    G.head_elevation = -3000;
    for (int i = 0; i < 40; ++i) zephro_read_controls();
    EXPECT_EQ(G.head_azimuth, 0);
    EXPECT_EQ(G.head_elevation, -982);
    G.head_elevation = 0;
    for (int i = 0; i < 40; ++i) zephro_read_controls();
    EXPECT_EQ(G.head_elevation, -981);

    G.hud_cursor_x = 0;           // left edge: +32768, averaged in
    G.hud_cursor_y = 100000;      // far off the view: clamped, no overflow
    G.head_azimuth = 0;
    G.head_elevation = 0;
    zephro_read_controls();
    EXPECT_EQ(G.head_azimuth, 16384);
    EXPECT_EQ(G.head_elevation, -16384 - 491);

    G.view_center_x = G.view_center_y = 0;  // no centre yet: angle 0
    G.head_azimuth = 1001;
    G.head_elevation = 0;
    zephro_read_controls();
    EXPECT_EQ(G.head_azimuth, 500);
    EXPECT_EQ(G.head_elevation, -491);
}

TEST_F(PilotControlsTest, FireAndSelectRequestsAreCarriedOutAndCleared)
{
    zephro_dbm_init();
    craft* own = zephro_dbm_add(1);
    ASSERT_NE(own, nullptr);
    G.own_craft = own;
    own->station = -1;  // no station selected: the fire launches nothing
    G.fire_count = 1;
    G.select_count = 2;
    const craft* before = G.craft_list;
    zephro_read_controls();
    EXPECT_EQ(G.craft_list, before);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], own);
    EXPECT_EQ(G.fire_count, 0);
    EXPECT_EQ(G.select_count, 0);

    // With the joystick the mouse is not read and the joystick step keeps the requests.
    G.input_device = 2;
    G.fire_count = 1;
    G.mouse_x = 800;
    G.stick_roll = 0.5f;
    zephro_read_controls();
    EXPECT_EQ(G.fire_count, 1);
    EXPECT_FLOAT_EQ(G.stick_roll, 0.5f);
}

TEST_F(PilotControlsTest, DefaultsResetAndCalibration)
{
    G.input_device = 2;
    zephro_input_init();
    EXPECT_EQ(G.stick_source, 2);
    EXPECT_EQ(G.rudder_source, 1);
    EXPECT_EQ(G.throttle_source, 2);
    EXPECT_EQ(G.stick_x_center, 0);
    EXPECT_FLOAT_EQ(G.throttle, 0.05f);
    EXPECT_EQ(G.throttle_min_seen, 255);
    G.stick_x_input = 1200;
    G.stick_y_input = 800;
    zephro_stick_calibrate();
    EXPECT_EQ(G.stick_x_min, 700);
    EXPECT_EQ(G.stick_x_max, 1700);
    EXPECT_EQ(G.stick_y_center, 800);
    zephro_mouse_center();  // the joystick keeps its own centre
    EXPECT_EQ(G.stick_x_center, 1200);

    G.input_device = 0;
    zephro_input_init();
    EXPECT_EQ(G.stick_source, 0);
    EXPECT_EQ(G.stick_x_center, 400);
    zephro_stick_calibrate();
    EXPECT_EQ(G.stick_y_min, 0);
    EXPECT_EQ(G.stick_y_max, 600);

    G.stick_roll = 0.3f;
    G.flap = 1;
    G.throttle_input = 99;
    zephro_controls_reset();
    EXPECT_FLOAT_EQ(G.stick_roll, 0.0f);
    EXPECT_FLOAT_EQ(G.flap, 0.0f);
    EXPECT_EQ(G.throttle_input, 0);
    EXPECT_FLOAT_EQ(G.throttle, 0.45f + 0.001f);
}
