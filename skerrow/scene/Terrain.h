#pragma once
// Terrain tiles: the tile file format, the terrain memory that holds the grid of tiles around the
// viewer (G.tile_cols x G.tile_rows, 4 x 4), the tile cache, paging as the viewed craft moves, the
// level-of-detail tables, the height under a craft and the colour table set from the tile headers.
//
// Positions are world units taken as unsigned 32-bit values: a tile is 2^23 units square and holds
// 32 x 32 blocks of 2^18 units; at level L a block holds 2^L x 2^L samples. Everything here runs
// under the world lock (scene pass, camera and dialog commands, block steps).
#include <cstdint>

struct craft;

// Tile file layout. All integers little-endian.
constexpr int32_t kTerrainMagic = 0x1989E676;
constexpr int32_t kTerrainVersion = 1;
constexpr int32_t kTerrainFormat = 66817;
constexpr int kTerrainHeaderBytes = 8192;
constexpr int kTerrainSummaryBytes = 8192;
constexpr int kTerrainColorPresentOffset = 1024;  // int32 per colour set: non-zero when present
constexpr int kTerrainColorSetOffset = 1536;      // colour set s at 1536 + 1024 s
constexpr int kTerrainHeightsOffset = 8192;
constexpr int kTerrainMaxLevel = 5;

// One elevation sample: height in metres, colour index (added to G.terrain_palette_base).
struct terrain_sample {
    int16_t height;
    uint8_t color;
    uint8_t unused;
};
static_assert(sizeof(terrain_sample) == 4, "a sample is 4 bytes");

// One block's summary: the height and colour at its origin, and the height the drawing uses for
// its distance.
struct block_summary {
    int16_t height;
    uint8_t color;
    uint8_t unused;
    int16_t distance_height;
    uint8_t unused2[2];
};
static_assert(sizeof(block_summary) == 8, "a block summary is 8 bytes");

// Which tile and level a grid slot holds; indexed [x mod cols][y mod rows].
struct terrain_cache_slot {
    int32_t x, y, level;
};
extern terrain_cache_slot terrain_cache[4][4];

// [level L][sub-level l][field]: cell size in units/32, column stride, row stride (bytes), row
// count - 1, half column count - 1, quads per block, sub-level mask. Only l <= L is meaningful;
// l > L repeats level 5's entry.
enum {
    TERRAIN_CELL = 0,
    TERRAIN_COL_STRIDE,
    TERRAIN_ROW_STRIDE,
    TERRAIN_ROWS_M1,
    TERRAIN_HALF_COLS_M1,
    TERRAIN_QUADS,
    TERRAIN_MASK,
};
extern const int32_t (&terrain_level_table)[6][6][7];

// Entry i: the level byte (level x 32 + fraction) for a drawing distance of i x 32 units/32.
extern uint8_t terrain_lod_table[4096];

// Haze per distance step, 0..32.
extern int32_t terrain_haze_table[256];

// Named entries of the colour table for the chosen colour set (see zephro_terrain_palette).
extern int32_t horizon_index, white_index, black_index, orange_index, green_index;

// Bytes of the height block at level L (G.tile_bytes), with L clamped to 0..5.
int32_t zephro_terrain_tile_bytes(int level);

// "%s%03d_%03d_%01d" from G.terrain_dir; negative tile numbers are written as 0.
void zephro_terrain_file_name(int tile_x, int tile_y, int level, char* out, int size);

// Hands the entity database its page-in and the collision tests the terrain height (assembly).
void zephro_terrain_install();
// Allocates the terrain memory and empties the airport tiles (view constructor).
void zephro_terrain_init();
void zephro_terrain_alloc();
void zephro_terrain_realloc();
void zephro_terrain_free();
void zephro_terrain_load_tile(int tile_x, int tile_y);
int zephro_terrain_cached(int tile_x, int tile_y);
void zephro_terrain_page_in(uint32_t X, uint32_t Y);
void zephro_terrain_scroll();
void zephro_terrain_lod_table();
void zephro_terrain_height(craft* rec);
void zephro_terrain_palette(uint32_t X, uint32_t Y);
void zephro_terrain_haze_table();
void zephro_color_set(int index, int r, int g, int b);

// The height lookup behind zephro_terrain_height, on a bare position: ground height in height
// units and the two slope bytes (east, north). Returns 0, leaving out alone, without terrain memory.
struct terrain_point {
    int32_t ground_height;
    uint8_t slope[2];
};
int zephro_terrain_height_at(uint32_t X, uint32_t Y, terrain_point* out);

// Tile loads since start-up (every zephro_terrain_load_tile that reached the terrain memory):
// shows what the cache and the paging spared.
int32_t zephro_terrain_load_count();

// The scroll step of zephro_terrain_scroll for a viewer at (X, Y).
void zephro_terrain_scroll_to(uint32_t X, uint32_t Y);

// Airport tiles of the grid (airports): loaded with each terrain tile, emptied at start-up.
void ports_load_tile(int tile_x, int tile_y);
void ports_reset_tiles();
