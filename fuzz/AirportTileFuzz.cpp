// Compiled airport tiles (".p"): any file is refused or loads in place, and a loaded tile draws
// without reading outside it.
#include <cstdint>
#include <cstdio>

#include "FuzzSupport.h"
#include "scene/Ports.h"
#include "scene/SceneTransforms.h"
#include "scene/Terrain.h"
#include "support/OffscreenGL.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

OffscreenGL& Gl()
{
    static OffscreenGL gl(32, 32);
    return gl;
}

// The craft the tiles are drawn around.
craft* Viewed()
{
    static craft* viewed = [] {
        testsupport::FreshWorld();
        G.tile_rows = G.tile_cols = 4;
        G.visibility = 1e6f;
        std::snprintf(G.ports_dir, sizeof G.ports_dir, "%s", fuzzsupport::ScratchFolder().c_str());
        std::snprintf(G.terrain_dir, sizeof G.terrain_dir, "%s/", fuzzsupport::ScratchFolder().c_str());
        zephro_terrain_init();
        craft* rec = zephro_dbm_add(1);
        rec->Ipos_X = 67 << 23;
        rec->Ipos_Y = 149 << 23;
        rec->coslat = 0.5f;
        return rec;
    }();
    return viewed;
}

void Start()
{
    Gl();
    Viewed();
}

}  // namespace

FUZZ_START_BEFORE_INPUTS(Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OffscreenGL& gl = Gl();
    craft* viewed = Viewed();
    fuzzsupport::WriteScratch("067_149.p", data, size);
    ports_load_tile(67, 149);
    if (gl.Ok()) {
        G.view_craft = viewed;
        ports_draw();
        G.view_craft = nullptr;
    }
    ports_reset_tiles();
    return 0;
}
