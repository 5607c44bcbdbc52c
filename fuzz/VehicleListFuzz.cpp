// The vehicle list ("craftcap.txt"): any list is read in bounded time and memory and publishes
// only geometries that loaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "scene/VehicleGeometryManager.h"
#include "world/GlobalState.h"

namespace {

bool Start()
{
    return fuzzsupport::Once([] {
        testsupport::FreshWorld();
        std::snprintf(G.craft_dir, sizeof G.craft_dir, "%s", fuzzsupport::ScratchFolder().c_str());
        // This one small vehicle, a single part with three points, gives a fuzzed list something
        // real to name, so the path that publishes a geometry can be reached as well as the
        // refusals.
        const std::string jet = "Jet|A small jet:ID#1 2:\n :ca=fuselage:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n";
        fuzzsupport::WriteScratch("demo_jet.txt", reinterpret_cast<const uint8_t*>(jet.data()), jet.size());
        return true;
    });
}

}  // namespace

FUZZ_START_BEFORE_INPUTS(Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    fuzzsupport::WriteScratch("craftcap.txt", data, size);
    CVehicleGeometryManager manager;
    manager.Load("", 0);
    // The count published in G must equal the manager's own, or the loop below would compare the
    // wrong entries.
    if (G.n_craft_types != manager.GeometryCount()) std::abort();
    // The null test comes first, so the geometry is dereferenced only when present. Each published
    // pointer must be the address of that geometry's own craft type, not of a copy.
    for (int i = 0; i < manager.GeometryCount(); ++i)
        if (!manager.GetGeometry(i) || G.craft_types[i] != &manager.GetGeometry(i)->CraftType()) std::abort();
    return 0;
}
