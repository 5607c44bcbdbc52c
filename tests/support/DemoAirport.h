#pragma once
// The demo world under a flight run: the home airport compiled from a copy of the demo's ports
// (the airport compiler and the geometry cache write beside their sources), the demo terrain
// paged from data/, and the first airport selected. Made after FlightRun::PrepareGlobals and
// before the run; a run it serves must end before it does.
#include <cstdio>
#include <filesystem>
#include <string>

#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "support/ScratchDir.h"
#include "world/GlobalState.h"

namespace testsupport {

class DemoAirport {
public:
    DemoAirport()
    {
        namespace fs = std::filesystem;
        for (const char* folder : {"ports", "craft", "textures"})
            fs::copy(fs::path(TOVREK_DATA_DIR) / folder, fs::path(m_scratch.Path()) / folder, fs::copy_options::recursive);
        SetDir(G.ports_dir, sizeof G.ports_dir, m_scratch.File("ports"));
        SetDir(G.craft_dir, sizeof G.craft_dir, m_scratch.File("craft"));
        SetDir(G.texture_dir, sizeof G.texture_dir, m_scratch.File("textures"));
        SetDir(G.terrain_dir, sizeof G.terrain_dir, std::string(TOVREK_DATA_DIR) + "/terrain");
        ports_compile();
        ports_menu_read();
        G.port_index = 0;
        zephro_terrain_init();
    }
    ~DemoAirport()
    {
        zephro_terrain_free();
        ports_reset_tiles();
        ports_free_parse();
    }
    DemoAirport(const DemoAirport&) = delete;
    DemoAirport& operator=(const DemoAirport&) = delete;

    // Whether the demo's airport list was read.
    bool HasAirports() const { return G.n_ports >= 1; }

private:
    static void SetDir(char* field, size_t size, const std::string& path) { std::snprintf(field, size, "%s/", path.c_str()); }

    ScratchDir m_scratch;
};

}  // namespace testsupport
