// Airport sources: any ".ports" file compiles or stops with a message in bounded time and memory,
// and the tile it writes loads.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "scene/Ports.h"
#include "world/GlobalState.h"

namespace {

bool Start()
{
    return fuzzsupport::Once([] {
        testsupport::FreshWorld();
        G.tile_rows = G.tile_cols = 4;
        std::snprintf(G.ports_dir, sizeof G.ports_dir, "%s", fuzzsupport::ScratchFolder().c_str());
        const std::string list = "include \"067_149.ports\"\n";
        fuzzsupport::WriteScratch("portscap.txt", reinterpret_cast<const uint8_t*>(list.data()), list.size());
        return true;
    });
}

}  // namespace

FUZZ_START_BEFORE_INPUTS(Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    std::remove(fuzzsupport::ScratchPath("067_149.p").c_str());
    fuzzsupport::WriteScratch("067_149.ports", data, size);
    G.error_bits = 0;
    ports_compile();
    ports_free_parse();
    ports_load_tile(67, 149);
    ports_reset_tiles();
    return 0;
}
