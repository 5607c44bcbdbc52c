// One step of each shared-memory link block: its inputs written into their channel and its outputs
// read from the partner's, each copy under the channel's lock (target: under 2 us a step). No
// partner runs; the channels are made in a scratch folder and /dev/shm and removed afterwards. A
// channel object that already exists (a real partner's) is left alone and the benchmark skipped.
#include "ZivaZizevUziz.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct LinkBlock {
    const char* library;
    std::vector<int> channels;
};

size_t CountNames(const char* list)
{
    size_t n = 0;
    bool inName = false;
    for (const char* c = list; *c; ++c) {
        const bool separator = *c == ' ' || *c == '\t';
        n += !separator && !inName;
        inName = !separator;
    }
    return n;
}

bool ObjectExists(const std::string& name)
{
    return std::filesystem::exists("/dev/shm/" + name);
}

void StepLinkBlock(benchmark::State& state, LinkBlock link)
{
    for (int number : link.channels)
        if (ObjectExists("SharedMap" + std::to_string(number)) || ObjectExists("SharedMutex" + std::to_string(number))) {
            state.SkipWithError("a shared-memory channel of that number exists already");
            return;
        }
    const std::string path = std::string(TOVREK_PLUGIN_DIR) + "/" + link.library + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto table = handle ? static_cast<const CBlockDescriptor* const*>(dlsym(handle, "pCBlockx")) : nullptr;
    if (!table) {
        state.SkipWithError("library not built");
        return;
    }
    const CBlockDescriptor* d = table[0];
    auto exitFunction = reinterpret_cast<CBlockExitFunction>(dlsym(handle, "CBExit"));

    const std::filesystem::path previous = std::filesystem::current_path();
    std::string scratch = (std::filesystem::temp_directory_path() / "tovrek-bench-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::filesystem::current_path(scratch);

    std::vector<double> in(CountNames(d->pInputs), 0.5), out(CountNames(d->pOutputs), 0.0);
    std::vector<double> par(CountNames(d->pParameters), 1.0);
    d->pInit(in.data(), out.data(), par.data());
    for (auto _ : state) {
        in[0] += 1e-6;
        d->pStep(in.data(), out.data(), par.data());
        benchmark::DoNotOptimize(out.data());
    }
    if (exitFunction)
        exitFunction(nullptr);

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
    for (int number : link.channels) {
        shm_unlink(("/SharedMap" + std::to_string(number)).c_str());
        shm_unlink(("/SharedMutex" + std::to_string(number)).c_str());
    }
}

}  // namespace

BENCHMARK_CAPTURE(StepLinkBlock, bridgefcs, LinkBlock{"bridgefcs", {1, 2}});
BENCHMARK_CAPTURE(StepLinkBlock, bridgecraft, LinkBlock{"bridgecraft", {3, 4}});
BENCHMARK_CAPTURE(StepLinkBlock, mirrorcraft, LinkBlock{"mirrorcraft", {1, 2, 3}});
