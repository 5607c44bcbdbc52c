#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/MessageReporter.h"
#include "scene/Terrain.h"
#include "support/ScratchDir.h"
#include "support/TerrainTiles.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

using namespace terrain_tiles;

namespace {

std::string MessageText() { return CMessageWindowHistory::Instance().Text(); }

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        G.height_exaggeration = 1;
        std::snprintf(G.terrain_dir, sizeof(G.terrain_dir), "%s", Folder().c_str());
        CMessageWindowHistory::Instance().Clear();
    }
    void TearDown() override { zephro_terrain_free(); }

    void Start(int level)
    {
        G.terrain_lod = level;
        zephro_terrain_init();
        ASSERT_NE(G.terrain_heights, nullptr);
    }

    int32_t GroundAt(uint32_t X, uint32_t Y)
    {
        terrain_point p{};
        EXPECT_EQ(zephro_terrain_height_at(X, Y, &p), 1);
        return p.ground_height;
    }

    // The tile folder, with its separator as G.terrain_dir holds it.
    std::string Folder() const { return scratch.Path() + "/"; }
    testsupport::ScratchDir scratch;
};

// Height units of h metres with exaggeration 1, as the lookup scales a sample.
int32_t Units(int h) { return static_cast<int32_t>(static_cast<float>(h) * static_cast<float>(88.30451155)); }

}  // namespace

// A sample of 100 m east of (and another north of) a 0 m sample: on the sample, midway and a
// quarter of the way, at every level.
TEST_F(TerrainTest, HeightsOnAndBetweenSamplesAtEveryLevel)
{
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        TileSpec spec;
        spec.height = [](int column, int row) { return int16_t((column == 11 && row == 10) || (column == 10 && row == 11) ? 100 : 0); };
        WriteTile(Folder(), 70, 150, level, spec);
        Start(level);
        zephro_terrain_load_tile(70, 150);

        const uint32_t half = 1u << (17 - level), quarter = 1u << (16 - level);
        const uint32_t x10 = SamplePosition(70, level, 10), y10 = SamplePosition(150, level, 10);
        EXPECT_EQ(GroundAt(x10, y10), 0);
        EXPECT_EQ(GroundAt(SamplePosition(70, level, 11), y10), Units(100));
        EXPECT_EQ(GroundAt(x10 + half, y10), 4415);  // trunc(50 x 88.30451155)
        EXPECT_EQ(GroundAt(x10, y10 + half), 4415);
        EXPECT_EQ(GroundAt(x10 + quarter, y10), static_cast<int32_t>(Units(100) * 0.25f));

        terrain_point p{};
        zephro_terrain_height_at(x10 + half, y10, &p);
        // Slopes: the difference across the cell scaled by 4 / cell size, low 8 bits kept.
        const float f = 4.0f / static_cast<float>(8192 >> level);
        EXPECT_EQ(p.slope[0], static_cast<uint8_t>(static_cast<int>(static_cast<float>(Units(100)) * f)));
        zephro_terrain_free();
    }
}

TEST_F(TerrainTest, ExaggerationScalesEverySample)
{
    TileSpec spec;
    spec.height = [](int, int) { return int16_t(100); };
    WriteTile(Folder(), 70, 150, 1, spec);
    G.height_exaggeration = 2;
    Start(1);
    zephro_terrain_load_tile(70, 150);
    EXPECT_EQ(GroundAt(SamplePosition(70, 1, 5), SamplePosition(150, 1, 9, 1u << 16)), 17660);
}

// A tile missing from the directory reads as flat water, silently.
TEST_F(TerrainTest, MissingTileIsZeroAndSilent)
{
    TileSpec spec;
    spec.height = [](int, int) { return int16_t(300); };
    WriteTile(Folder(), 70, 150, 0, spec);
    Start(0);
    zephro_terrain_load_tile(70, 150);
    ASSERT_GT(GroundAt(SamplePosition(70, 0, 3), SamplePosition(150, 0, 3)), 0);
    zephro_terrain_load_tile(74, 154);  // the same grid slot, no file
    EXPECT_EQ(GroundAt(SamplePosition(74, 0, 3), SamplePosition(154, 0, 3)), 0);
    EXPECT_EQ(MessageText(), "");
}

TEST_F(TerrainTest, WrongHeaderWordIsReportedOnceAndTheTileIsFlat)
{
    struct Case {
        const char* what;
        int32_t magic, version, format;
    };
    const Case cases[] = {
        {"magic", 0x1989E677, 1, 66817},
        {"version", 0x1989E676, 2, 66817},
        {"third word", 0x1989E676, 1, 66816},
    };
    Start(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageWindowHistory::Instance().Clear();
        TileSpec spec;
        spec.magic = c.magic;
        spec.version = c.version;
        spec.format = c.format;
        spec.height = [](int, int) { return int16_t(500); };
        spec.palette = {{40, 1, 2, 3}};
        WriteTile(Folder(), 70, 150, 0, spec);
        zephro_terrain_load_tile(70, 150);

        const std::string name = TileName(Folder(), 70, 150, 0);
        const std::string text = MessageText();
        const std::string line = "warning: " + name + " is not a terrain file or is an old format";
        ASSERT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "reported once";
        EXPECT_EQ(GroundAt(SamplePosition(70, 0, 4), SamplePosition(150, 0, 4)), 0);

        // The refused header stays in its slot but never colours the terrain.
        G.color_bytes[G.terrain_palette_base + 40][0] = 0;
        zephro_terrain_palette(SamplePosition(70, 0, 4), SamplePosition(150, 0, 4));
        EXPECT_NE(G.color_bytes[G.terrain_palette_base + 40][0], 1);
    }
}

// A file cut short (or unreadable) must not leave the previous tile's bytes in the slot.
TEST_F(TerrainTest, ShortOrFailedReadZeroesTheWholeTileAndReports)
{
    const int level = 1;
    const size_t whole = 8192 + 16384 + 8192;
    const size_t cuts[] = {100, 8192 + 1000, 8192 + 16384 + 10, whole - 1};
    Start(level);
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        TileSpec full;
        full.height = [](int, int) { return int16_t(250); };
        full.palette = {{40, 9, 9, 9}};
        WriteTile(Folder(), 70, 150, level, full);
        zephro_terrain_load_tile(70, 150);
        ASSERT_EQ(GroundAt(SamplePosition(70, level, 40), SamplePosition(150, level, 40)), Units(250));

        CMessageWindowHistory::Instance().Clear();
        TileSpec cut_spec = full;
        cut_spec.truncate = cut;
        WriteTile(Folder(), 74, 154, level, cut_spec);  // the same grid slot
        zephro_terrain_load_tile(74, 154);

        for (int sample : {0, 40, 63})
            EXPECT_EQ(GroundAt(SamplePosition(74, level, sample), SamplePosition(154, level, sample)), 0);
        const int slot = (154 % 4) * 4 + 74 % 4;
        const uint8_t* summary = G.terrain_summaries + slot * kTerrainSummaryBytes;
        const uint8_t* header = G.terrain_headers + slot * kTerrainHeaderBytes;
        EXPECT_EQ(std::count(summary, summary + kTerrainSummaryBytes, 0), kTerrainSummaryBytes);
        EXPECT_EQ(std::count(header, header + kTerrainHeaderBytes, 0), kTerrainHeaderBytes);
        const std::string name = TileName(Folder(), 74, 154, level);
        EXPECT_NE(MessageText().find("warning: " + name + " is not a terrain file"), std::string::npos)
            << MessageText();
    }

    // A folder or a pipe where the tile should be is refused at once (a pipe once blocked the
    // paging); the slot is left empty.
    const std::string name = TileName(Folder(), 74, 154, level);
    std::remove(name.c_str());
    ::mkdir(name.c_str(), 0700);
    CMessageWindowHistory::Instance().Clear();
    zephro_terrain_load_tile(74, 154);
    EXPECT_NE(MessageText().find(name + "\" is a folder, not a file"), std::string::npos) << MessageText();
    EXPECT_NE(MessageText().find("warning: can't open " + name), std::string::npos);
    ::rmdir(name.c_str());
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    CMessageWindowHistory::Instance().Clear();
    zephro_terrain_load_tile(74, 154);
    EXPECT_NE(MessageText().find("is not a regular file"), std::string::npos) << MessageText();
    EXPECT_EQ(GroundAt(SamplePosition(74, level, 40), SamplePosition(154, level, 40)), 0);
}

TEST_F(TerrainTest, OpenErrorOtherThanMissingIsReported)
{
    // A symbolic link that points at itself cannot be opened, and is not simply missing.
    const std::string name = TileName(Folder(), 70, 150, 0);
    ASSERT_EQ(::symlink(name.c_str(), name.c_str()), 0);
    Start(0);
    zephro_terrain_load_tile(70, 150);
    EXPECT_NE(MessageText().find("warning: can't open " + name), std::string::npos) << MessageText();
    EXPECT_EQ(GroundAt(SamplePosition(70, 0, 4), SamplePosition(150, 0, 4)), 0);
}

TEST_F(TerrainTest, FileNameWritesNegativeTileNumbersAsZero)
{
    char name[64];
    std::snprintf(G.terrain_dir, sizeof(G.terrain_dir), "t/");
    zephro_terrain_file_name(-2, 7, 3, name, sizeof(name));
    EXPECT_STREQ(name, "t/000_007_3");
    zephro_terrain_file_name(123, 45, 0, name, sizeof(name));
    EXPECT_STREQ(name, "t/123_045_0");
}

// Which tiles a page-in holds: bit 20 of each coordinate (an eighth of a tile) moves the grid.
TEST_F(TerrainTest, PageInLoadsTheGridAroundThePosition)
{
    struct Case {
        uint32_t eighth_x, eighth_y;
        int c0, r0;
    };
    const Case cases[] = {
        {0, 0, 68, 148},
        {1, 0, 69, 148},
        {2, 5, 68, 149},
        {7, 6, 69, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eighth_x << "," << c.eighth_y);
        zephro_terrain_free();
        Start(0);
        const uint32_t X = (70u << 23) | (c.eighth_x << 20), Y = (150u << 23) | (c.eighth_y << 20);
        const int32_t before = zephro_terrain_load_count();
        zephro_terrain_page_in(X, Y);
        EXPECT_EQ(zephro_terrain_load_count() - before, 16);
        for (int r = c.r0; r < c.r0 + 4; ++r)
            for (int col = c.c0; col < c.c0 + 4; ++col) {
                const terrain_cache_slot& slot = terrain_cache[col % 4][r % 4];
                EXPECT_EQ(slot.x, col);
                EXPECT_EQ(slot.y, r);
                EXPECT_EQ(slot.level, 0);
            }
        for (int flag : G.tile_page_pending) EXPECT_EQ(flag, 1);

        // Paging in again at the same place loads nothing.
        zephro_terrain_page_in(X, Y);
        EXPECT_EQ(zephro_terrain_load_count() - before, 16);
    }
}

TEST_F(TerrainTest, LevelChangeReloadsEveryTile)
{
    Start(0);
    const uint32_t X = 70u << 23, Y = 150u << 23;
    zephro_terrain_page_in(X, Y);
    int32_t before = zephro_terrain_load_count();
    G.terrain_lod = 2;
    zephro_terrain_realloc();
    zephro_terrain_page_in(X, Y);
    EXPECT_EQ(zephro_terrain_load_count() - before, 16);
    EXPECT_EQ(G.terrain_level, 2);

    // A level changed without a reallocation still never reads into slots of the old size.
    before = zephro_terrain_load_count();
    G.terrain_lod = 3;
    WriteTile(Folder(), 70, 150, 3);
    zephro_terrain_page_in(X, Y);
    EXPECT_EQ(G.terrain_level, 3);
    EXPECT_EQ(zephro_terrain_load_count() - before, 16);
}

// Moving east: a column loads once the viewer crosses the middle of a tile into its last quarter,
// and not again until it has passed back through the middle quarters.
TEST_F(TerrainTest, ScrollLoadsEachColumnOnceWithHysteresis)
{
    Start(0);
    const uint32_t Y = (150u << 23) | (1u << 21) | (1u << 20);  // quarter 1 of its tile, row fixed
    auto at = [](int tile, int eighth) { return (static_cast<uint32_t>(tile) << 23) | (static_cast<uint32_t>(eighth) << 20); };
    zephro_terrain_page_in(at(70, 2), Y);  // grid columns 68..71
    struct Step {
        int tile, eighth;      // position
        int loads;             // tiles loaded by this step
        int column;            // the column now held in slot (column mod 4), -1 not checked
        int east, west;        // the armed flags afterwards
    };
    const Step steps[] = {
        {70, 4, 0, -1, 1, 1},   // quarter 2 arms the west column (page-in armed both)
        {70, 6, 4, 72, 0, 0},   // quarter 3: column 70 + 2 east, both disarmed
        {70, 7, 0, -1, 0, 0},   // back and forth in the last quarter
        {70, 6, 0, -1, 0, 0},
        {70, 7, 0, -1, 0, 0},
        {71, 0, 0, -1, 0, 0},   // next tile, quarter 0: the west column is not armed
        {71, 2, 0, -1, 1, 0},   // quarter 1 arms east
        {71, 5, 0, -1, 1, 1},   // quarter 2 arms west
        {71, 6, 4, 73, 0, 0},   // quarter 3: column 73
        {71, 5, 0, -1, 0, 1},   // back west
        {71, 3, 0, -1, 1, 1},
        {71, 1, 4, 69, 0, 0},   // quarter 0 with the west armed: column 71 - 2
        {71, 0, 0, -1, 0, 0},
    };
    int32_t count = zephro_terrain_load_count();
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.tile << "/" << s.eighth);
        zephro_terrain_scroll_to(at(s.tile, s.eighth), Y);
        EXPECT_EQ(zephro_terrain_load_count() - count, s.loads);
        count = zephro_terrain_load_count();
        EXPECT_EQ(G.tile_page_pending[2], s.east);
        EXPECT_EQ(G.tile_page_pending[3], s.west);
        if (s.column >= 0) {
            for (int r = 0; r < 4; ++r) EXPECT_EQ(terrain_cache[s.column % 4][r].x, s.column);
        }
    }
}

TEST_F(TerrainTest, ScrollLoadsRowsNorthAndSouth)
{
    Start(0);
    const uint32_t X = (70u << 23) | (2u << 20);
    auto at = [](int tile, int eighth) { return (static_cast<uint32_t>(tile) << 23) | (static_cast<uint32_t>(eighth) << 20); };
    zephro_terrain_page_in(X, at(150, 2));  // rows 148..151
    int32_t count = zephro_terrain_load_count();
    zephro_terrain_scroll_to(X, at(150, 5));  // quarter 2 arms south
    zephro_terrain_scroll_to(X, at(150, 6));  // quarter 3: row 152
    EXPECT_EQ(zephro_terrain_load_count() - count, 4);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(terrain_cache[c][152 % 4].y, 152);
    EXPECT_EQ(G.tile_page_pending[0], 0);
    EXPECT_EQ(G.tile_page_pending[1], 0);
}

TEST_F(TerrainTest, OneTileWideGridLoadsOnlyTheOriginTileWhenItChanges)
{
    G.tile_cols = 1;
    G.tile_rows = 4;
    Start(0);
    const uint32_t Y = 150u << 23;
    int32_t count = zephro_terrain_load_count();
    zephro_terrain_scroll_to(70u << 23, Y);
    EXPECT_EQ(zephro_terrain_load_count() - count, 1);
    zephro_terrain_scroll_to((70u << 23) | (6u << 20), Y);  // same tile, bit 20 clear
    EXPECT_EQ(zephro_terrain_load_count() - count, 1);
    zephro_terrain_scroll_to((70u << 23) | (7u << 20), Y);  // bit 20 set: the next one
    EXPECT_EQ(zephro_terrain_load_count() - count, 2);
    EXPECT_EQ(terrain_cache[0][148 % 4].x, 71);
}

TEST_F(TerrainTest, LevelTableEntries)
{
    const int32_t l5[7] = {256, 4, 128, 31, 15, 1024, 7936};
    const int32_t l3_0[7] = {8192, 32, 256, 0, -1, 1, 0};
    const int32_t l2_1[7] = {4096, 8, 32, 1, 0, 4, 4096};
    for (int f = 0; f < 7; ++f) {
        EXPECT_EQ(terrain_level_table[5][5][f], l5[f]);
        EXPECT_EQ(terrain_level_table[3][0][f], l3_0[f]);
        EXPECT_EQ(terrain_level_table[2][1][f], l2_1[f]);
        EXPECT_EQ(terrain_level_table[2][4][f], terrain_level_table[5][4][f]) << "l > L repeats level 5";
    }
}

TEST_F(TerrainTest, LodTableRunsFromFinestNearToCoarsestFar)
{
    G.terrain_lod = 4;
    G.terrain_lod_extra = 1;
    zephro_terrain_lod_table();
    EXPECT_EQ(terrain_lod_table[0], 128);
    EXPECT_EQ(terrain_lod_table[4095], 32);
    for (int i = 1; i < 4096; ++i) ASSERT_LE(terrain_lod_table[i], terrain_lod_table[i - 1]) << i;
    // Every level between is reached, 32 steps per level.
    for (int level = 1; level <= 4; ++level) {
        bool seen = false;
        for (uint8_t b : terrain_lod_table) seen = seen || (b >> 5) == level;
        EXPECT_TRUE(seen) << level;
    }

    for (int level = 0; level <= 5; ++level) {
        G.terrain_lod = level;
        G.terrain_lod_extra = 9;  // clamped to the level itself
        zephro_terrain_lod_table();
        for (uint8_t b : terrain_lod_table) ASSERT_EQ(b, 32 * level);
    }
}

TEST_F(TerrainTest, HorizonColourIsClampedAndVisibilityAtLeastOne)
{
    struct Case {
        int visibility;
        int r, g, b;
    };
    const Case cases[] = {
        {10, 191, 195, 230},
        {0, 220, 221, 224},   // as visibility 1
        {-5, 220, 221, 224},
        {60, 27, 51, 255},    // blue would pass 255
        {100, 0, 0, 255},     // red and green would go negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visibility);
        G.visibility = c.visibility;
        zephro_terrain_palette(0, 0);
        EXPECT_EQ(G.color_bytes[horizon_index][0], c.r);
        EXPECT_EQ(G.color_bytes[horizon_index][1], c.g);
        EXPECT_EQ(G.color_bytes[horizon_index][2], c.b);
        zephro_terrain_haze_table();
        for (int k = 0; k < 256; ++k) {
            ASSERT_GE(terrain_haze_table[k], 0);
            ASSERT_LE(terrain_haze_table[k], 32);
            if (k) {
                ASSERT_LE(terrain_haze_table[k], terrain_haze_table[k - 1]);
            }
        }
    }
    G.visibility = 10;
    zephro_terrain_haze_table();
    EXPECT_EQ(terrain_haze_table[0], 32);
    EXPECT_EQ(terrain_haze_table[255], 0);
}

TEST_F(TerrainTest, PaletteNamedEntriesForBothColourSets)
{
    G.ambient_scale = 0;
    G.terrain_color_set = 1;
    zephro_terrain_palette(0, 0);
    EXPECT_EQ(G.terrain_palette_base, 14);
    EXPECT_EQ(white_index, 16);
    EXPECT_EQ(G.color_bytes[14][2], 108);
    EXPECT_EQ(G.color_bytes[13][1], 255);  // green
    EXPECT_EQ(G.color_bytes[18][1], 127);  // orange
    EXPECT_EQ(G.color_bytes[19][0], 158);  // the haze ramp, first and last
    EXPECT_EQ(G.color_bytes[29][0], static_cast<int>(158 + 97 * (10 / 11.0)));
    EXPECT_FLOAT_EQ(G.color_table[16][0], 1.0f);

    G.terrain_color_set = 0;
    zephro_terrain_palette(0, 0);
    EXPECT_EQ(G.terrain_palette_base, 17);
    EXPECT_EQ(horizon_index, 221);
    EXPECT_EQ(G.color_bytes[238][1], 255);  // white: orange and green share it and are not set
    EXPECT_EQ(G.color_bytes[204][0], static_cast<int>(158 + 97 * 0.5));
}

TEST_F(TerrainTest, TilePaletteFromTheTileUnderThePositionOrTheFirstThatHasOne)
{
    Start(0);
    TileSpec plain;  // no colour set 1
    WriteTile(Folder(), 70, 150, 0, plain);
    TileSpec coloured;
    coloured.palette = {{32, 10, 20, 30}, {250, 1, 2, 3}};
    WriteTile(Folder(), 71, 151, 0, coloured);
    zephro_terrain_page_in(70u << 23, 150u << 23);
    G.terrain_color_set = 1;
    zephro_terrain_palette(70u << 23, 150u << 23);
    EXPECT_EQ(G.color_bytes[14 + 32][0], 10);
    EXPECT_EQ(G.color_bytes[14 + 32][1], 20);
    EXPECT_EQ(G.color_bytes[14 + 32][2], 30);
    // Entry 250 would land beyond the table and is left out; nothing else changed.
    EXPECT_EQ(G.color_bytes[14 + 1][0], 191);
}

// The generator's tiles: every sample lies where the format puts it, the lookup interpolates
// between samples, and the airport area is flat.
TEST_F(TerrainTest, GeneratedTilesReadBackAndInterpolate)
{
    const std::string script = std::string(TOVREK_DATA_DIR) + "/make_terrain.py";
    ASSERT_TRUE(RunGenerator(script, {"--out", scratch.Path(), "--levels", "1", "2", "--tiles", "66", "68", "148", "150"}));

    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        Start(level);
        zephro_terrain_page_in((67u << 23) | (3u << 20), (149u << 23) | (3u << 20));
        const int side = 32 << level;
        for (int i = 0; i < 40; ++i) {
            const int column = (i * 37) % (side - 1), row = (i * 53) % (side - 1);
            const int h00 = FileHeight(Folder(), 67, 149, level, column, row);
            const int h10 = FileHeight(Folder(), 67, 149, level, column + 1, row);
            const int h01 = FileHeight(Folder(), 67, 149, level, column, row + 1);
            const int h11 = FileHeight(Folder(), 67, 149, level, column + 1, row + 1);
            const uint32_t X = SamplePosition(67, level, column), Y = SamplePosition(149, level, row);
            EXPECT_EQ(GroundAt(X, Y), Units(h00));
            const uint32_t half = 1u << (17 - level);
            const float mid = (static_cast<float>(Units(h00)) * 0.5f + static_cast<float>(Units(h10)) * 0.5f) * 0.5f +
                              (static_cast<float>(Units(h01)) * 0.5f + static_cast<float>(Units(h11)) * 0.5f) * 0.5f;
            EXPECT_EQ(GroundAt(X + half, Y + half), static_cast<int32_t>(mid));
            const int32_t g = GroundAt(X + half, Y + half);
            EXPECT_GE(g, std::min({Units(h00), Units(h10), Units(h01), Units(h11)}));
            EXPECT_LE(g, std::max({Units(h00), Units(h10), Units(h01), Units(h11)}));
        }
        // Across the tile border the lookup reads the neighbour tile's first samples.
        const uint32_t edge = SamplePosition(68, level, 0) - (1u << (17 - level));
        const int west = FileHeight(Folder(), 67, 149, level, side - 1, 0);
        const int east = FileHeight(Folder(), 68, 149, level, 0, 0);
        EXPECT_EQ(GroundAt(edge, SamplePosition(149, level, 0)),
                  static_cast<int32_t>(static_cast<float>(Units(west)) * 0.5f + static_cast<float>(Units(east)) * 0.5f));

        // The airport: flat at 4 m.
        const uint32_t ax = static_cast<uint32_t>((-122.38958 + 180.0) * 9830400.0);
        const uint32_t ay = static_cast<uint32_t>((37.6231 + 90.0) * 9830400.0);
        EXPECT_EQ(GroundAt(ax, ay), Units(4));
        EXPECT_EQ(MessageText(), "");
        zephro_terrain_free();
    }
}
