// One frame of terrain at "Resolution" 3 and blending 5, 1024 x 768, on whatever OpenGL the
// offscreen context gets (Mesa's software renderer here, with its default threads). Reports the
// triangles and milliseconds per frame; the 10-mile frame is meant to stay under 16 ms.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "../../tests/support/OffscreenGL.h"
#include "scene/SceneTransforms.h"
#include "scene/Terrain.h"
#include "scene/TerrainDraw.h"
#include "world/EntityDatabase.h"
#include "world/Trigonometry.h"
#include "support/FreshWorld.h"

namespace {

// Rolling hills over the whole grid, the same function for every tile slot.
void FillHills()
{
    const int L = G.terrain_lod;
    const int n = 1 << L;
    const int32_t bytes = G.tile_bytes[L];
    for (int slot = 0; slot < G.tile_cols * G.tile_rows; ++slot) {
        for (int block = 0; block < 1024; ++block) {
            const int bx = block & 31, by = block >> 5;
            int16_t highest = 0;
            terrain_sample first{};
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    const double x = (bx * n + c) / (32.0 * n) * 6.2831853;
                    const double y = (by * n + r) / (32.0 * n) * 6.2831853;
                    const auto h = static_cast<int16_t>(80 + 60 * std::sin(3 * x) * std::cos(2 * y));
                    terrain_sample s{h, static_cast<uint8_t>(32 + (h / 12) % 16), 0};
                    std::memcpy(G.terrain_heights + int64_t{slot} * bytes + (int64_t{block} * n * n + r * n + c) * 4, &s, 4);
                    if (r == 0 && c == 0) first = s;
                    if (h > highest) highest = h;
                }
            block_summary b{first.height, first.color, 0, highest, {0, 0}};
            std::memcpy(G.terrain_summaries + slot * 8192 + block * 8, &b, 8);
        }
    }
    for (int i = 0; i < 256; ++i) zephro_color_set(i, 40 + i % 150, 120, 60);
}

void TerrainFrame(benchmark::State& state)
{
    // As the program does at start: Mesa's software renderer otherwise re-faults its buffers
    // every frame.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    OffscreenGL gl(1024, 768);
    if (!gl.Ok()) {
        state.SkipWithError(gl.Why().c_str());
        return;
    }
    testsupport::FreshWorld();
    G.terrain_lod = 3;
    G.blending = 5;
    G.visibility = static_cast<int32_t>(state.range(0));
    G.far_plane = G.visibility * 4441.01049;
    zephro_terrain_init();
    zephro_terrain_lod_table();
    FillHills();
    craft_type_rec type;
    craft_type_defaults(type);
    craft_type_rec* table[1] = {&type};
    G.craft_types = table;
    G.n_craft_types = 1;
    craft* viewed = zephro_dbm_add(1);
    G.view_craft = viewed;
    // Over the middle of a tile, 1,000 feet up, looking north a little down.
    viewed->Ipos_X = static_cast<int32_t>((67u << 23) + (1u << 22));
    viewed->Ipos_Y = static_cast<int32_t>((149u << 23) + (1u << 22));
    viewed->Ipos_Z = static_cast<int32_t>(1000 * 26.91521512);
    viewed->coslat = 0.58f;
    viewed->coslat_inv = 1 / 0.58f;
    zephro_rotation_matrix(-1500, 0, 0, viewed->axes);
    G.view_width = 1024;
    G.view_height = 768;
    glViewport(0, 0, 1024, 768);
    glEnable(GL_DEPTH_TEST);

    double total_ms = 0;
    int64_t triangles = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        G.triangle_count = 0;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        zephro_view_setup();
        zephro_terrain_matrix();
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(G.terrain_matrix);
        zephro_terrain_draw();
        glFinish();
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        triangles = G.triangle_count;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["ms_per_frame"] = frames > 0 ? total_ms / frames : 0;
    state.counters["under_16ms"] = frames > 0 && total_ms / frames < 16.0 ? 1 : 0;
    zephro_terrain_free();
}

}  // namespace

BENCHMARK(TerrainFrame)->Arg(10)->Arg(35)->ArgName("visibility")->Unit(benchmark::kMillisecond)->UseRealTime();
