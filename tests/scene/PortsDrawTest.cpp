#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene/Ports.h"
#include "scene/SceneTransforms.h"
#include "scene/Terrain.h"
#include "support/ScratchDir.h"
#include "support/OffscreenGL.h"
#include "world/EntityDatabase.h"
#include "world/Trigonometry.h"
#include "support/FreshWorld.h"

namespace {

constexpr double kUnitsPerDegree = 9830400.0;

// One airport of two polygons at 37.5 N, 122.25 W; the second is named SFO.
const char* kSource =
    "ONE|First:lo# 37.5 -122.25:pt# -100 -10 0:pt# 100 -10 0:pt# 100 10 0:pt# -100 10 0:cl:\\\n"
    "    :ca=marking:pt# 0 0 2:pt# 5 0 2:pt# 5 5 2:cl:\n"
    "SFO|Second:lo# 37.5 -122.25:pt# 0 0 0:pt# 10 0 0:pt# 10 10 0:cl:\n";

class PortsDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::FreshWorld();
        craft_type_defaults(type_);
        table_[0] = &type_;
        G.craft_types = table_;
        G.n_craft_types = 1;
        viewed_ = zephro_dbm_add(1);
        G.view_craft = viewed_;
        std::snprintf(G.ports_dir, sizeof G.ports_dir, "%s", dir_.Path().c_str());
        dir_.Write("portscap.txt", "include \"067_149.ports\"\n");
        dir_.Write("067_149.ports", kSource);
        ports_compile();
        ports_load_tile(67, 149);
        origin_x_ = static_cast<int32_t>((-122.25 + 180) * kUnitsPerDegree);
        origin_y_ = static_cast<int32_t>((37.5 + 90) * kUnitsPerDegree);
        viewed_->coslat = static_cast<float>(1 - 37.5 / 90);
        viewed_->coslat_inv = 1 / viewed_->coslat;
    }
    void TearDown() override
    {
        ports_reset_tiles();
        ports_free_parse();
        zephro_terrain_free();
    }

    const port_record& Record(int i) { return G.port_tiles[149 % 4][67 % 4].records[i]; }

    testsupport::ScratchDir dir_;
    craft_type_rec type_;
    craft_type_rec* table_[1];
    craft* viewed_ = nullptr;
    int32_t origin_x_ = 0, origin_y_ = 0;
};

}  // namespace

TEST_F(PortsDrawTest, PilotViewCullsByTheCraftNotByAStaleEye)
{
    OffscreenGL gl{1, 1};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    ASSERT_EQ(ports_tile_records(G.port_tiles[149 % 4][67 % 4]), 2);
    // The pilot's camera: G.eye still holds a position far away from an earlier run.
    G.eye.external = 0;
    G.eye.x = 0;
    G.eye.y = 0;
    G.eye.z = 0;
    viewed_->Ipos_X = origin_x_ - 50000;
    viewed_->Ipos_Y = origin_y_;
    viewed_->Ipos_Z = 20000;
    zephro_view_setup();
    G.triangle_count = 0;
    ports_draw();
    EXPECT_EQ(G.triangle_count, 2 * 3);

    // Twenty miles away with visibility 10: nothing.
    viewed_->Ipos_X = origin_x_ - static_cast<int32_t>(20 * 142112.3358);
    G.triangle_count = 0;
    ports_draw();
    EXPECT_EQ(G.triangle_count, 0);

    // An external camera near the airport: its position counts.
    G.eye.external = 1;
    G.eye.x = origin_x_ + 1000;
    G.eye.y = origin_y_;
    G.eye.z = 5000;
    G.triangle_count = 0;
    ports_draw();
    EXPECT_EQ(G.triangle_count, 2 * 3);

    // Nothing without a viewed craft.
    G.view_craft = nullptr;
    G.triangle_count = 0;
    ports_draw();
    EXPECT_EQ(G.triangle_count, 0);
}

TEST_F(PortsDrawTest, ElevationComesFromTheTerrainUnderTheCornersAtTheFirstDraw)
{
    OffscreenGL gl{1, 1};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    G.terrain_lod = 0;
    G.height_exaggeration = 1;
    zephro_terrain_init();
    ports_load_tile(67, 149);  // the initialisation emptied the slots
    // Flat ground 10 m high everywhere.
    for (int64_t i = 0; i < int64_t{16} * G.tile_bytes[0]; i += 4) {
        const terrain_sample s{10, 0, 0};
        std::memcpy(G.terrain_heights + i, &s, 4);
    }
    viewed_->Ipos_X = origin_x_;
    viewed_->Ipos_Y = origin_y_;
    viewed_->Ipos_Z = 20000;
    zephro_view_setup();
    EXPECT_EQ(Record(0).elevation_done, 0);
    ports_draw();
    // 10 m = trunc(10 x 88.30451155) = 883 height units; the marking's corners stand 2 feet up
    // and lower the highest point by none (the runway's corners sit at 0).
    const int32_t ground = 883;
    EXPECT_EQ(Record(0).elevation_done, 1);
    EXPECT_EQ(Record(0).elevation, static_cast<int32_t>(ground * 0.037153706));
    EXPECT_EQ(Record(1).elevation, static_cast<int32_t>(ground * 0.037153706 * 2.4));

    // Computed once per load: a later change of the ground is not seen until the tile reloads.
    std::memset(G.terrain_heights, 0, static_cast<size_t>(16) * G.tile_bytes[0]);
    ports_draw();
    EXPECT_EQ(Record(0).elevation, static_cast<int32_t>(ground * 0.037153706));
    ports_load_tile(67, 149);
    ports_draw();
    EXPECT_EQ(Record(0).elevation, 0);
}
