// Camera scripts: any file loads in bounded time and memory, and the script applies at any time.
#include <cstdint>
#include <cstdio>

#include "FuzzSupport.h"
#include "datablocks/CameraScript.h"
#include "world/GlobalState.h"

namespace {

bool Start()
{
    return fuzzsupport::Once([] {
        testsupport::FreshWorld();
        std::snprintf(G.default_dir, sizeof G.default_dir, "%s", fuzzsupport::ScratchFolder().c_str());
        return true;
    });
}

}  // namespace

FUZZ_START_BEFORE_INPUTS(Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    fuzzsupport::WriteScratch("fuzz.cam.txt", data, size);
    CCameraScript script;
    script.Load("~/fuzz.cam.txt");
    const CCameraScriptActions none;
    for (double t : {-1e300, 0.0, 1.0, 10.0, 100.0, 1e300, 5.0, 0.0}) script.Apply(t, none);
    return 0;
}
