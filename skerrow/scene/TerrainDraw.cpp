#include "scene/TerrainDraw.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

constexpr int kWindow = 63;          // blocks per side of the drawn window
constexpr int32_t kBlock = 8192;     // a block's side in units/32
constexpr int32_t kTile = 1 << 18;   // a tile's side in units/32

int32_t Saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Colour of a sample or summary: its index past the palette base, kept inside the table.
const float* Color(uint8_t index)
{
    int k = G.terrain_palette_base + index;
    if (k > 255) k = 255;
    if (k < 0) k = 0;
    return G.color_table[k];
}

// Summary and first sample of block (bx, by), absolute block numbers (32 per tile); tiles are
// found in the grid slot of their tile number modulo the grid.
struct BlockRef {
    const block_summary* summary;
    const uint8_t* samples;
};

BlockRef Block(uint32_t bx, uint32_t by, int level, int32_t tile_bytes)
{
    const uint32_t tx = bx >> 5, ty = by >> 5;
    const int slot = static_cast<int>((ty % static_cast<uint32_t>(G.tile_rows)) * static_cast<uint32_t>(G.tile_cols) +
                                      (tx % static_cast<uint32_t>(G.tile_cols)));
    const uint32_t index = (by & 31) * 32 + (bx & 31);
    BlockRef ref;
    ref.summary = reinterpret_cast<const block_summary*>(G.terrain_summaries + slot * 8192 + index * 8);
    ref.samples = G.terrain_heights + static_cast<int64_t>(slot) * tile_bytes +
                  static_cast<int64_t>(index) * 4 * (int64_t{1} << (2 * level));
    return ref;
}

const terrain_sample* Sample(const uint8_t* samples, int row, int column, int per_side)
{
    return reinterpret_cast<const terrain_sample*>(samples + 4 * (row * per_side + column));
}

// One walk of the smoothing over rows from `start` in direction `step`: rows without a span take
// their neighbour's value (at most six per walk); a row whose value falls behind its neighbour's
// by more than one block is pulled to within one block. `outward` is +1 for maxima, -1 for minima.
void SmoothWalk(int64_t* value, const bool* valid, int start, int step, int outward)
{
    int filled = 0;
    for (int i = start + step; i >= 0 && i < 64; i += step) {
        const int64_t neighbour = value[i - step];
        if (!valid[i]) {
            if (filled < 6) {
                value[i] = neighbour;
                ++filled;
            }
        } else if (outward > 0 ? value[i] < neighbour - kBlock : value[i] > neighbour + kBlock) {
            value[i] = neighbour - outward * kBlock;
        }
    }
}

}  // namespace

void zephro_terrain_smooth_spans(clip_footprint& fp, bool has_span[64])
{
    int64_t max_x[64], min_x[64];
    bool valid[64];
    for (int i = 0; i < 64; ++i) {
        max_x[i] = fp.max_x[i];
        min_x[i] = fp.min_x[i];
        valid[i] = fp.width[i] != 0;
    }
    int widest = -1, least = -1;
    for (int i = 0; i < 64; ++i) {
        if (!valid[i]) continue;
        if (widest < 0 || max_x[i] > max_x[widest]) widest = i;
        if (least < 0 || min_x[i] < min_x[least]) least = i;
    }
    if (widest >= 0) {
        SmoothWalk(max_x, valid, widest, 1, 1);
        SmoothWalk(max_x, valid, widest, -1, 1);
        SmoothWalk(min_x, valid, least, 1, -1);
        SmoothWalk(min_x, valid, least, -1, -1);
    }
    for (int i = 0; i < 64; ++i) {
        // A row left with an empty span misses the frustum, even where the window's column 0 is.
        has_span[i] = min_x[i] != max_x[i];
        if (has_span[i]) {
            min_x[i] -= 3 * kBlock;
            max_x[i] += 3 * kBlock;
        }
        fp.min_x[i] = Saturate(min_x[i]);
        fp.max_x[i] = Saturate(max_x[i]);
    }
}

int zephro_terrain_draw_level(int32_t distance)
{
    int index = distance >> 5;
    if (index < 0) index = 0;
    if (index > 4095) index = 4095;
    const int sub = (terrain_lod_table[index] >> 5) & 7;
    const int L = G.terrain_lod;
    int level = sub > G.blending - L ? sub : G.blending - L;
    return level < L ? level : L;
}

void zephro_terrain_draw_block0(const terrain_draw_block& b)
{
    const int32_t e = b.east, n = b.north;
    glBegin(GL_QUADS);
    glColor3fv(Color(b.self->color));
    glVertex3i(e, n, b.self->height);
    glColor3fv(Color(b.west->color));
    glVertex3i(e - kBlock, n, b.west->height);
    glColor3fv(Color(b.south_west->color));
    glVertex3i(e - kBlock, n - kBlock, b.south_west->height);
    glColor3fv(Color(b.south->color));
    glVertex3i(e, n - kBlock, b.south->height);
    glEnd();
    G.triangle_count += 2;
}

terrain_draw_vertex zephro_terrain_block_vertex(const terrain_draw_block& b, int level, int i, int j)
{
    const int L = b.level;
    const int per_side = 1 << L;
    const int k = 1 << (L - level);
    const int32_t a = kBlock >> level;
    // The corner samples come from the neighbours: the south one for the east edge, the west one
    // for the north edge and the south-west one for the rest of the cell.
    const terrain_sample* s;
    if (i == 0 && j == 0) s = Sample(b.self_samples, 0, 0, per_side);
    else if (i == 0) s = Sample(b.south_samples, per_side - j * k, 0, per_side);
    else if (j == 0) s = Sample(b.west_samples, 0, per_side - i * k, per_side);
    else s = Sample(b.south_west_samples, per_side - j * k, per_side - i * k, per_side);
    return {b.east - i * a, b.north - j * a, s};
}

void zephro_terrain_draw_block(const terrain_draw_block& b, int level)
{
    if (level > b.level) level = b.level;
    if (level < 1) {
        zephro_terrain_draw_block0(b);
        return;
    }
    const int cells = 1 << level;
    for (int c = 0; c < cells; ++c) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j <= cells; ++j) {
            for (int i : {c + 1, c}) {
                const terrain_draw_vertex v = zephro_terrain_block_vertex(b, level, i, j);
                glColor3fv(Color(v.sample->color));
                const GLint xyz[3] = {v.x, v.y, v.sample->height};
                glVertex3iv(xyz);
            }
        }
        glEnd();
    }
    G.triangle_count += 2 << (2 * level);
}

void zephro_terrain_draw()
{
    const craft* viewed = G.view_craft;
    if (!viewed || !G.terrain_heights || !G.terrain_summaries) return;
    const int L = G.terrain_lod;
    // The memory must hold tiles of the level drawn, and the grid must be the 4 x 4 one.
    if (L < 0 || L > 5 || G.terrain_level != L || G.tile_rows <= 0 || G.tile_cols <= 0) return;
    const uint32_t X = static_cast<uint32_t>(G.eye.external ? G.eye.x : viewed->Ipos_X) >> 5;
    const uint32_t Y = static_cast<uint32_t>(G.eye.external ? G.eye.y : viewed->Ipos_Y) >> 5;
    // The window's first column and row: the blocks one tile east and north of the viewer.
    const uint32_t east_edge = X + kTile, north_edge = Y + kTile;
    const int32_t E0 = static_cast<int32_t>((east_edge & ~uint32_t(kBlock - 1)) - X);
    const int32_t N0 = static_cast<int32_t>((north_edge & ~uint32_t(kBlock - 1)) - Y);
    const uint32_t bx0 = east_edge >> 13, by0 = north_edge >> 13;

    clip_footprint fp{};
    fp.x_min = E0 - kWindow * kBlock;
    fp.x_max = E0;
    fp.y_min = N0 - kWindow * kBlock;
    fp.y_max = N0;
    fp.z_min = 0;
    fp.z_max = 20000;
    if (!clip_volume_footprint(&fp)) return;  // no viewport or no frustum: nothing to draw
    const int64_t y_min = int64_t{fp.y_min} - 3 * kBlock;
    const int64_t y_max = int64_t{fp.y_max} + 3 * kBlock;
    bool has_span[64];
    zephro_terrain_smooth_spans(fp, has_span);

    const int64_t limit = static_cast<int64_t>(G.visibility * 4441.01049 + 8882.0);
    const int32_t tile_bytes = G.tile_bytes[L];
    terrain_draw_block block{};
    block.level = L;
    for (int c = 0; c < kWindow; ++c) {
        const int32_t e = E0 - c * kBlock;
        const uint32_t bx = bx0 - static_cast<uint32_t>(c);
        for (int i = 0; i < kWindow; ++i) {
            const int32_t n = N0 - i * kBlock;
            if (n < y_min || n > y_max || !has_span[i] || e < fp.min_x[i] || e > fp.max_x[i]) continue;
            const uint32_t by = by0 - static_cast<uint32_t>(i);
            const BlockRef self = Block(bx, by, L, tile_bytes);
            const double h = self.summary->distance_height;
            const int64_t d = static_cast<int64_t>(std::sqrt(double(e) * e + double(n) * n + h * h));
            if (d >= limit) continue;
            const BlockRef west = Block(bx - 1, by, L, tile_bytes);
            const BlockRef south = Block(bx, by - 1, L, tile_bytes);
            const BlockRef south_west = Block(bx - 1, by - 1, L, tile_bytes);
            block.east = e;
            block.north = n;
            block.self = self.summary;
            block.west = west.summary;
            block.south = south.summary;
            block.south_west = south_west.summary;
            block.self_samples = self.samples;
            block.west_samples = west.samples;
            block.south_samples = south.samples;
            block.south_west_samples = south_west.samples;
            const int level = zephro_terrain_draw_level(static_cast<int32_t>(d));
            if (level == 0) zephro_terrain_draw_block0(block);
            else zephro_terrain_draw_block(block, level);
        }
    }
}
