/*
 * Keeps a grid of up to 4 x 4 terrain tiles around the viewer in memory and answers height, slope
 * and colour queries from it. Paging picks the tile numbers, LoadGridTile asks the cache whether a
 * slot already holds the tile, and a miss reads the file into that slot, over the tile that was
 * there. zephro_terrain_init has to come first, since nothing else allocates while the heights
 * pointer is null. After that most entry points go through TerrainReady, which reallocates when
 * the detail level has changed. The detail, haze and palette tables are built separately from the
 * view settings in G.
 */
#include "scene/Terrain.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/MessageReporter.h"
#include "platform/DataFile.h"
#include "platform/Paths.h"
#include "platform/WorldUnits.h"
#include "world/Collisions.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"

// Indexed by column, then row; an entry names the tile and level its slot was last claimed for.
terrain_cache_slot terrain_cache[4][4];
uint8_t terrain_lod_table[4096];
int32_t terrain_haze_table[256];
// The starting values are those of the second colour set below; zephro_terrain_palette replaces
// them with the set in use.
int32_t horizon_index = 15, white_index = 16, black_index = 17, orange_index = 18, green_index = 13;

namespace {

// A tile has 1,024 blocks of 4^level samples at four bytes each: 4,096 bytes at level 0 and 65,536
// at level 2.
constexpr int32_t TileBytes(int level) { return 4096 << (2 * level); }

// L is the level held in memory and l the coarser or equal level walked over it, so strides skip
// the samples between. For L = 3 and l = 1 a cell is 4096 wide, a column step 16 bytes, a row step
// 128 and a block has 4 quads.
constexpr int32_t LevelEntry(int L, int l, int field)
{
    switch (field) {
    case TERRAIN_CELL: return 8192 >> l;
    case TERRAIN_COL_STRIDE: return 4 << (L - l);
    case TERRAIN_ROW_STRIDE: return (4 << L) << (L - l);
    case TERRAIN_ROWS_M1: return (1 << l) - 1;
    // Level 0 is handled apart because l - 1 would be a negative shift count.
    case TERRAIN_HALF_COLS_M1: return l == 0 ? -1 : (1 << (l - 1)) - 1;
    case TERRAIN_QUADS: return 1 << (2 * l);
    default: return 8192 - (8192 >> l);
    }
}

struct LevelTable {
    int32_t v[6][6][7];
};

constexpr LevelTable BuildLevelTable()
{
    LevelTable t{};
    // A level finer than the stored one would shift by a negative count, so those entries are
    // worked out as if L were 5.
    for (int L = 0; L <= 5; ++L)
        for (int l = 0; l <= 5; ++l)
            for (int f = 0; f < 7; ++f) t.v[L][l][f] = LevelEntry(l <= L ? L : 5, l, f);
    return t;
}

constexpr LevelTable kLevelTable = BuildLevelTable();

// Colour-table indices of the two colour sets of a tile file.
struct ColorSetIndices {
    int base, horizon, white, black, orange, green;
    int ramp_start, ramp_count, ramp_step;
    int palette_step;  // colour-table step per tile colour
};
// Several roles may share an index: in the first set orange and white are both 238, and tile
// colours advance by 17, landing on 221, 238 and 255 as well. The order of writing in
// zephro_terrain_palette decides which colour stays.
constexpr ColorSetIndices kColorSets[2] = {
    {17, 221, 238, 255, 238, 238, 187, 2, 17, 17},
    {14, 15, 16, 17, 18, 13, 19, 11, 1, 1},
};

// The last tile a one-tile-wide grid loaded while scrolling.
bool g_scroll_have_last = false;
int g_scroll_last_c = 0, g_scroll_last_r = 0;

int32_t g_load_count = 0;

// The level asked for, in range; G.terrain_level is the level the memory was sized for, and the
// two differ until the next reallocation.
int CurrentLevel() { return std::clamp(G.terrain_lod, 0, kTerrainMaxLevel); }

// The grid is at most 4 x 4: the drawing and the cache address it by two bits of the tile number.
int GridCols() { return std::clamp(G.tile_cols, 1, 4); }
int GridRows() { return std::clamp(G.tile_rows, 1, 4); }

int Residue(int value, int modulus)
{
    // The remainder takes the sign of value in C++, so tile -1 in a grid of 4 gives -1 and is
    // lifted to slot 3.
    int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

int SlotOf(int tile_x, int tile_y) { return Residue(tile_y, GridRows()) * GridCols() + Residue(tile_x, GridCols()); }

void ResetCache()
{
    // No tile is numbered INT_MIN and no level is -1, so every lookup misses after this.
    for (auto& column : terrain_cache)
        for (auto& slot : column) slot = {INT_MIN, INT_MIN, -1};
}

// Terrain memory sized for the current level; a level changed without a reallocation is caught
// here, so no tile is ever read into a slot sized for another level.
bool TerrainReady()
{
    if (!G.terrain_heights) return false;
    if (G.terrain_level != CurrentLevel()) zephro_terrain_realloc();
    // The reallocation can fail and leave the pointer null, hence the second test.
    return G.terrain_heights != nullptr;
}

int32_t ReadInt32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool HeaderValid(const uint8_t* header)
{
    return ReadInt32(header) == kTerrainMagic && ReadInt32(header + 4) == kTerrainVersion &&
           ReadInt32(header + 8) == kTerrainFormat;
}

// Reads exactly size bytes; false on a short read or a read error.
bool ReadFull(int fd, uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // read may deliver less than asked, so the rest is requested again. An interrupted call is
        // repeated, and end of file before size counts as failure.
        ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The system's error text, where a console shows it and in the log, where the user can find it.
void ReportSystemError(int error)
{
    std::string text = std::string("Tovrek: ") + std::strerror(error);
    std::fprintf(stderr, "%s\n", text.c_str());
    LogLine(text);
}

void CloseTile(int fd, const std::string& path)
{
    if (::close(fd) != 0) {
        ReportSystemError(errno);
        zephro_misc(26, "Tovrek", path.c_str(), nullptr);
    }
}

void LoadGridTile(int c, int r)
{
    // A miss also claims the slot for the tile, so the load has to follow it at once. The airport
    // loader is called either way.
    if (!zephro_terrain_cached(c, r)) zephro_terrain_load_tile(c, r);
    ports_load_tile(c, r);
}

// u, v in units/32; the grid slot comes from two bits of the tile number, taken modulo the grid.
int16_t SampleHeight(const uint8_t* heights, int level, int cols, int rows, uint32_t u, uint32_t v)
{
    // A tile spans 2^18 of these units and has 32 x 32 blocks of 8,192, each with 2^level samples
    // a side. At level 2, u = 14336 and v = 0 give block 1 and sample 3, so the sample is number 1
    // x 16 + 3 = 19 of its tile.
    const int shift = 13 - level;
    const uint32_t mask = (1u << level) - 1;
    const int slot = static_cast<int>((v >> 18) & 3) % rows * cols + static_cast<int>((u >> 18) & 3) % cols;
    const size_t block = ((v >> 13) & 31) * 32 + ((u >> 13) & 31);
    const size_t sample = (((v >> shift) & mask) << level) + ((u >> shift) & mask);
    const uint8_t* p = heights + static_cast<size_t>(slot) * TileBytes(level) +
                       ((block << (2 * level)) + sample) * sizeof(terrain_sample);
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

}  // namespace

const int32_t (&terrain_level_table)[6][6][7] = kLevelTable.v;

int32_t zephro_terrain_tile_bytes(int level) { return TileBytes(std::clamp(level, 0, kTerrainMaxLevel)); }

void zephro_terrain_file_name(int tile_x, int tile_y, int level, char* out, int size)
{
    // Tile (5, 12) at level 3 becomes 005_012_3 after the folder. Negative numbers are read as 0,
    // so tile (-1, 7) takes the file of tile (0, 7).
    std::snprintf(out, static_cast<size_t>(size), "%s%03d_%03d_%01d", G.terrain_dir, std::max(tile_x, 0),
                  std::max(tile_y, 0), level);
}

void zephro_terrain_install()
{
    // Positions are recast as unsigned, so that shifting right by 23 gives a tile number from 0 to
    // 511.
    EntityDatabaseHooks().terrain_page_in = [](int32_t east, int32_t north) {
        zephro_terrain_page_in(static_cast<uint32_t>(east), static_cast<uint32_t>(north));
    };
    CollisionHooksTable().terrain_height = zephro_terrain_height;
}

void zephro_terrain_init()
{
    zephro_terrain_alloc();
    ports_reset_tiles();
    // Forgetting the last tile makes a one-tile-wide grid load again into the new memory.
    g_scroll_have_last = false;
}

void zephro_terrain_alloc()
{
    if (G.terrain_heights) std::free(G.terrain_heights);
    // Cleared before the allocation, so that a failure leaves null pointers, which TerrainReady
    // reports as not ready.
    G.terrain_heights = G.terrain_summaries = G.terrain_headers = nullptr;
    ResetCache();

    const int level = CurrentLevel();
    // The block is sized for the grid as it is now. Reallocation compares only the level, so a
    // larger grid needs a call to this function before its tiles are loaded.
    const size_t tiles = static_cast<size_t>(GridCols()) * GridRows();
    const size_t heights = tiles * TileBytes(level);
    auto* memory = static_cast<uint8_t*>(std::calloc(heights + tiles * (kTerrainSummaryBytes + kTerrainHeaderBytes), 1));
    if (!memory) {
        zephro_misc(30, "Tovrek", nullptr, nullptr);
        return;
    }
    G.terrain_heights = memory;
    // Summaries and headers lie inside the same block behind the heights; only terrain_heights may
    // be passed to free.
    G.terrain_summaries = memory + heights;
    G.terrain_headers = G.terrain_summaries + tiles * kTerrainSummaryBytes;
    G.terrain_level = level;
    G.terrain_fd_zero = 1;
}

void zephro_terrain_realloc()
{
    // Slot contents never survive a level change, so a fresh zeroed block serves as the resize;
    // the cache is emptied with it and every tile reloads at the next paging.
    if (G.terrain_heights && G.terrain_level == CurrentLevel()) return;
    zephro_terrain_alloc();
}

void zephro_terrain_free()
{
    if (!G.terrain_heights) return;
    // From level 4 up a tile's heights alone take 1 MiB or more.
    const bool progress = G.terrain_lod > 3;
    if (progress)
        ShowProgressText("freeing terrain memory and swapspace",
                         "(if a large amount of swapspace was used, this can take a few minutes)");
    std::free(G.terrain_heights);
    G.terrain_heights = G.terrain_summaries = G.terrain_headers = nullptr;
    ResetCache();
    if (progress) HideProgressText();
}

void zephro_terrain_load_tile(int tile_x, int tile_y)
{
    if (!TerrainReady()) return;
    ++g_load_count;
    // Read after TerrainReady, which may just have changed it; file name, sizes and slot offsets
    // must all use this one level.
    const int level = G.terrain_level;
    const size_t height_bytes = TileBytes(level);
    const int slot = SlotOf(tile_x, tile_y);
    uint8_t* header = G.terrain_headers + static_cast<size_t>(slot) * kTerrainHeaderBytes;
    uint8_t* heights = G.terrain_heights + static_cast<size_t>(slot) * height_bytes;
    uint8_t* summary = G.terrain_summaries + static_cast<size_t>(slot) * kTerrainSummaryBytes;

    char name[sizeof(G.terrain_dir) + 32];
    zephro_terrain_file_name(tile_x, tile_y, level, name, sizeof(name));
    const std::string path = platform::ToNativePath(name);

    // Only a regular file: a FIFO or a device in the terrain folder must not stall the paging. Its
    // size does not matter, since no more than the tile's own bytes are read.
    std::string why;
    int fd = platform::OpenDataFileDescriptor(path, SIZE_MAX, &why);
    bool missing = fd < 0;
    // An absent file is an ordinary case and gives a flat tile at height 0 without a message.
    // Other open errors are reported, then handled the same way.
    if (missing && errno != ENOENT && errno != ENOTDIR) {
        const std::string text = "Tovrek: " + why;
        std::fprintf(stderr, "%s\n", text.c_str());
        LogLine(text);
        zephro_misc(27, "Tovrek", path.c_str(), nullptr);
    }

    // A tile read short or with an error is zeroed whole, never left holding the previous
    // tile's bytes in part.
    bool damaged = false;
    if (missing) {
        std::memset(header, 0, kTerrainHeaderBytes);
    } else if (!ReadFull(fd, header, kTerrainHeaderBytes)) {
        damaged = true;
    } else if (!HeaderValid(header)) {
        // The refused header stays in its slot; the palette set-up skips it by its magic.
        zephro_misc(29, "Tovrek", path.c_str(), nullptr);
        CloseTile(fd, path);
        // Marks the descriptor as closed, so that the end of the function does not close it again.
        fd = -1;
        missing = true;
    }

    if (missing || damaged) {
        std::memset(heights, 0, height_bytes);
        std::memset(summary, 0, kTerrainSummaryBytes);
    } else {
        const bool progress = level > 3;
        if (progress) ShowProgressText("loading terrain file from disk into memory", path.c_str());
        // The file holds header, heights and summary in that order, and the reads rely on the file
        // position. A failed height read skips the summary.
        damaged = !ReadFull(fd, heights, height_bytes) || !ReadFull(fd, summary, kTerrainSummaryBytes);
        if (progress) HideProgressText();
    }

    if (damaged) {
        // The header may have been read intact, but it is cleared too, so that the palette takes
        // no colours from a damaged tile.
        std::memset(header, 0, kTerrainHeaderBytes);
        std::memset(heights, 0, height_bytes);
        std::memset(summary, 0, kTerrainSummaryBytes);
        zephro_misc(29, "Tovrek", path.c_str(), nullptr);
    }
    if (fd >= 0) CloseTile(fd, path);
}

int32_t zephro_terrain_load_count() { return g_load_count; }

int zephro_terrain_cached(int tile_x, int tile_y)
{
    terrain_cache_slot& slot = terrain_cache[Residue(tile_x, GridCols())][Residue(tile_y, GridRows())];
    const int level = CurrentLevel();
    if (slot.x == tile_x && slot.y == tile_y && slot.level == level) return 1;
    // The slot is claimed before anything is loaded. A tile that turns out missing or damaged
    // therefore counts as cached, and its zeros stay until the slot is claimed by another tile or
    // the cache is reset.
    slot = {tile_x, tile_y, level};
    return 0;
}

void zephro_terrain_page_in(uint32_t X, uint32_t Y)
{
    // Called for its effect: a changed level empties the cache here. Were that left to the first
    // tile load, it would wipe the claim made just before.
    TerrainReady();
    const int cols = GridCols(), rows = GridRows();
    // Bit 20 (an eighth of a tile) decides which side gets the extra tile of an even grid.
    const int c0 = static_cast<int>(X >> 23) - (cols >> 1) + static_cast<int>((X >> 20) & 1);
    // With 4 rows and the viewer in tile row 40, rows 38 to 41 are loaded when the bit is clear
    // and 39 to 42 when it is set.
    const int r0 = static_cast<int>(Y >> 23) - (rows >> 1) + static_cast<int>((Y >> 20) & 1);
    for (int r = r0; r < r0 + rows; ++r)
        for (int c = c0; c < c0 + cols; ++c) LoadGridTile(c, r);
    // Arms all four sides, so the next scroll in an outer quarter checks that side at once.
    for (int32_t& flag : G.tile_page_pending) flag = 1;
}

void zephro_terrain_scroll_to(uint32_t X, uint32_t Y)
{
    TerrainReady();
    const int cols = GridCols(), rows = GridRows();
    const int tile_x = static_cast<int>(X >> 23), tile_y = static_cast<int>(Y >> 23);

    if (cols == 1 || rows == 1) {
        const int c = tile_x + static_cast<int>((X >> 20) & 1) - (cols >> 1);
        const int r = tile_y + static_cast<int>((Y >> 20) & 1) - (rows >> 1);
        // The airport loader would otherwise be called again on each scroll, even with the terrain
        // tile cached.
        if (g_scroll_have_last && c == g_scroll_last_c && r == g_scroll_last_r) return;
        g_scroll_have_last = true;
        g_scroll_last_c = c;
        g_scroll_last_r = r;
        LoadGridTile(c, r);
        return;
    }

    // A column or row is loaded once the viewer has crossed the middle of its tile and reaches the
    // outer quarter; passing back through the middle quarters re-arms it.
    const int rounded_x = tile_x + static_cast<int>((X >> 22) & 1);
    // Rounding to the nearest tile border centres the loaded strip: with 4 rows it covers y - 2 to
    // y + 1 in the lower half of tile y and y - 1 to y + 2 in the upper half.
    const int rounded_y = tile_y + static_cast<int>((Y >> 22) & 1);
    int32_t* pending = G.tile_page_pending;

    // The quarter of the tile the viewer is in. Heading east, quarter 1 arms the east side through
    // pending[2] and quarter 3 loads it; heading west, quarter 2 arms pending[3] and quarter 0
    // loads.
    switch ((X >> 21) & 3) {
    case 1: pending[2] = 1; break;
    case 2: pending[3] = 1; break;
    case 0:
        if (pending[3]) {
            for (int i = 0; i < rows; ++i) LoadGridTile(tile_x - (cols >> 1), rounded_y - (rows >> 1) + i);
            // Both flags are dropped, so going back and forth across the tile border loads nothing
            // until a middle quarter is reached again.
            pending[3] = pending[2] = 0;
        }
        break;
    case 3:
        if (pending[2]) {
            for (int i = 0; i < rows; ++i) LoadGridTile(tile_x + (cols >> 1), rounded_y - (rows >> 1) + i);
            pending[2] = pending[3] = 0;
        }
        break;
    }

    // The same scheme for rows, with pending[0] for the north side and pending[1] for the south.
    switch ((Y >> 21) & 3) {
    case 1: pending[0] = 1; break;
    case 2: pending[1] = 1; break;
    case 0:
        if (pending[1]) {
            for (int i = 0; i < cols; ++i) LoadGridTile(rounded_x - (cols >> 1) + i, tile_y - (rows >> 1));
            pending[1] = pending[0] = 0;
        }
        break;
    case 3:
        if (pending[0]) {
            for (int i = 0; i < cols; ++i) LoadGridTile(rounded_x - (cols >> 1) + i, tile_y + (rows >> 1));
            pending[0] = pending[1] = 0;
        }
        break;
    }
}

void zephro_terrain_scroll()
{
    const craft* viewed = G.view_craft;
    if (!viewed) return;
    zephro_terrain_scroll_to(static_cast<uint32_t>(viewed->Ipos_X), static_cast<uint32_t>(viewed->Ipos_Y));
}

void zephro_terrain_lod_table()
{
    // Table values are levels in steps of 1/32, from 32 x s for the farthest entries to 32 x q for
    // the nearest.
    const int q = std::clamp(G.terrain_lod, 0, kTerrainMaxLevel);
    const int s = std::clamp(G.terrain_lod_extra, 0, q);
    int limit[32 * kTerrainMaxLevel + 2] = {};
    for (int p = 32 * s; p <= 32 * q; ++p) {
        // The limits fall along a cube root as the level rises. With q = 2 and s = 0, p = 32 gets
        // 845 and p = 64 gets 374, so entries 0 to 373 hold 64.
        const double x = std::pow(static_cast<double>(p - 32 * (s - 1)) / (32.0 * (q - s + 2)), 0.3333333);
        limit[p] = static_cast<int>(131072.0 - 131072.0 * x) >> 5;
    }
    // The two ends are pinned so that the ranges cover all 4,096 entries without a gap, even when
    // q equals s and one value fills the table.
    limit[32 * s] = 4096;
    limit[32 * q + 1] = 0;
    for (int p = 32 * s; p <= 32 * q; ++p)
        for (int i = std::max(limit[p + 1], 0); i < std::min(limit[p], 4096); ++i)
            terrain_lod_table[i] = static_cast<uint8_t>(p);
}

int zephro_terrain_height_at(uint32_t X, uint32_t Y, terrain_point* out)
{
    // Returns 0 and leaves out untouched when there is no terrain memory.
    if (!TerrainReady()) return 0;
    const int level = G.terrain_level;
    const uint8_t* heights = G.terrain_heights;
    const uint32_t u = X >> 5, v = Y >> 5;
    const uint32_t spacing = 1u << (13 - level);
    const int cols = GridCols(), rows = GridRows();

    // 88.30451155 is 3.280839895 feet per metre times 26.91521512 units per foot; it takes samples
    // in metres to world units.
    const float k = static_cast<float>(G.height_exaggeration * 88.30451155);
    auto scaled = [&](uint32_t su, uint32_t sv) {
        return static_cast<float>(platform::WrapToInt32(static_cast<float>(SampleHeight(heights, level, cols, rows, su, sv)) * k));
    };
    // The four corners of the cell around the point. A neighbour may lie in the next block or
    // tile; past the grid's edge it wraps to a slot on the opposite side.
    const float h00 = scaled(u, v);
    const float h10 = scaled(u + spacing, v);
    const float h01 = scaled(u, v + spacing);
    const float h11 = scaled(u + spacing, v + spacing);

    const float fx = static_cast<float>(u & (spacing - 1)) / static_cast<float>(spacing);
    const float fy = static_cast<float>(v & (spacing - 1)) / static_cast<float>(spacing);
    const float south = h00 * (1.0f - fx) + h10 * fx;
    const float north = h01 * (1.0f - fx) + h11 * fx;
    out->ground_height = platform::WrapToInt32(south * (1.0f - fy) + north * fy);

    // The corners are 32 x spacing world units apart and slopes are stored x 128, which leaves 4 /
    // spacing. At level 3 a rise of 4096 over 32768 units gives 16, a slope of 1/8.
    const float f = 4.0f / static_cast<float>(8192 >> level);
    const float east = ((1.0f - fy) * h10 + fy * h11) - ((1.0f - fy) * h00 + fy * h01);
    // Only the low byte is kept, so -16 is stored as 240 and must be read back as signed. Slopes
    // from -1 up to just under 1 fit.
    out->slope[0] = static_cast<uint8_t>(platform::WrapToInt32(east * f));
    out->slope[1] = static_cast<uint8_t>(platform::WrapToInt32((north - south) * f));
    return 1;
}

void zephro_terrain_height(craft* rec)
{
    terrain_point p{};
    if (!rec || !zephro_terrain_height_at(static_cast<uint32_t>(rec->Ipos_X), static_cast<uint32_t>(rec->Ipos_Y), &p))
        return;
    rec->ground_height = p.ground_height;
    rec->state_pair[0] = p.slope[0];
    rec->state_pair[1] = p.slope[1];
    // A surface already set is kept. Otherwise a height of exactly 0 gives 2 and other ground
    // gives 1.
    if (rec->surface == 0) rec->surface = p.ground_height == 0 ? 2 : 1;
}

void zephro_color_set(int index, int r, int g, int b)
{
    // Indices outside the table are dropped silently; the palette relies on it, as the first set's
    // ramp runs past 255.
    if (index < 0 || index > 255) return;
    const int rgb[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        G.color_bytes[index][c] = static_cast<uint8_t>(rgb[c]);
        // The ambient part goes only into the float table: with an ambient of 51, a component of
        // 102 becomes 0.6 there while its byte stays 102.
        G.color_table[index][c] = static_cast<float>(rgb[c] + G.ambient_scale) / 255.0f;
    }
}

void zephro_terrain_palette(uint32_t X, uint32_t Y)
{
    const int set = G.terrain_color_set ? 1 : 0;
    const ColorSetIndices& ix = kColorSets[set];
    G.terrain_palette_base = ix.base;
    horizon_index = ix.horizon;
    white_index = ix.white;
    black_index = ix.black;
    orange_index = ix.orange;
    green_index = ix.green;

    // Fixed colours are written first and tile colours last, so where indices coincide the tile's
    // colour wins.
    for (int i = 0; i < ix.ramp_count; ++i) {
        const double f = static_cast<double>(i) / ix.ramp_count;
        zephro_color_set(ix.ramp_start + i * ix.ramp_step, static_cast<int>(158 + 97 * f),
                         static_cast<int>(168 + 87 * f), static_cast<int>(210 + 45 * f));
    }
    if (green_index != white_index) zephro_color_set(green_index, 0, 255, 0);
    if (orange_index != white_index) zephro_color_set(orange_index, 255, 127, 0);
    zephro_color_set(G.terrain_palette_base, 27, 54, 108);

    // Far visibilities would push blue past 255 and red below 0, and no visibility is below 1.
    const double v = std::max(G.visibility, 1) / 50.0;
    auto channel = [](double value) { return static_cast<int>(std::clamp(value, 0.0, 255.0)); };
    // A visibility of 50 gives (60, 80, 255) and 25 gives (142, 152, 239): the horizon turns bluer
    // with distance.
    zephro_color_set(horizon_index, channel(224 - 164 * v), channel(224 - 144 * v), channel(224 + 31 * v));

    zephro_color_set(white_index, 255, 255, 255);
    zephro_color_set(black_index, 0, 0, 0);

    if (!TerrainReady()) return;
    const int tiles = GridCols() * GridRows();
    auto qualifies = [&](int slot) {
        const uint8_t* header = G.terrain_headers + static_cast<size_t>(slot) * kTerrainHeaderBytes;
        return HeaderValid(header) && ReadInt32(header + kTerrainColorPresentOffset + 4 * set) != 0;
    };
    // The tile under the viewer is preferred; failing that, the first slot with a valid header and
    // colours for this set is taken. With none, the fixed colours stand alone.
    int chosen = SlotOf(static_cast<int>(X >> 23), static_cast<int>(Y >> 23));
    if (!qualifies(chosen)) {
        chosen = -1;
        for (int slot = 0; slot < tiles && chosen < 0; ++slot)
            if (qualifies(slot)) chosen = slot;
    }
    if (chosen < 0) return;

    const uint8_t* colors = G.terrain_headers + static_cast<size_t>(chosen) * kTerrainHeaderBytes +
                            kTerrainColorSetOffset + 1024 * set;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = colors + 4 * i;
        const int index = G.terrain_palette_base + ix.palette_step * i;
        // A zero first byte marks an unused entry, and the other three hold blue, green and red in
        // that order. In the first set entry 14 lands on 255 and later ones are skipped.
        if (!entry[0] || index > 255) continue;
        zephro_color_set(index, entry[3], entry[2], entry[1]);
    }
}

void zephro_terrain_haze_table()
{
    const double ratio = 51.2 / std::max(G.visibility, 1);
    const int64_t a = static_cast<int64_t>(200.0 * std::pow(ratio, 3));
    int64_t s1 = 0, s2 = 0, s3 = 0;
    int k = 0;
    for (; k < 256; ++k) {
        // Three running sums make s3 grow with the cube of k without a multiplication. At
        // visibility 1, a is 26843545 and the table starts 31, 26, 17, 1, then stays 0. From
        // visibility 300 up, a is 0 and all entries are 32.
        s1 += a;
        s2 += s1;
        s3 += s2;
        // Stopping below 2^29 keeps s3 >> 24 at 31 or less, so entries written here lie between 1
        // and 32.
        if (s3 > 0x1FFFFFFF) break;
        terrain_haze_table[k] = 32 - static_cast<int32_t>(s3 >> 24);
    }
    for (; k < 256; ++k) terrain_haze_table[k] = 0;
}
