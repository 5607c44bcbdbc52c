#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "scene/Cameras.h"
#include "world/CBEnvironment.h"
#include "world/Collisions.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/Trigonometry.h"

namespace {

constexpr double kFoot = 26.91521512;
constexpr double kPi = std::numbers::pi;

class CamerasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        zephro_camera_state_reset();
        plane = craft{};
        plane.Ipos_X = static_cast<int32_t>(57.6 * 9830400.0);
        plane.Ipos_Y = static_cast<int32_t>(127.6 * 9830400.0);
        plane.Ipos_Z = 100000;
        plane.ground_height = 500;
        plane.coslat = 0.5f;
        plane.coslat_inv = 2.0f;
        plane.status = kStatusAlive;
        G.view_craft = &plane;
    }

    // The camera's distance from the craft in true (height) units.
    double Distance() const
    {
        const double dx = (static_cast<double>(plane.Ipos_X) - G.eye.x) * plane.coslat;
        const double dy = static_cast<double>(plane.Ipos_Y) - G.eye.y;
        const double dz = static_cast<double>(plane.Ipos_Z) - G.eye.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    void ExpectAttitudeMatchesAngles() const
    {
        float expected[3][4];
        zephro_rotation_matrix(G.eye.rot_x, G.eye.rot_y, G.eye.rot_z, expected);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(G.eye.attitude[r][c], expected[r][c]);
    }

    craft plane{};
};

}  // namespace

TEST_F(CamerasTest, ChaseDistanceSteps)
{
    struct Case {
        double from_feet;
        bool nearer;
        int32_t units;
    };
    const Case cases[] = {
        {50, true, 1345},      // the floor: 50 ft stays
        {52, true, 1345},
        {150, true, 3902},     // 5 ft steps below 200 ft
        {500, true, 12111},    // 50 ft steps
        {1500, true, 33643},   // 250 ft steps above 1,000 ft
        {1900, false, 53830},  // the ceiling: 2,000 ft
        {150, false, 4171},
        {1000, false, 28260},  // 1,000 ft is not above 1,000 ft
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from_feet << (c.nearer ? " nearer" : " farther"));
        G.chase_distance = static_cast<int32_t>(c.from_feet * kFoot);
        c.nearer ? zephro_chase_nearer() : zephro_chase_farther();
        EXPECT_EQ(G.chase_distance, c.units);
    }
}

TEST_F(CamerasTest, OrbitSteps)
{
    struct Case {
        void (*step)();
        double before;   // elevation (degrees) or distance (feet)
        double after;
        bool distance;
    };
    const Case cases[] = {
        {zephro_orbit_up, 10, 12, false},
        {zephro_orbit_up, 89, 90, false},      // capped at exactly pi/2
        {zephro_orbit_down, -89, -90, false},
        {zephro_orbit_down, 0, -2, false},
        {zephro_orbit_nearer, 150, 145, true},
        {zephro_orbit_nearer, 500, 450, true},
        {zephro_orbit_nearer, 3, 1, true},     // never below 1 ft
        {zephro_orbit_nearer, -40, 1, true},
        {zephro_orbit_farther, 1200, 1450, true},  // no upper bound
        {zephro_orbit_farther, 0, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
        if (c.distance) {
            G.orbit_distance = c.before * kFoot;
            c.step();
            EXPECT_NEAR(G.orbit_distance / kFoot, c.after, 1e-9);
        } else {
            G.orbit_elevation = c.before * 0.034906584 / 2;
            c.step();
            if (std::abs(c.after) == 90) {
                EXPECT_EQ(G.orbit_elevation, std::copysign(kPi / 2, c.after));
            } else {
                EXPECT_NEAR(G.orbit_elevation, c.after * 0.034906584 / 2, 1e-9);
            }
        }
    }

    // Left and right turn the azimuth, or the azimuth the armed varying camera keeps.
    G.orbit_azimuth = 1.0;
    zephro_orbit_left();
    EXPECT_NEAR(G.orbit_azimuth, 1.052359876, 1e-12);
    zephro_orbit_right();
    zephro_orbit_right();
    EXPECT_NEAR(G.orbit_azimuth, 1.0 - 0.052359876, 1e-12);
    G.camera_type = 2;
    zephro_orbit_place(&plane, &G.eye);
    zephro_orbit_update(&plane, &G.eye, &G.hud_data);  // arms the varying azimuth
    const double set = G.orbit_azimuth_set;
    zephro_orbit_left();
    EXPECT_NEAR(G.orbit_azimuth_set, set + 0.052359876, 1e-12);
}

TEST_F(CamerasTest, TowerZoomAndHeightSteps)
{
    struct Case {
        void (*step)();
        double before, after;
    };
    const Case cases[] = {
        {zephro_tower_zoom_in, 0.0, 0.1},
        {zephro_tower_zoom_in, 0.85, 0.95 * 0.92},
        {zephro_tower_zoom_in, 0.98, 0.99},  // 1.08 x 0.92 is above 0.99
        {zephro_tower_zoom_out, 0.05, 0.0},
        {zephro_tower_zoom_out, 0.5, 0.4},
    };
    for (const Case& c : cases) {
        G.tower_zoom = c.before;
        c.step();
        EXPECT_NEAR(G.tower_zoom, c.after, 1e-12) << c.before;
    }
    G.tower_z = 3000;
    zephro_tower_up();
    EXPECT_EQ(G.tower_z, 5691);
    zephro_tower_down();
    zephro_tower_down();
    EXPECT_EQ(G.tower_z, 309);
    zephro_tower_down();
    EXPECT_EQ(G.tower_z, 0);
}

TEST_F(CamerasTest, SlowCraftGetsTheChaseCameraDueSouthLookingNorth)
{
    plane.vel[1] = 900;  // below 35 ft/s
    zephro_chase_select();
    EXPECT_EQ(G.eye.external, 1);
    EXPECT_EQ(G.camera_type, 1);
    EXPECT_EQ(G.eye.x, plane.Ipos_X);
    EXPECT_EQ(G.eye.y, plane.Ipos_Y - 4037);
    EXPECT_EQ(G.eye.z, plane.Ipos_Z + 1345);
    EXPECT_EQ(G.eye.rot_x, static_cast<int32_t>(std::atan(-1345.0 / 4037) * 10430.37835));
    EXPECT_EQ(G.eye.rot_z, 0);
    EXPECT_NEAR(G.near_plane, 4037.0 / 96, 1e-9);
    ExpectAttitudeMatchesAngles();
    for (int flag : G.tile_page_pending) EXPECT_EQ(flag, 1);  // the terrain was paged in
}

TEST_F(CamerasTest, ChaseCameraFollowsTheVelocityAndStaysAboveTheGround)
{
    // Level flight east at 200 ft/s: behind the craft (west), same height, the craft's angles.
    plane.vel[0] = static_cast<float>(200 * kFoot / plane.coslat);
    plane.ang[0] = 100;
    plane.ang[2] = 0x3000;
    zephro_chase_place(&plane, &G.eye);
    EXPECT_NEAR(Distance(), 4037, 1.5);
    EXPECT_LT(G.eye.x, plane.Ipos_X);
    EXPECT_EQ(G.eye.z, plane.Ipos_Z);
    EXPECT_EQ(G.eye.rot_x, 100);
    EXPECT_EQ(G.eye.rot_z, 0x3000);

    // Climbing away from the ground close to it: the camera behind stays 50 ft above the ground
    // under the craft.
    plane.Ipos_Z = plane.ground_height + 2000;
    plane.vel[0] = 0;
    plane.vel[2] = static_cast<float>(300 * kFoot);
    zephro_chase_place(&plane, &G.eye);
    EXPECT_EQ(G.eye.z, plane.ground_height + 1345);

    // Past the vertical: pitch mirrored and heading turned half a circle.
    plane.ang[0] = 0x6000;
    zephro_chase_place(&plane, &G.eye);
    EXPECT_EQ(G.eye.rot_x, 0x8000 - 0x6000);
    EXPECT_EQ(G.eye.rot_z, 0x3000 + 0x8000);

    // A peer's angles at the ends of the 32-bit range turn over as angles do, never overflowing.
    plane.ang[0] = INT32_MIN + 0x6000;
    plane.ang[2] = INT32_MAX;
    zephro_chase_place(&plane, &G.eye);
    EXPECT_EQ(G.eye.rot_x & 0xFFFF, 0x2000);
    EXPECT_EQ(G.eye.rot_z & 0xFFFF, 0x7FFF);
}

TEST_F(CamerasTest, ChaseUpdatePullsTheCameraToTheChaseDistance)
{
    plane.vel[1] = 0;
    zephro_chase_place(&plane, &G.eye);
    plane.Ipos_Y += 3000;  // the craft moved north
    G.hud_data.frame_msec = 5;
    zephro_chase_update(&plane, &G.eye, &G.hud_data);
    EXPECT_NEAR(Distance(), 4037, 1.5);
    ExpectAttitudeMatchesAngles();
    zephro_chase_update(nullptr, &G.eye, &G.hud_data);  // no craft: nothing
}

TEST_F(CamerasTest, OrbitFirstPlacementUsesTheSavedSettings)
{
    G.camera_type = 3;
    zephro_orbit_select();
    EXPECT_EQ(G.eye.external, 1);
    EXPECT_NEAR(G.orbit_distance, 150 * kFoot, 1e-9);
    EXPECT_NEAR(G.orbit_azimuth, 180 * 0.017453292, 1e-12);
    // Due south of the craft at 150 ft, looking north, before any step.
    EXPECT_NEAR(G.eye.y, plane.Ipos_Y - 150 * kFoot, 1.0);
    EXPECT_NEAR(G.eye.x, plane.Ipos_X, 1.0);
    EXPECT_EQ(G.eye.rot_z, 0);
    EXPECT_NEAR(G.near_plane, 150 * kFoot / 96, 1e-9);

    // A second placement leaves changed settings alone.
    G.orbit_distance = 300 * kFoot;
    zephro_orbit_place(&plane, &G.eye);
    EXPECT_NEAR(G.orbit_distance, 300 * kFoot, 1e-9);
}

TEST_F(CamerasTest, OrbitKeepsItsPlaceToNorthOrToTheNose)
{
    for (int type : {2, 3}) {
        SCOPED_TRACE(type);
        zephro_camera_state_reset();
        G.camera_type = type;
        G.orbit_azimuth = 0;  // applied after the first placement
        zephro_orbit_place(&plane, &G.eye);
        G.orbit_azimuth = 0;
        G.orbit_elevation = 0;
        G.orbit_distance = 1000;
        plane.ang[2] = 0;
        zephro_orbit_update(&plane, &G.eye, &G.hud_data);
        EXPECT_NEAR(G.eye.y - plane.Ipos_Y, 1000, 1);  // north of the craft

        plane.ang[2] = 0x4000;  // the craft turns a quarter to the west
        zephro_orbit_update(&plane, &G.eye, &G.hud_data);
        if (type == 3) {
            EXPECT_NEAR(G.eye.y - plane.Ipos_Y, 1000, 1);
        } else {
            // Still ahead of the nose, now west of the craft (east units are true / coslat).
            EXPECT_NEAR(G.eye.y - plane.Ipos_Y, 0, 1);
            EXPECT_NEAR((G.eye.x - plane.Ipos_X) * plane.coslat, -1000, 1);
        }
    }
}

TEST_F(CamerasTest, OrbitStaysFiveFeetAboveGroundAndSmooths)
{
    G.camera_type = 3;
    zephro_orbit_place(&plane, &G.eye);
    G.orbit_elevation = -kPi / 2;  // straight below the craft
    G.orbit_distance = 200000;
    zephro_orbit_update(&plane, &G.eye, &G.hud_data);
    EXPECT_EQ(G.eye.z, plane.ground_height + 135);

    // Zero or negative distances keep the near plane in front of the camera.
    G.orbit_distance = -50;
    zephro_orbit_update(&plane, &G.eye, &G.hud_data);
    EXPECT_NEAR(G.near_plane, kFoot / 96, 1e-9);

    G.eye.smooth_n = 1;  // factor 0.9 east and north
    G.orbit_distance = 1000;
    G.orbit_elevation = 0;
    zephro_orbit_place(&plane, &G.eye);
    zephro_orbit_update(&plane, &G.eye, &G.hud_data);
    const int32_t y0 = G.eye.y;
    plane.Ipos_Y += 1000;
    zephro_orbit_update(&plane, &G.eye, &G.hud_data);
    EXPECT_EQ(G.eye.y - y0, 900);
}

TEST_F(CamerasTest, TowerTracksTheCraftFromItsStart)
{
    zephro_tower_select();
    EXPECT_EQ(G.camera_type, 4);
    // The default start: 100 ft south of and 50 ft above the craft.
    EXPECT_EQ(G.tower_init[0], plane.Ipos_X);
    EXPECT_EQ(G.tower_init[1], static_cast<int32_t>(plane.Ipos_Y - 2691.521512));
    EXPECT_EQ(G.tower_init[2], static_cast<int32_t>(plane.Ipos_Z + 1345.760756));
    EXPECT_EQ(G.eye.x, G.tower_x);
    EXPECT_EQ(G.eye.rot_z, 0);  // looking north at the craft
    EXPECT_LT(G.eye.rot_x, 0);  // and down
    ExpectAttitudeMatchesAngles();

    // Due east of the tower: bearing pi/2, heading -16384.
    G.tower_x = plane.Ipos_X - 4000;
    G.tower_y = plane.Ipos_Y;
    G.tower_z = plane.Ipos_Z;
    zephro_tower_update(&plane, &G.eye, &G.hud_data);
    EXPECT_FLOAT_EQ(zephro_camera_state().tower_bearing, static_cast<float>(kPi / 2));
    EXPECT_EQ(G.eye.rot_z, -16384);
    EXPECT_EQ(G.eye.rot_x, 0);

    // Moves along the last bearing: nearer by 30 % of the distance, left is north.
    const int32_t x0 = G.tower_x, y0 = G.tower_y;
    zephro_tower_nearer();
    EXPECT_NEAR(G.tower_x - x0, 0.3 * 4000 * 0.5 / 0.5, 2);  // d = 4000 x scale, back / scale
    zephro_tower_left();
    EXPECT_NEAR(G.tower_y - y0, 2691.521512, 2);  // each move truncates

    // Zoom moves the camera along the tower-craft line, never below 15 ft over the ground.
    G.tower_x = plane.Ipos_X;
    G.tower_y = plane.Ipos_Y - 10000;
    G.tower_z = 0;
    G.tower_zoom = 0.5;
    zephro_tower_update(&plane, &G.eye, &G.hud_data);
    EXPECT_EQ(G.eye.y, plane.Ipos_Y - 5000);
    EXPECT_EQ(G.eye.z, 50000);
    plane.Ipos_Z = 0;
    zephro_tower_update(&plane, &G.eye, &G.hud_data);
    EXPECT_EQ(G.eye.z, plane.ground_height + 405);

    // Zoomed in close, the near plane (feet in the eye's frame) stays short of the craft.
    plane.Ipos_Z = 50000;
    G.tower_zoom = 0.9;
    zephro_tower_update(&plane, &G.eye, &G.hud_data);
    EXPECT_LT(G.near_plane, Distance() / kFoot);
}

TEST_F(CamerasTest, TowerAtTheCraftKeepsItsLastAnglesAndANearPlane)
{
    zephro_tower_select();
    G.tower_x = plane.Ipos_X + 3000;
    G.tower_y = plane.Ipos_Y + 3000;
    zephro_tower_update(&plane, &G.eye, &G.hud_data);
    const int32_t pitch = G.eye.rot_x, heading = G.eye.rot_z;

    zephro_tower_to_craft();
    EXPECT_EQ(G.tower_init[0], plane.Ipos_X);
    EXPECT_EQ(G.tower_zoom, 0.0);
    zephro_tower_update(&plane, &G.eye, &G.hud_data);
    EXPECT_EQ(G.eye.rot_x, pitch);
    EXPECT_EQ(G.eye.rot_z, heading);
    EXPECT_NEAR(G.near_plane, kFoot / 96, 1e-9);
    EXPECT_GE(zephro_camera_state().tower_distance, kFoot);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FALSE(std::isnan(G.eye.attitude[r][c]));

    // Nearer and farther from there still move the tower by at least 30 % of a foot.
    zephro_tower_farther();
    zephro_tower_nearer();
}

TEST_F(CamerasTest, ScriptedTowerPositionIsEastNorthHeight)
{
    G.scripted_camera = 1;
    G.scripted_tower[0] = 111;  // east
    G.scripted_tower[1] = 222;  // north
    G.scripted_tower[2] = 333;
    zephro_tower_place(&plane, &G.eye);
    EXPECT_EQ(G.tower_x, 111);
    EXPECT_EQ(G.tower_y, 222);
    EXPECT_EQ(G.tower_z, 333);

    // Without a scripted position the default start is taken again, at every placement.
    G.scripted_tower[1] = 0;
    G.tower_x = 5;
    zephro_tower_place(&plane, &G.eye);
    EXPECT_EQ(G.tower_x, plane.Ipos_X);
}

TEST_F(CamerasTest, NothingHappensWithoutAViewedCraft)
{
    G.view_craft = nullptr;
    const camera_rec before = G.eye;
    zephro_chase_select();
    zephro_orbit_select();
    zephro_tower_select();
    zephro_tower_to_craft();
    zephro_view_drag(10, 10);
    EXPECT_EQ(G.eye.external, before.external);
    EXPECT_EQ(G.camera_type, 0);
    EXPECT_EQ(G.tower_init[0], 0);
}

TEST_F(CamerasTest, EntityDatabaseSelectsCamerasThroughItsHooks)
{
    zephro_camera_install_hooks();
    G.camera_type = 4;
    zephro_set_camera(G.camera_type);
    EXPECT_EQ(G.eye.external, 1);
    EXPECT_EQ(G.eye.x, G.tower_x);
    zephro_set_camera(1);
    EXPECT_EQ(G.camera_type, 1);

    // The Environment block's per-step camera update follows the craft once the hooks are in.
    G.camera_type = 3;
    zephro_set_camera(G.camera_type);
    plane.Ipos_Y += 100000;
    CBEnvironmentHooks().orbit_update(&plane, &G.eye, &G.hud_data);
    EXPECT_NEAR(Distance(), 150 * 26.91521512, 2);
    CBEnvironmentResetHooks();
    zephro_dbm_reset_hooks();
}

// A crashed craft's fire has settled into a disc some 960 ft across and its smoke rises: every
// outside camera, however near its own rule would put it (the tower moved onto the wreck
// included), stands twice as far from the crash point as they reach, further when it is high over
// it, keeps its side of it, and looks at it.
TEST_F(CamerasTest, CamerasOnAWreckStandOutsideItsFireAndSmokeAndLookAtIt)
{
    plane.status = static_cast<int16_t>(kStatusLocal | kStatusExploding);
    explosion_rec& e = plane.explosion;
    e.effects = kExplosionBlast | kExplosionSmoke | kExplosionFire;
    e.frame = 300;
    e.size = 5740;  // 213 ft: the fire disc reaches 4.5 times as far
    e.smoke_step = e.size / 16;
    e.x = plane.Ipos_X;
    e.y = plane.Ipos_Y;
    e.z = plane.Ipos_Z;
    const double reach = 4.5 * e.size;

    struct Case {
        const char* name;
        void (*select)();
    };
    const Case cases[] = {
        {"trail", zephro_chase_select},
        {"orbit", [] {
             G.camera_type = 3;
             zephro_orbit_select();
         }},
        {"tower", zephro_tower_select},
        {"tower moved onto the wreck", [] {
             zephro_tower_to_craft();
             zephro_tower_update(G.view_craft, &G.eye, &G.hud_data);
         }},
        {"tower high over the wreck", [] {
             const craft* c = G.view_craft;
             zephro_tower_set_start(c->Ipos_X, c->Ipos_Y - 2691, static_cast<int32_t>(c->Ipos_Z + 1000 * kFoot));
             zephro_tower_update(G.view_craft, &G.eye, &G.hud_data);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        const double east = (static_cast<double>(G.eye.x) - e.x) * plane.coslat, north = static_cast<double>(G.eye.y) - e.y;
        const double up = static_cast<double>(G.eye.z) - e.z;
        const double along = std::hypot(east, north), elevation = std::atan2(up, along);
        // Outside twice the reach, and further the steeper it looks down on the crash point (never
        // steeper than 60 degrees).
        EXPECT_GE(along, 2.0 * reach - 2.0);
        EXPECT_LE(elevation, kPi / 3 + 1e-3);
        EXPECT_GE(std::hypot(along, up), (2.0 + 3.0 * std::max(std::sin(elevation), 0.0)) * reach - 2.0);
        EXPECT_LT(north, 0.0);  // south of the wreck, as each of them starts
        // Looking at it: the heading turns north and the pitch down to the crash point.
        EXPECT_NEAR(G.eye.rot_z / 10430.37835, -std::atan2(-east, -north), 1e-3);
        EXPECT_NEAR(G.eye.rot_x / 10430.37835, std::atan2(-up, std::hypot(east, north)), 1e-3);
        ExpectAttitudeMatchesAngles();
        // Each step leaves it there.
        zephro_camera_update(&plane, &G.eye, &G.hud_data);
        EXPECT_GE(std::hypot((static_cast<double>(G.eye.x) - e.x) * plane.coslat, static_cast<double>(G.eye.y) - e.y), 2.0 * reach - 2.0);
    }

    // Once the fire and smoke are out the cameras come back to their own places.
    e.effects = 0;
    zephro_chase_select();
    EXPECT_EQ(G.eye.y, plane.Ipos_Y - G.chase_distance);
}

// After a crash each camera keeps its own view of the wreck while it stands back from the fire:
// the angle at which it looks down on the crash point and its side, so that the orbit camera moved
// out and up still looks down on the wreck, and the five camera keys give five views.
TEST_F(CamerasTest, EachCameraKeepsItsOwnViewOfAWreck)
{
    plane.status = static_cast<int16_t>(kStatusLocal | kStatusExploding);
    plane.ang[2] = 16384;  // the wreck's nose points west
    explosion_rec& e = plane.explosion;
    e.effects = kExplosionSmoke | kExplosionFire;
    e.frame = 600;
    e.size = 5740;
    e.smoke_step = e.size / 16;
    e.x = plane.Ipos_X;
    e.y = plane.Ipos_Y;
    e.z = plane.Ipos_Z;
    const double reach = 4.5 * e.size;

    // Where the camera stands from the crash point: its bearing (clockwise from north), the angle
    // at which it looks down on it, and its distance.
    struct View {
        double bearing, elevation, distance;
        int32_t x, y, z;
    };
    auto view = [&] {
        const double east = (static_cast<double>(G.eye.x) - e.x) * plane.coslat, north = static_cast<double>(G.eye.y) - e.y;
        const double up = static_cast<double>(G.eye.z) - e.z, along = std::hypot(east, north);
        // It looks at the crash point.
        EXPECT_NEAR(G.eye.rot_x / 10430.37835, std::atan2(-up, along), 1e-3);
        return View{std::atan2(east, north), std::atan2(up, along), std::hypot(along, up), G.eye.x, G.eye.y, G.eye.z};
    };
    constexpr double kDegree = kPi / 180;

    // The orbit camera first: 405 ft out at 20 degrees up, south-south-west of the craft.
    G.camera_type = 3;
    zephro_orbit_select();
    G.orbit_distance = 405 * kFoot;
    G.orbit_elevation = 20 * kDegree;
    G.orbit_azimuth = 200 * kDegree;
    struct Key {
        const char* name;
        void (*select)();
        double elevation;  // degrees, as its own rule puts it; < 0: not checked
    };
    const Key keys[] = {
        {"c", [] {
             G.camera_type = 3;
             zephro_orbit_select();
         }, 20.0},
        {"C", [] {
             G.camera_type = 2;
             zephro_orbit_select();
         }, 20.0},
        {"w", zephro_chase_select, -1.0},
        {"t", zephro_tower_select, std::atan2(50.0, 100.0) / kDegree},
        {"T", [] {
             zephro_tower_to_craft();
             zephro_tower_select();
         }, -1.0},
    };
    std::vector<View> views;
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        k.select();
        // A few steps, as the blocks give them: the camera stays where it stood.
        for (int i = 0; i < 3; ++i) zephro_camera_update(&plane, &G.eye, &G.hud_data);
        const View v = view();
        EXPECT_GE(std::hypot((static_cast<double>(G.eye.x) - e.x) * plane.coslat, static_cast<double>(G.eye.y) - e.y),
                  2.0 * reach - 2.0);
        if (k.elevation >= 0.0) {
            EXPECT_NEAR(v.elevation / kDegree, k.elevation, 0.5);
        }
        views.push_back(v);
    }
    // The orbit keeps its side of the craft: fixed to north, or turned with the wreck's nose.
    EXPECT_NEAR(std::remainder(views[0].bearing - 200 * kDegree, 2 * kPi), 0.0, 1e-3);
    EXPECT_NEAR(std::remainder(views[1].bearing - (200 - 90) * kDegree, 2 * kPi), 0.0, 1e-3);
    // The trail camera looks down as it does over the craft at rest; the tower on the wreck
    // looks from low over the ground.
    EXPECT_GT(views[2].elevation, 10 * kDegree);
    EXPECT_LT(views[4].elevation, 5 * kDegree);
    // Five different views: each pair apart by more than 100 ft or by more than 3 degrees.
    for (size_t i = 0; i < views.size(); ++i)
        for (size_t j = i + 1; j < views.size(); ++j) {
            const double apart = std::hypot(std::hypot((static_cast<double>(views[i].x) - views[j].x) * plane.coslat,
                                                       static_cast<double>(views[i].y) - views[j].y),
                                            static_cast<double>(views[i].z) - views[j].z);
            const double turned = std::max(std::fabs(std::remainder(views[i].bearing - views[j].bearing, 2 * kPi)),
                                           std::fabs(views[i].elevation - views[j].elevation));
            EXPECT_TRUE(apart > 100 * kFoot || turned > 3 * kDegree) << keys[i].name << " and " << keys[j].name;
        }
}
