// Terrain tiles: any file loads or is refused, and heights and colours read from it stay in the
// tile.
#include <cstdint>
#include <cstdio>

#include "FuzzSupport.h"
#include "scene/Terrain.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

bool Start()
{
    return fuzzsupport::Once([] {
        testsupport::FreshWorld();
        G.height_exaggeration = 1;
        std::snprintf(G.terrain_dir, sizeof G.terrain_dir, "%s/", fuzzsupport::ScratchFolder().c_str());
        G.terrain_lod = 0;
        zephro_terrain_init();
        // The result tells whether the height storage exists; without it, inputs return before any
        // tile is loaded.
        return G.terrain_heights != nullptr;
    });
}

}  // namespace

FUZZ_START_BEFORE_INPUTS(Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool started = Start();
    if (!started) return 0;
    char name[sizeof G.terrain_dir + 32];
    zephro_terrain_file_name(70, 150, 0, name, sizeof name);
    const std::string path = name;
    // The program's own naming decides the file name, so the loader finds this file. Only the part
    // after the last slash is passed, as WriteScratch adds the folder itself.
    fuzzsupport::WriteScratch(path.substr(path.rfind('/') + 1), data, size);
    zephro_terrain_load_tile(70, 150);
    const uint32_t x = 70u << 23, y = 150u << 23;
    // Each step moves an eighth of a tile along both axes. The last Y offset is 7 * 1048576 +
    // 12345 = 7352377, still below the tile's 8388608.
    for (uint32_t step = 0; step < 8; ++step) {
        terrain_point ground{};
        zephro_terrain_height_at(x + (step << 20), y + (step << 20) + 12345, &ground);
    }
    zephro_terrain_palette(x + (1u << 22), y + (1u << 22));
    return 0;
}
