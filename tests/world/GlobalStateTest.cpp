/*
 * Checks the start-up values of the global G, made by zephro_global_clear first and
 * zephro_init_defaults on top of it. The craft pointers and the network handle are expected to be
 * empty after both calls. The second test puts other values in between the two calls to show that
 * the defaults replace them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "world/GlobalState.h"

static_assert(std::is_trivially_copyable_v<global_state>, "G is zero-filled as plain bytes");

TEST(GlobalStateTest, StartUpWithoutSettingsGivesTheDefaults)
{
    zephro_global_clear();
    zephro_init_defaults();

    EXPECT_EQ(0, std::memcmp(G.home_port, "SFO\0", 4));
    EXPECT_EQ(2, G.mode);
    EXPECT_EQ(4, G.run_state);
    EXPECT_EQ(1500, G.expiration_time);
    EXPECT_EQ(10, G.visibility);
    EXPECT_NEAR(44410.1049, G.far_plane, 1e-6);
    EXPECT_EQ(4, G.tile_cols);
    EXPECT_EQ(4, G.tile_rows);
    EXPECT_EQ(4194304, G.tile_bytes[5]);
    // The pair is a point on the unit circle: the squares 0.6294 and 0.3706 add up to 1.
    EXPECT_FLOAT_EQ(-0.7933533f, G.fixed_aim_cos);
    EXPECT_FLOAT_EQ(0.6087614f, G.fixed_aim_sin);
    EXPECT_EQ(2, G.hud_mode);
    EXPECT_EQ(0, G.eye.external);
    EXPECT_DOUBLE_EQ(0.8, G.near_plane);
    EXPECT_DOUBLE_EQ(1345.760756, G.orbit_distance);
    EXPECT_EQ(4037, G.chase_distance);
    EXPECT_FLOAT_EQ(-0.5f, G.axis_bias[0]);
    EXPECT_FLOAT_EQ(0.0f, G.dead_zone[4]);
    EXPECT_FLOAT_EQ(0.05f, G.dead_zone[7]);
    EXPECT_FLOAT_EQ(5000.0f, G.init_state.altitude);
    EXPECT_DOUBLE_EQ(37.6231, G.init_state.latitude);
    EXPECT_EQ(1, G.init_state.use);
    EXPECT_EQ(nullptr, G.craft_list);
    EXPECT_EQ(nullptr, G.own_craft);
    EXPECT_EQ(0, G.network_handle[0]);
}

TEST(GlobalStateTest, DefaultsOverwriteEarlierValuesTheyOwn)
{
    zephro_global_clear();
    G.mode = 5;
    G.head_azimuth = 100;
    G.play_time = 12.0;
    // Fills all four bytes, so the terminator must be written back as well as the letters.
    std::memcpy(G.home_port, "ABCD", 4);
    zephro_init_defaults();
    EXPECT_EQ(2, G.mode);
    EXPECT_EQ(0, G.head_azimuth);
    EXPECT_EQ(0.0, G.play_time);
    EXPECT_EQ(0, std::memcmp(G.home_port, "SFO\0", 4));
}
