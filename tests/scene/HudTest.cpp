#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "scene/Hud.h"
#include "scene/SceneTransforms.h"
#include "support/OffscreenGL.h"
#include "world/EntityDatabase.h"
#include "support/FreshWorld.h"

namespace {

constexpr double kUnitsPerFoot = 26.91521512;

TEST(HudFormatTest, NumbersRightAlignedInTheirFields)
{
    struct IntCase {
        int32_t value;
        const char* six;
        const char* seven;
    };
    const IntCase ints[] = {
        {123, "   123", "    123"},
        {-99999, "-99999", " -99999"},
        {-100000, "-1e+05", "-100000"},
        {1000000, " 1e+06", "1000000"},
        {10000000, " 1e+07", "1.0e+07"},
    };
    for (const IntCase& c : ints) {
        char six[7], seven[8];
        hud_format_int6(c.value, six, sizeof six);
        hud_format_int7(c.value, seven, sizeof seven);
        EXPECT_STREQ(six, c.six) << c.value;
        EXPECT_STREQ(seven, c.seven) << c.value;
    }
    // Longer than the field: cut, the last byte stays the terminator.
    char seven[8];
    hud_format_int7(-1000000, seven, sizeof seven);
    EXPECT_STREQ(seven, "-1.0e+0");

    struct FixedCase {
        double x;
        const char* one;
        const char* two;
    };
    const FixedCase fixed[] = {
        {12.34, "   12.3", "  12.34"},
        {0.5, "    0.5", "   0.50"},
        {-0.5, "   -0.5", "  -0.50"},
        {0.75, "    0.8", "   0.75"},
        {0.05, "    0.1", "   0.05"},
        {-0.05, "   -0.1", "  -0.05"},
        {-12.3, "  -12.3", " -12.30"},
        {0.0, "    0.0", "   0.00"},
        // Rounded to the figures shown, not cut: a load factor of 0.997 reads 1.0.
        {0.997, "    1.0", "   1.00"},
        {0.94, "    0.9", "   0.94"},
        {-0.997, "   -1.0", "  -1.00"},
        {0.0449, "    0.0", "   0.04"},
        {0.0051, "    0.0", "   0.01"},
        {-0.0051, "    0.0", "  -0.01"},
        {9.996, "   10.0", "  10.00"},
    };
    for (const FixedCase& c : fixed) {
        char one[8], two[8];
        hud_format_fixed1(c.x, one, sizeof one);
        hud_format_fixed2(c.x, two, sizeof two);
        EXPECT_STREQ(one, c.one) << c.x;
        EXPECT_STREQ(two, c.two) << c.x;
    }
}

TEST(HudFormatTest, ShootCueNeedsThePipperNearTheCentreAndOnTheTarget)
{
    struct Case {
        int32_t px, py, tx, ty;
        bool shoot;
    };
    const Case cases[] = {
        {300, 0, 200, 0, true},     // 100 from the target, 300 from the centre
        {300, 0, 150, 0, false},    // 150 from the target
        {300, 0, 151, 0, true},     // 149
        {649, -649, 600, -600, true},
        {650, 0, 600, 0, false},    // too far from the centre
        {0, 0, 0, 150, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hud_shoot_cue(c.px, c.py, c.tx, c.ty), c.shoot) << c.px << "," << c.py << " " << c.tx << "," << c.ty;
}

class HudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::FreshWorld();
        craft_type_defaults(pilot_);
        pilot_.pilot_point[1] = 10.0f;
        pilot_.pilot_point[2] = 3.0f;
        craft_type_defaults(gun_);
        pilot_.stations[0].store_type = -1;
        pilot_.stations[0].count = 500;
        table_[0] = &pilot_;
        G.craft_types = table_;
        G.n_craft_types = 1;
        own_ = zephro_dbm_add(1);
        own_->geom = &pilot_;
        own_->station = -1;
        Level(own_);
        G.view_craft = own_;
        G.own_craft = own_;
        G.mode = 2;
        G.view_width = 800;
        G.view_height = 600;
        G.view_center_x = 400;
        G.view_center_y = 300;
        zephro_view_matrices();
    }

    // Wings level, nose north, at the origin of the world.
    static void Level(craft* rec)
    {
        std::memset(rec->axes, 0, sizeof rec->axes);
        rec->axes[0][0] = rec->axes[1][1] = rec->axes[2][2] = 1.0f;
        rec->coslat = rec->coslat_inv = 1.0f;
        rec->Ipos_X = rec->Ipos_Y = 1000000;
        rec->Ipos_Z = 100000;
    }

    // A pilot craft of another station at (east, north, up) world units from the own craft.
    craft* Other(int32_t east, int32_t north, int32_t up)
    {
        craft* c = zephro_dbm_add(1);
        c->status = static_cast<int16_t>((c->status & 0x0FFF) | kStatusLocal);
        c->Ipos_X = own_->Ipos_X + east;
        c->Ipos_Y = own_->Ipos_Y + north;
        c->Ipos_Z = own_->Ipos_Z + up;
        c->td.hostid = 4242;
        return c;
    }

    craft_type_rec pilot_{}, gun_{};
    craft_type_rec* table_[2] = {};
    craft* own_ = nullptr;
};

TEST_F(HudTest, HeadTurnedAwayOrNoCraftSwitchesTheHudOff)
{
    G.head_azimuth = 8193;
    G.weapon_mode = 1;
    zephro_hud_update();
    EXPECT_EQ(G.weapon_mode, 0);
    EXPECT_EQ(G.hud_parts, 0);

    G.head_azimuth = 8192;
    zephro_hud_update();
    EXPECT_EQ(G.hud_parts, 7);
    EXPECT_NE(G.weapon_mode, 0);

    // The allowances beyond the main symbology close for an external camera; a destroyed canopy
    // takes the main symbology.
    G.head_azimuth = 0;
    G.eye.external = 1;
    own_->damage = 1;
    zephro_hud_update();
    EXPECT_EQ(G.hud_parts, 0);
    EXPECT_EQ(G.weapon_mode, 0);

    G.view_craft = nullptr;
    G.weapon_mode = 5;
    zephro_hud_update();
    EXPECT_EQ(G.weapon_mode, 5);
}

TEST_F(HudTest, LandingModeHeightAndTexts)
{
    own_->gear_command = 1;
    G.hud_data.alpha = static_cast<float>(7.0 / 57.29578);
    G.hud_data.load_factor = 0.997f;
    G.hud_data.speed = 250.7f;
    G.hud_data.mach = 0.386f;
    G.hud_data.vertical_speed = -1236;
    own_->ground_height = static_cast<int32_t>(2000 * kUnitsPerFoot);

    // The HUD record holds whole feet, cut as the blocks write it; the craft's own height gives
    // the fraction, and the figure shown is rounded.
    struct Case {
        double altitude;  // feet
        int32_t shown;
        const char* text;
    };
    const Case heights[] = {
        {2123.0, 120, "   120"},    // 123 above ground
        {2099.0, 99, "    99"},
        {1877.0, -120, "  -120"},
        {2004.98, 5, "     5"},     // on the gear
        {2099.6, 100, "   100"},
        {2125.2, 130, "   130"},
        {2000 + 6000.7, 8001, "  8001"},   // above 5,000 over the ground: barometric
    };
    for (const Case& c : heights) {
        own_->Ipos_Z = static_cast<int32_t>(std::lround(c.altitude * kUnitsPerFoot));
        G.hud_data.altitude = static_cast<int32_t>(c.altitude);
        G.altitude_event = 0;
        zephro_hud_update();
        EXPECT_EQ(G.weapon_mode, 3);
        EXPECT_EQ(G.hud_agl, c.shown) << c.altitude;
        EXPECT_STREQ(G.hud_alt_text, c.text) << c.altitude;
        EXPECT_EQ(G.altitude_event, c.shown > 1000 ? 1 : 0) << c.altitude;
    }
    // 7 degrees of alpha in the landing mode is on speed: no alpha text.
    EXPECT_EQ(G.hud_alpha_shown, 0);
    EXPECT_STREQ(G.hud_g_text, " G  1.0");
    EXPECT_STREQ(G.hud_speed_text, "    251");
    // Above 100 feet the vertical speed is shown in tens.
    EXPECT_STREQ(G.hud_vs_text, " -1240");

    G.hud_data.alpha = static_cast<float>(5.26 / 57.29578);
    zephro_hud_update();
    EXPECT_EQ(G.hud_alpha_shown, 1);
    EXPECT_STREQ(G.hud_alpha_text, "    5.3");

    // Gear up, nothing ahead: the plain mode shows the Mach number.
    own_->gear_command = 0;
    zephro_hud_update();
    EXPECT_EQ(G.weapon_mode, 1);
    EXPECT_STREQ(G.hud_mach_text, "M  0.39");
}

TEST_F(HudTest, ClockBankPointerAndLadder)
{
    G.sim_clock = 1000000;
    own_->created_at = 1000000 - 125000;
    G.hud_data.roll = static_cast<int32_t>(50 * 182.0444444);
    own_->ang[0] = static_cast<int32_t>(100 * 182.0444444);
    zephro_hud_update();
    EXPECT_EQ(std::string(G.hud_clock_text + 2, 5), " 2:05");
    // 50 degrees of bank pins the pointer at 40 and hides it until the slow blink shows it.
    EXPECT_EQ(G.hud_bank_visible, 0);
    G.blink_slow = 1;
    zephro_hud_update();
    EXPECT_EQ(G.hud_bank_visible, 1);
    EXPECT_NEAR(G.hud_bank_pointer[0], -2900 * std::sin(-40 * M_PI / 180), 2);
    // 100 degrees of pitch: the ladder shows 80 turned by 180 degrees.
    EXPECT_NEAR(G.hud_ladder_pitch, 80 * 182.0444444, 2);
    EXPECT_NEAR(hud_ladder_roll, 180.0, 0.01);

    G.mode = 1;
    zephro_hud_update();
    EXPECT_EQ(std::string(G.hud_clock_text, 6), "  Obs ");
}

TEST_F(HudTest, AttitudesAtTheEndsOfTheRangeTurnOverInsteadOfOverflowing)
{
    // A peer's attitude of INT32_MIN once made the HUD negate it.
    for (int32_t angle : {INT32_MIN, INT32_MAX, INT32_MIN + 1}) {
        SCOPED_TRACE(angle);
        G.hud_data.heading = G.hud_data.roll = G.hud_data.pitch = angle;
        own_->ang[0] = own_->ang[1] = own_->ang[2] = angle;
        G.magnetic_correction = 10.0f;
        zephro_hud_update();
        EXPECT_EQ(G.hud_heading_offset & 0xFFFF,
                  static_cast<int32_t>((0u - static_cast<uint32_t>(angle) + 1820u) & 0xFFFFu));
        OffscreenGL gl{64, 64};
        if (gl.Ok()) zephro_hud_draw();
    }
}

TEST_F(HudTest, RadarPicksTheNearestCraftInsideTheFrustum)
{
    craft* far = Other(0, 20000, 0);
    craft* nearOne = Other(1000, 10000, 0);
    craft* aside = Other(30000, 10000, 0);
    craft* burning = Other(0, 5000, 0);
    burning->status |= kStatusExploding;
    nearOne->vel[1] = 100.0f;
    own_->dynamics.env.vel_body[1] = 300.0f;

    zephro_hud_update();
    EXPECT_EQ(G.target_lock, 1);
    EXPECT_EQ(G.target_craft, nearOne);
    EXPECT_EQ(G.weapon_mode, 2);
    EXPECT_EQ(G.target_range, 10000);
    EXPECT_NEAR(G.target_el, 0.2, 1e-3);
    EXPECT_NEAR(G.target_closure, 300 * kUnitsPerFoot - 100, 0.5);
    EXPECT_EQ(own_->td.target_hostid, 4242);
    EXPECT_EQ(far->in_view, 1);
    EXPECT_EQ(aside->in_view, 0);
    EXPECT_EQ(G.hud_target_visible, 1);

    // A target beyond the clamp box: box hidden, its screen place kept while the blink is off.
    nearOne->Ipos_X = own_->Ipos_X + 4900;
    far->Ipos_X = own_->Ipos_X + 25000;   // out of the frustum now
    G.hud_target_screen[0] = -7.0f;
    zephro_hud_update();
    EXPECT_EQ(G.target_craft, nearOne);
    EXPECT_EQ(G.hud_target_visible, 0);
    EXPECT_EQ(G.hud_target_x, 1900);
    EXPECT_EQ(G.hud_target_screen[0], -7.0f);

    // Nothing ahead: no lock, and the target word is cleared.
    nearOne->status |= kStatusExploding;
    zephro_hud_update();
    EXPECT_EQ(G.target_lock, 0);
    EXPECT_EQ(G.weapon_mode, 1);
    EXPECT_EQ(own_->td.target_hostid, 0);
}

TEST_F(HudTest, GunStationModesAndLabel)
{
    own_->station = 0;
    own_->station_count[0] = 320;
    zephro_hud_update();
    EXPECT_EQ(G.weapon_mode, 7);
    EXPECT_STREQ(G.hud_station_text, "    320");

    Other(0, 3000, 0);
    zephro_hud_update();
    EXPECT_EQ(G.weapon_mode, 8);
    EXPECT_EQ(G.target_lock, 1);
    EXPECT_STREQ(G.hud_range_text, "    0.0");
}

// Lit pixels of the frame, and their bounding box.
struct Lit {
    int count = 0, minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

// zoom < 1 shows the view as the middle of the frame, with what is drawn outside it around it.
Lit Render(OffscreenGL& gl, float zoom = 1.0f)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(zoom, zoom, 1.0f);
    zephro_hud_draw();
    const std::vector<uint8_t> px = gl.ReadAll();
    Lit lit;
    for (int y = 0; y < gl.Height(); ++y)
        for (int x = 0; x < gl.Width(); ++x)
            if (px[(static_cast<size_t>(y) * gl.Width() + x) * 4] > 128) {
                ++lit.count;
                lit.minX = std::min(lit.minX, x);
                lit.maxX = std::max(lit.maxX, x);
                lit.minY = std::min(lit.minY, y);
                lit.maxY = std::max(lit.maxY, y);
            }
    return lit;
}

TEST_F(HudTest, DrawsOnlyWhenSwitchedOnAndWhereTheSettingsPlaceIt)
{
    OffscreenGL gl{200, 200};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    glViewport(0, 0, 200, 200);
    G.view_width = G.view_height = 200;
    for (float& c : G.hud_color) c = 1.0f;
    G.hud_data.altitude = 12345;
    zephro_hud_update();
    ASSERT_EQ(G.weapon_mode, 1);

    // Pilot's view, centred: the HUD draws around the middle.
    const Lit pilot = Render(gl);
    EXPECT_GT(pilot.count, 200);
    EXPECT_LT(pilot.minX, 100);
    EXPECT_GT(pilot.maxX, 100);

    G.hud_mode = 0;
    EXPECT_EQ(Render(gl).count, 0);
    G.hud_mode = 2;
    G.weapon_mode = 0;
    EXPECT_EQ(Render(gl).count, 0);
    G.weapon_mode = 1;

    // Cross hairs add lines.
    G.hud_cross_hairs = 1;
    EXPECT_GT(Render(gl).count, pilot.count);
    G.hud_cross_hairs = 0;

    // External camera with the default place (70, -23): right of and below the middle of the
    // view, where the orbit camera shows the craft; in a square view the HUD's window is widened
    // to the speed text and moved in from the right and bottom edges (x 0.15..0.97, y -0.97..0.13).
    G.eye.external = 1;
    G.hud_size = 0.0002f;
    G.hud_x = 70;
    G.hud_y = -23;
    const Lit outside = Render(gl);
    EXPECT_GT(outside.count, 50);
    EXPECT_GE(outside.minX, static_cast<int>(1.15 * 100) - 1);
    EXPECT_LE(outside.maxX, static_cast<int>(1.97 * 100) + 1);
    EXPECT_GE(outside.minY, static_cast<int>(0.03 * 100) - 1);
    EXPECT_LE(outside.maxY, static_cast<int>(1.13 * 100) + 1);

    // Bigger size: more of the HUD shows.
    G.hud_size = 0.0003f;
    EXPECT_GT(Render(gl).count, outside.count);
}

TEST(HudWindowTest, AnOutsideViewKeepsItsHudWholeInsideTheView)
{
    // The default place (70, -23) reaches past the right and bottom edges (x 0.35..1.05,
    // y -1.03..0.07); other settings and window shapes reach farther.
    const hud_window set = hud_settings_window(0.0002, 70, -23);
    EXPECT_NEAR(set.left, 0.35, 1e-9);
    EXPECT_NEAR(set.right, 1.05, 1e-9);
    EXPECT_NEAR(set.bottom, -1.03, 1e-9);
    EXPECT_NEAR(set.top, 0.07, 1e-9);

    struct Setting {
        double size, x, y;
    };
    const Setting settings[] = {{0.0002, 70, -23}, {0.0006, 0, 0}, {0.0002, 100, 100}, {0.0003, -300, 50}, {0.002, 70, -23}};
    // Window shapes: tall, square, the default window's view (655 x 416), the same with the charts
    // shown (655 x 190), wide, a strip.
    const double aspects[] = {0.4, 1.0, 655.0 / 416.0, 655.0 / 190.0, 2.5, 6.0};
    const double edge = 1.0 - kHudViewMargin;
    for (const Setting& c : settings) {
        for (double a : aspects) {
            SCOPED_TRACE(::testing::Message() << "size " << c.size << " at (" << c.x << ", " << c.y << "), aspect " << a);
            const hud_window w = hud_fit_window(c.size, c.x, c.y, a);
            // Inside the view, off its edges.
            EXPECT_GE(w.left, -edge - 1e-9);
            EXPECT_LE(w.right, edge + 1e-9);
            EXPECT_GE(w.bottom, -edge - 1e-9);
            EXPECT_LE(w.top, edge + 1e-9);
            EXPECT_GT(w.size, 0.0);
            EXPECT_LE(w.size, c.size);
            // The speed text, the bank scale and the heading labels lie inside the window.
            const hud_scale unit = hud_units_scale(w.size, a);
            const double cx = w.x / 100, cy = w.y / 100;
            EXPECT_LE(w.left, cx - 2050 * unit.x + 1e-9);
            EXPECT_GE(w.right, cx + 1862 * unit.x - 1e-9);
            EXPECT_LE(w.bottom, cy - 2240 * unit.y + 1e-9);
            EXPECT_GE(w.top, cy + 660 * unit.y - 1e-9);
        }
    }
    // Where the settings' window already lies inside the view, it is kept as set.
    const hud_window inside = hud_fit_window(0.0002, 50, -10, 655.0 / 416.0);
    const hud_window asSet = hud_settings_window(0.0002, 50, -10);
    EXPECT_DOUBLE_EQ(inside.size, 0.0002);
    EXPECT_DOUBLE_EQ(inside.left, asSet.left);
    EXPECT_DOUBLE_EQ(inside.top, asSet.top);
    EXPECT_DOUBLE_EQ(inside.x, 50);
}

TEST_F(HudTest, TheHudKeepsItsProportionsAtAnyViewShape)
{
    // A HUD unit spans as many pixels across a view as up it, and as large a part of its height
    // (as many degrees of the scene) at any width.
    for (double a : {0.5, 1.0, 655.0 / 416.0, 655.0 / 190.0, 4.0}) {
        const hud_scale unit = hud_units_scale(0.0002, a);
        const double height = 400.0, width = a * height;
        EXPECT_NEAR(unit.x * width / 2, unit.y * height / 2, 1e-12) << "aspect " << a;
        EXPECT_DOUBLE_EQ(unit.y, 0.0002) << "aspect " << a;
    }

    // Drawn: the fixed symbology (modeling leaves out the ladder and the markers, whose place
    // moves) spans the same shape in pixels in a square, a wide, a tall and the default view.
    OffscreenGL gl{800, 800};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    for (float& c : G.hud_color) c = 1.0f;
    G.mode = 3;
    G.eye.external = 1;
    G.hud_size = 0.0002f;
    G.hud_x = 0;
    G.hud_y = 0;
    G.hud_data.altitude = 12345;
    const int sizes[][2] = {{500, 500}, {655, 416}, {800, 232}, {400, 700}};
    double shape = 0.0, part = 0.0;
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1]);
        glViewport(0, 0, size[0], size[1]);
        G.view_width = size[0];
        G.view_height = size[1];
        zephro_hud_update();
        const Lit lit = Render(gl);
        ASSERT_GT(lit.count, 100);
        const double across = lit.maxX - lit.minX + 1, up = lit.maxY - lit.minY + 1;
        // From the heading labels (660 units up) to the Mach text (1,030 down): 0.17 of the
        // height at a size of 0.0002, at any width.
        if (shape == 0.0) {
            shape = across / up;
            part = up / size[1];
            EXPECT_NEAR(part, 1690 * 0.0002 / 2, 0.01);
        }
        EXPECT_NEAR(across / up, shape, 0.04 * shape) << "drawn " << across << " x " << up << " pixels";
        EXPECT_NEAR(up / size[1], part, 0.04 * part) << "drawn " << across << " x " << up << " pixels";
    }
}

TEST_F(HudTest, NothingOfAnOutsideHudIsDrawnPastTheViewEdges)
{
    // The frame shows the view as its middle half: what lands around it lies outside the view.
    OffscreenGL gl{400, 400};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    glViewport(0, 0, 400, 400);
    for (float& c : G.hud_color) c = 1.0f;
    G.eye.external = 1;
    G.hud_size = 0.0002f;
    G.hud_x = 70;
    G.hud_y = -23;
    G.hud_data.altitude = 12345;
    G.hud_data.roll = static_cast<int32_t>(30 * 182.0444444);
    own_->ang[1] = G.hud_data.roll;
    // The default window's view, a smaller one, a square one and a wide one.
    const int sizes[][2] = {{655, 416}, {320, 240}, {300, 300}, {900, 300}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1]);
        G.view_width = size[0];
        G.view_height = size[1];
        zephro_hud_update();
        const Lit lit = Render(gl, 0.5f);
        ASSERT_GT(lit.count, 100);
        EXPECT_GE(lit.minX, 100);
        EXPECT_LE(lit.maxX, 300);
        EXPECT_GE(lit.minY, 100);
        EXPECT_LE(lit.maxY, 300);
        // Whole: the speed box's left side and the bank scale's lowest tick are drawn.
        const double a = static_cast<double>(size[0]) / size[1];
        const hud_window w = hud_fit_window(G.hud_size, G.hud_x, G.hud_y, a);
        auto column = [](double x) { return static_cast<int>((x * 0.5 + 1) * 200); };
        const hud_scale unit = hud_units_scale(w.size, a);
        EXPECT_LE(lit.minX, column(w.x / 100 - 1900 * unit.x) + 1);
        EXPECT_LE(lit.minY, column(w.y / 100 - 2240 * unit.y) + 1);
    }
}

TEST_F(HudTest, ModelingDropsLadderMarkerAndReadouts)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    zephro_hud_update();
    G.triangle_count = 0;
    Render(gl);
    const int32_t flying = G.triangle_count;
    G.mode = 3;
    G.triangle_count = 0;
    Render(gl);
    EXPECT_LT(G.triangle_count, flying);
    EXPECT_GT(G.triangle_count, 0);
}

TEST(HudTextTest, CharactersWithoutAGlyphShareTheUnderline)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1.0f / 1000, 1.0f / 1000, 1);
    for (const char* t : {"$", "~", "\\"}) {
        G.triangle_count = 0;
        hud_text(t, 0, 0, 100);
        EXPECT_EQ(G.triangle_count, 1) << t;
    }
    G.triangle_count = 0;
    hud_text(" ", 0, 0, 100);
    EXPECT_EQ(G.triangle_count, 0);

    // The underline sits in the character cell and advances by 110 % of the size: "$$" at size
    // 500 draws from x 0..400 and 550..950 (window pixels 32..44 and 49..62).
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    hud_text("$$", 0, 10, 500);
    EXPECT_GT(gl.Pixel(38, 32)[0], 128);
    EXPECT_EQ(gl.Pixel(46, 32)[0], 0);
    EXPECT_GT(gl.Pixel(55, 32)[0], 128);
}

}  // namespace
