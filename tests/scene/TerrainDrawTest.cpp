#include "scene/TerrainDraw.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scene/Cameras.h"
#include "scene/Ports.h"
#include "scene/SceneTransforms.h"
#include "scene/Terrain.h"
#include "support/OffscreenGL.h"
#include "support/ScratchDir.h"
#include "world/EntityDatabase.h"
#include "world/Trigonometry.h"
#include "support/FreshWorld.h"

namespace {

constexpr double kUnitsPerDegree = 9830400.0;

// Every sample and summary of the terrain memory: one height (metres) and colour index.
void FillTerrain(int16_t height, uint8_t color)
{
    const int slots = G.tile_cols * G.tile_rows;
    const int32_t bytes = G.tile_bytes[G.terrain_lod];
    for (int64_t i = 0; i < int64_t{slots} * bytes; i += 4) {
        terrain_sample s{height, color, 0};
        std::memcpy(G.terrain_heights + i, &s, 4);
    }
    for (int i = 0; i < slots * 1024; ++i) {
        block_summary b{height, color, 0, height, {0, 0}};
        std::memcpy(G.terrain_summaries + 8 * i, &b, 8);
    }
}

class TerrainDrawTest : public ::testing::Test {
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
        G.own_craft = viewed_;
    }
    void TearDown() override
    {
        ports_reset_tiles();
        ports_free_parse();
        zephro_terrain_free();
    }

    // The viewed craft at a longitude, latitude (degrees) and height (feet), heading h (16-bit,
    // 0 north, growing west) and pitch p.
    void Place(double lon, double lat, double feet, int heading, int pitch)
    {
        viewed_->Ipos_X = static_cast<int32_t>(static_cast<uint32_t>((lon + 180.0) * kUnitsPerDegree));
        viewed_->Ipos_Y = static_cast<int32_t>((lat + 90.0) * kUnitsPerDegree);
        viewed_->Ipos_Z = static_cast<int32_t>(feet * 26.91521512);
        viewed_->coslat = static_cast<float>(1.0 - std::fabs(lat) / 90.0);
        viewed_->coslat_inv = 1.0f / viewed_->coslat;
        zephro_rotation_matrix(pitch, 0, heading, viewed_->axes);
    }

    // One frame of the scene pass's terrain and airport drawing.
    void DrawFrame(int width, int height)
    {
        G.view_width = width;
        G.view_height = height;
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        zephro_view_setup();
        zephro_terrain_matrix();
        zephro_scene_matrix();
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(G.terrain_matrix);
        zephro_terrain_draw();
        glDepthFunc(GL_ALWAYS);
        ports_draw();
        glDepthFunc(GL_LESS);
        glFinish();
    }

    craft_type_rec type_;
    craft_type_rec* table_[1];
    craft* viewed_ = nullptr;
};

}  // namespace

TEST(TerrainDrawSpans, SmoothingFillsGapsLimitsShrinkingAndWidens)
{
    clip_footprint fp{};
    // Rows 10..20 meet the frustum; row 15 is much narrower than its neighbours.
    for (int i = 10; i <= 20; ++i) {
        fp.max_x[i] = 100000;
        fp.min_x[i] = -100000;
        fp.width[i] = 200000;
    }
    fp.max_x[15] = 50000;
    fp.min_x[15] = -20000;
    fp.width[15] = 70000;
    bool has[64];
    zephro_terrain_smooth_spans(fp, has);

    struct Row {
        int row;
        bool has;
        int32_t min_x, max_x;
    };
    const int32_t w = 24576;
    const Row rows[] = {
        {3, false, 0, 0},                         // beyond six filled rows: still empty
        {4, true, -100000 - w, 100000 + w},       // sixth row filled before the span
        {9, true, -100000 - w, 100000 + w},
        {10, true, -100000 - w, 100000 + w},
        {15, true, -100000 + 8192 - w, 100000 - 8192 + w},  // pulled to one block of row 14
        {16, true, -100000 - w, 100000 + w},
        {26, true, -100000 - w, 100000 + w},      // sixth row filled after the span
        {27, false, 0, 0},
        {63, false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(has[r.row], r.has);
        EXPECT_EQ(fp.min_x[r.row], r.min_x);
        EXPECT_EQ(fp.max_x[r.row], r.max_x);
    }

    // No row meets the frustum: nothing has a span, even where 0 lies between min and max.
    clip_footprint none{};
    zephro_terrain_smooth_spans(none, has);
    for (bool h : has) EXPECT_FALSE(h);

    // Saturated spans from a far frustum corner widen without overflowing.
    clip_footprint far{};
    far.max_x[0] = INT32_MAX;
    far.min_x[0] = INT32_MIN;
    far.width[0] = INT32_MAX;
    zephro_terrain_smooth_spans(far, has);
    EXPECT_EQ(far.max_x[0], INT32_MAX);
    EXPECT_EQ(far.min_x[0], INT32_MIN);
}

TEST_F(TerrainDrawTest, ResolutionThreeBlendingFiveDrawsLevelsTwoAndThreeOnly)
{
    G.terrain_lod = 3;
    G.blending = 5;
    zephro_terrain_lod_table();
    bool seen[6] = {};
    for (int32_t d = 0; d < 200000; d += 97) seen[zephro_terrain_draw_level(d)] = true;
    EXPECT_FALSE(seen[0]);
    EXPECT_FALSE(seen[1]);
    EXPECT_TRUE(seen[2]);
    EXPECT_TRUE(seen[3]);
    EXPECT_FALSE(seen[4]);
    // Beyond the table's end the last entry holds.
    EXPECT_EQ(zephro_terrain_draw_level(INT32_MAX), zephro_terrain_draw_level(4095 * 32));
}

TEST_F(TerrainDrawTest, VisibilityLimitsTheBlocksAndZeroViewportDrawsNothing)
{
    OffscreenGL gl(64, 64);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    G.terrain_lod = 0;
    zephro_terrain_init();
    zephro_terrain_lod_table();
    FillTerrain(0, 0);
    Place(-122.5, 37.5, 1000, 0, 0);
    G.eye.external = 0;

    // An orthographic view from above that holds the whole window: only the distance limits.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-600000, 600000, -600000, 600000, -100000, 100000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, 64, 64);

    // Blocks are counted as the code places them: one tile east and north, 63 a side.
    const uint32_t X = static_cast<uint32_t>(viewed_->Ipos_X) >> 5, Y = static_cast<uint32_t>(viewed_->Ipos_Y) >> 5;
    const int64_t E0 = int64_t{((X + (1u << 18)) & ~8191u)} - X, N0 = int64_t{((Y + (1u << 18)) & ~8191u)} - Y;
    for (int visibility : {10, 35}) {
        SCOPED_TRACE(visibility);
        G.visibility = visibility;
        const int64_t limit = static_cast<int64_t>(visibility * 4441.01049 + 8882.0);
        int expected = 0;
        for (int c = 0; c < 63; ++c)
            for (int r = 0; r < 63; ++r) {
                const double e = double(E0 - 8192 * c), n = double(N0 - 8192 * r);
                if (static_cast<int64_t>(std::sqrt(e * e + n * n)) < limit) ++expected;
            }
        G.triangle_count = 0;
        zephro_terrain_draw();
        EXPECT_EQ(G.triangle_count, 2 * expected);
    }

    glViewport(0, 0, 0, 0);
    G.triangle_count = 0;
    zephro_terrain_draw();
    EXPECT_EQ(G.triangle_count, 0);
}

namespace {

struct PixelCounts {
    int runway = 0, paint = 0, ground = 0;
};

bool Near(const uint8_t* p, int r, int g, int b, int tolerance)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

PixelCounts CountPixels(const OffscreenGL& gl)
{
    PixelCounts n;
    const std::vector<uint8_t> px = gl.ReadAll();
    for (size_t i = 0; i < px.size(); i += 4) {
        const uint8_t* p = &px[i];
        if (Near(p, 64, 64, 69, 4)) ++n.runway;
        else if (Near(p, 242, 242, 242, 6)) ++n.paint;
        else if (p[0] + p[1] + p[2] > 30) ++n.ground;
    }
    return n;
}

}  // namespace

TEST_F(TerrainDrawTest, DemoTerrainAndAirportFromTheStartPointShowGroundAndRunway)
{
    OffscreenGL gl(200, 150);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    testsupport::ScratchDir ports;
    for (const char* name : {"portscap.txt", "067_149.ports", "PortsMenu.txt"})
        ports.Write(name, testsupport::ScratchDir::Read(std::string(TOVREK_DATA_DIR) + "/ports/" + name));
    std::snprintf(G.ports_dir, sizeof G.ports_dir, "%s", ports.Path().c_str());
    std::snprintf(G.terrain_dir, sizeof G.terrain_dir, "%s/terrain/", TOVREK_DATA_DIR);
    ports_menu_read();
    ports_compile();
    ASSERT_EQ(G.n_ports, 1);
    ASSERT_EQ(G.error_bits, 0);
    G.terrain_lod = 1;
    G.terrain_color_set = 1;
    zephro_terrain_init();
    zephro_terrain_lod_table();

    // A mile west of the start point (2,000 feet short of the runway), 300 feet up, looking east along the runway
    // and a little down. The pilot's view: G.eye stays where the start-up left it.
    const ports_menu_entry& start = G.ports[0];
    Place(start.longitude, start.latitude, 300, -16384, -1000);
    const double coslat = viewed_->coslat;
    viewed_->Ipos_X -= static_cast<int32_t>(6000 * 26.91521512 / coslat);
    zephro_terrain_page_in(static_cast<uint32_t>(viewed_->Ipos_X), static_cast<uint32_t>(viewed_->Ipos_Y));
    zephro_terrain_palette(static_cast<uint32_t>(viewed_->Ipos_X), static_cast<uint32_t>(viewed_->Ipos_Y));
    ASSERT_EQ(ports_tile_records(G.port_tiles[149 % 4][67 % 4]), 1);
    // The demo palette carries the sky colour that the view clears and fogs with (entry 221).
    EXPECT_EQ(G.color_bytes[221][0], 158);
    EXPECT_EQ(G.color_bytes[221][1], 166);
    EXPECT_EQ(G.color_bytes[221][2], 236);

    DrawFrame(gl.Width(), gl.Height());
    const PixelCounts n = CountPixels(gl);
    EXPECT_GT(G.triangle_count, 100);
    EXPECT_GT(n.ground, gl.Width() * gl.Height() / 4) << "runway " << n.runway << " paint " << n.paint;
    EXPECT_GT(n.runway, 30) << "ground " << n.ground << " paint " << n.paint;
    EXPECT_GT(n.paint, 0);
    // The sky above the horizon stays clear.
    const auto top = gl.Pixel(gl.Width() / 2, gl.Height() - 2);
    EXPECT_EQ(top[0] + top[1] + top[2], 0);
}

TEST_F(TerrainDrawTest, MissingTilesDrawFlatInThePaletteBaseAndIndicesStayInTheTable)
{
    OffscreenGL gl(64, 48);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    testsupport::ScratchDir empty;
    std::snprintf(G.terrain_dir, sizeof G.terrain_dir, "%s/", empty.Path().c_str());
    G.terrain_lod = 2;
    zephro_terrain_init();
    zephro_terrain_lod_table();
    Place(-122.5, 37.5, 800, 0, -8192);  // straight down at 45 degrees
    zephro_terrain_page_in(static_cast<uint32_t>(viewed_->Ipos_X), static_cast<uint32_t>(viewed_->Ipos_Y));
    zephro_terrain_palette(static_cast<uint32_t>(viewed_->Ipos_X), static_cast<uint32_t>(viewed_->Ipos_Y));
    DrawFrame(gl.Width(), gl.Height());
    auto p = gl.Pixel(gl.Width() / 2, 2);
    EXPECT_EQ(p[0], 27);
    EXPECT_EQ(p[1], 54);
    EXPECT_EQ(p[2], 108);

    // A colour index past the table's end takes its last entry.
    FillTerrain(0, 40);
    G.terrain_palette_base = 250;
    zephro_color_set(255, 255, 0, 0);
    DrawFrame(gl.Width(), gl.Height());
    p = gl.Pixel(gl.Width() / 2, 2);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
}

TEST(TerrainDrawBlock, EachVertexTakesItsSampleFromTheRightNeighbour)
{
    // Four blocks of level 2 (4 x 4 samples each); every sample's colour index names it:
    // block x 16 + row x 4 + column.
    const int L = 2, n = 4;
    terrain_sample samples[4][16];
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 16; ++i) samples[b][i] = {int16_t(b * 16 + i), uint8_t(b * 16 + i), 0};
    enum { SELF, SOUTH, WEST, SOUTH_WEST };
    terrain_draw_block block{};
    block.level = L;
    block.east = 1000;
    block.north = 2000;
    block.self_samples = reinterpret_cast<const uint8_t*>(samples[SELF]);
    block.south_samples = reinterpret_cast<const uint8_t*>(samples[SOUTH]);
    block.west_samples = reinterpret_cast<const uint8_t*>(samples[WEST]);
    block.south_west_samples = reinterpret_cast<const uint8_t*>(samples[SOUTH_WEST]);

    struct Case {
        int level, i, j;
        int32_t x, y;
        int sample;  // block x 16 + row x 4 + column
    };
    const Case cases[] = {
        {2, 0, 0, 1000, 2000, SELF * 16},
        {2, 0, 1, 1000, 2000 - 2048, SOUTH * 16 + 3 * n},          // south block, row 3, column 0
        {2, 0, 4, 1000, 2000 - 8192, SOUTH * 16},                  // the south block's origin
        {2, 1, 0, 1000 - 2048, 2000, WEST * 16 + 3},               // west block, row 0, column 3
        {2, 3, 0, 1000 - 6144, 2000, WEST * 16 + 1},
        {2, 1, 1, 1000 - 2048, 2000 - 2048, SOUTH_WEST * 16 + 3 * n + 3},
        {2, 4, 4, 1000 - 8192, 2000 - 8192, SOUTH_WEST * 16},      // the south-west origin
        {2, 2, 3, 1000 - 4096, 2000 - 6144, SOUTH_WEST * 16 + 1 * n + 2},
        {1, 1, 0, 1000 - 4096, 2000, WEST * 16 + 2},               // level 1: every other sample
        {1, 0, 1, 1000, 2000 - 4096, SOUTH * 16 + 2 * n},
        {1, 1, 1, 1000 - 4096, 2000 - 4096, SOUTH_WEST * 16 + 2 * n + 2},
        {1, 2, 2, 1000 - 8192, 2000 - 8192, SOUTH_WEST * 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " vertex " << c.i << ", " << c.j);
        const terrain_draw_vertex v = zephro_terrain_block_vertex(block, c.level, c.i, c.j);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.sample->color, c.sample);
        EXPECT_EQ(v.sample->height, c.sample);
    }
}

TEST_F(TerrainDrawTest, NearestGroundStaysInViewInEveryCamera)
{
    OffscreenGL gl(160, 120);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    G.terrain_lod = 1;
    zephro_terrain_init();
    zephro_terrain_lod_table();
    FillTerrain(30, 5);
    zephro_color_set(G.terrain_palette_base + 5, 40, 160, 40);

    // Each camera looks north at the craft from behind it.
    auto orbit = [](double feet) {
        return [feet](craft* viewed) {
            zephro_camera_state().saved_distance = feet;
            G.camera_type = 3;
            zephro_orbit_place(viewed, &G.eye);
        };
    };
    auto tower = [](craft* viewed) {
        zephro_tower_set_start(viewed->Ipos_X, viewed->Ipos_Y - static_cast<int32_t>(12000 * kUnitsPerFoot),
                               viewed->Ipos_Z + static_cast<int32_t>(50 * kUnitsPerFoot));
        zephro_camera_state().tower_first = 0;
        zephro_camera_state().tower_scale = viewed->coslat;
        G.camera_type = 4;
        zephro_tower_update(viewed, &G.eye, nullptr);
    };
    struct Case {
        const char* what;
        double above;  // the craft's height above the ground, feet
        std::function<void(craft*)> camera;
    };
    const Case cases[] = {
        {"orbit 3,000 ft behind a craft 250 ft up", 250, orbit(3000)},
        {"orbit 150 ft behind a craft rolling on the ground", 10, orbit(150)},
        {"tower 12,000 ft from a craft 250 ft up", 250, tower},
        {"pilot's view after that tower", 250,
         [tower](craft* viewed) {
             tower(viewed);
             G.eye.external = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zephro_camera_state_reset();
        Place(-122.5, 37.5, 0, 0, 0);
        zephro_terrain_height(viewed_);
        viewed_->Ipos_Z = viewed_->ground_height + static_cast<int32_t>(c.above * kUnitsPerFoot);
        G.eye.external = 1;
        c.camera(viewed_);
        DrawFrame(gl.Width(), gl.Height());
        // The bottom row of the view is ground from edge to edge, never the clear colour.
        int gaps = 0;
        for (int x = 0; x < gl.Width(); ++x) {
            const auto p = gl.Pixel(x, 0);
            if (p[0] + p[1] + p[2] == 0) ++gaps;
        }
        EXPECT_EQ(gaps, 0) << "near plane " << G.near_plane;
    }
}

// The floors the cameras keep lie over the ground under the craft, as its record last had it: a
// record whose ground height is behind the terrain (a wreck's frozen one, or the craft over a
// valley with the hill under the camera) put the camera inside the ground. Every outside camera
// stays above the ground under the camera itself.
TEST_F(TerrainDrawTest, EveryCameraStaysAboveTheGroundUnderIt)
{
    G.terrain_lod = 1;
    zephro_terrain_init();
    zephro_terrain_lod_table();
    FillTerrain(150, 5);

    struct Case {
        const char* what;
        std::function<void(craft*)> camera;
    };
    const Case cases[] = {
        {"orbit 150 ft out and 20 degrees below the craft",
         [](craft* viewed) {
             zephro_camera_state().saved_distance = 150.0;
             zephro_camera_state().saved_elevation = -20.0;
             G.camera_type = 3;
             zephro_orbit_place(viewed, &G.eye);
             zephro_orbit_update(viewed, &G.eye, &G.hud_data);
         }},
        {"trail behind a craft climbing at 45 degrees",
         [](craft* viewed) {
             viewed->vel[1] = static_cast<float>(300 * kUnitsPerFoot);
             viewed->vel[2] = static_cast<float>(300 * kUnitsPerFoot);
             zephro_chase_place(viewed, &G.eye);
             G.hud_data.frame_msec = 5;
             zephro_chase_update(viewed, &G.eye, &G.hud_data);
         }},
        {"tower lowered to the bottom",
         [](craft* viewed) {
             zephro_tower_set_start(viewed->Ipos_X, viewed->Ipos_Y - static_cast<int32_t>(1000 * kUnitsPerFoot), 0);
             zephro_camera_state().tower_first = 0;
             zephro_camera_state().tower_scale = viewed->coslat;
             G.camera_type = 4;
             zephro_tower_update(viewed, &G.eye, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zephro_camera_state_reset();
        Place(-122.5, 37.5, 0, 0, 0);
        zephro_terrain_height(viewed_);
        // 20 ft above the ground, its record's ground height 300 ft lower.
        viewed_->Ipos_Z = viewed_->ground_height + static_cast<int32_t>(20 * kUnitsPerFoot);
        viewed_->ground_height -= static_cast<int32_t>(300 * kUnitsPerFoot);
        G.eye.external = 1;
        c.camera(viewed_);
        terrain_point ground{};
        ASSERT_TRUE(zephro_terrain_height_at(static_cast<uint32_t>(G.eye.x), static_cast<uint32_t>(G.eye.y), &ground));
        EXPECT_GT((static_cast<double>(G.eye.z) - ground.ground_height) / kUnitsPerFoot, 15.0);
    }
}
