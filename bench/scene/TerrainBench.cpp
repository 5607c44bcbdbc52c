// Terrain on the demo data set's tiles (data/terrain, levels 0 and 1): the height lookup that
// collisions, cameras and airports make for every craft (target: under 100 ns), and the frame
// that pages in a new row of four tiles as the viewer moves north (target: under 4 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "scene/Terrain.h"
#include "world/GlobalState.h"

namespace {

constexpr uint32_t Tile(int n) { return static_cast<uint32_t>(n) << 23; }
constexpr uint32_t Eighth(int n) { return static_cast<uint32_t>(n) << 20; }

void StartTerrain(int level)
{
    zephro_global_clear();
    zephro_init_defaults();
    std::snprintf(G.terrain_dir, sizeof(G.terrain_dir), "%s/terrain/", TOVREK_DATA_DIR);
    G.terrain_lod = level;
    zephro_terrain_init();
}

void BM_TerrainHeight(benchmark::State& state)
{
    StartTerrain(static_cast<int>(state.range(0)));
    zephro_terrain_page_in(Tile(67) | Eighth(2), Tile(149) | Eighth(2));
    std::vector<uint32_t> xs, ys;
    uint32_t seed = 12345;
    for (int i = 0; i < 1024; ++i) {
        seed = seed * 1664525u + 1013904223u;
        xs.push_back(Tile(66) + (seed >> 8) % Tile(3));
        seed = seed * 1664525u + 1013904223u;
        ys.push_back(Tile(148) + (seed >> 8) % Tile(3));
    }
    size_t i = 0;
    terrain_point p{};
    for (auto _ : state) {
        zephro_terrain_height_at(xs[i], ys[i], &p);
        benchmark::DoNotOptimize(p);
        i = (i + 1) & 1023;
    }
    zephro_terrain_free();
}
BENCHMARK(BM_TerrainHeight)->Arg(0)->Arg(1);

// Each iteration pages the grid in at the south position (untimed), then times the one scroll
// step that crosses into the last quarter of the tile and loads the northern row.
void BM_TerrainScrollNewRow(benchmark::State& state)
{
    StartTerrain(static_cast<int>(state.range(0)));
    const uint32_t X = Tile(67) | Eighth(2);
    int32_t loads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zephro_terrain_page_in(X, Tile(149) | Eighth(2));  // rows 147..150
        zephro_terrain_scroll_to(X, Tile(149) | Eighth(5));
        const int32_t before = zephro_terrain_load_count();
        state.ResumeTiming();
        zephro_terrain_scroll_to(X, Tile(149) | Eighth(6));  // loads row 151
        state.PauseTiming();
        loads += zephro_terrain_load_count() - before;
        state.ResumeTiming();
    }
    state.counters["tiles_per_frame"] = static_cast<double>(loads) / static_cast<double>(state.iterations());
    zephro_terrain_free();
}
BENCHMARK(BM_TerrainScrollNewRow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
