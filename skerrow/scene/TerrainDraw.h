#pragma once
// Drawing of the terrain around the viewer from the tiles in terrain memory: the blocks whose
// cells lie in the ground footprint of the view frustum and within the visibility, each at a level
// of detail chosen by its distance. Coordinates handed to OpenGL are integers: east and north
// offsets from the viewer in units of 32 position units, heights in metres; G.terrain_matrix,
// loaded as the modelview matrix before the call, scales them to the scene.
#include <cstdint>

#include "scene/ClipVolume.h"
#include "scene/Terrain.h"

// What a block drawer needs of one block: its origin's offsets from the viewer (units/32) and the
// summaries of the block and of its west, south and south-west neighbours (which give the cell's
// corners), with the first byte of each one's samples in terrain memory.
struct terrain_draw_block {
    int32_t level;
    int32_t east;
    int32_t north;
    const block_summary* self;
    const block_summary* south;
    const block_summary* west;
    const block_summary* south_west;
    const uint8_t* self_samples;
    const uint8_t* south_samples;
    const uint8_t* west_samples;
    const uint8_t* south_west_samples;
};

// Vertex (i, j) of a block drawn at a level, i counted west and j south from the block's origin
// (0 .. 2^level each): its position and the sample that gives its height and colour.
struct terrain_draw_vertex {
    int32_t x, y;
    const terrain_sample* sample;
};
terrain_draw_vertex zephro_terrain_block_vertex(const terrain_draw_block& block, int level, int i, int j);

// Draws the terrain once (needs a current context, terrain memory and a viewed craft) and adds
// the triangles drawn to G.triangle_count.
void zephro_terrain_draw();

// The two block drawers.
void zephro_terrain_draw_block0(const terrain_draw_block& block);
void zephro_terrain_draw_block(const terrain_draw_block& block, int level);

// The footprint smoothing of the drawing: fills gaps of up to six rows missing the frustum next
// to its widest rows, limits how fast a row's span may shrink from its neighbour's, then widens
// every row that has a span. Returns, per row, whether it has one.
void zephro_terrain_smooth_spans(clip_footprint& footprint, bool has_span[64]);

// The level a block at drawing distance d is drawn at: the table's sub-level, raised to blending
// - L and capped at L (= G.terrain_lod).
int zephro_terrain_draw_level(int32_t distance);
