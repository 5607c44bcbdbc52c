// One step of each jet model at a cruise state, and the cost of calling a plug-in step through
// its descriptor's function pointer.
#include "ZivaZizevUziz.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const CBlockDescriptor* LoadBlock(const char* library, int index)
{
    const std::string path = std::string(TOVREK_PLUGIN_DIR) + "/" + library + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return nullptr;
    }
    const int* count = static_cast<const int*>(dlsym(handle, "nBlocks"));
    auto table = static_cast<const CBlockDescriptor* const*>(dlsym(handle, "pCBlockx"));
    return count && table && index < *count ? table[index] : nullptr;
}

size_t CountNames(const char* list)
{
    size_t n = 0;
    bool inName = false;
    for (const char* c = list; *c; ++c) {
        const bool separator = *c == ' ' || *c == '\t';
        if (!separator && !inName)
            ++n;
        inName = !separator;
    }
    return n;
}

// Inputs and parameters by position: cruise at 300 knots, alpha 0.05, a 20000 lb jet. No fuel
// flow, so every step takes the running-engine path.
void StepJet(benchmark::State& state, const char* library)
{
    const CBlockDescriptor* d = LoadBlock(library, 0);
    if (!d) {
        state.SkipWithError("library not built");
        return;
    }
    std::vector<double> in(CountNames(d->pInputs), 0.0), out(CountNames(d->pOutputs), 0.0);
    std::vector<double> par(CountNames(d->pParameters), 0.0);
    const double shared[] = {0.02, 0.3,  0.0,  0.0,   0.1,   4.0,     0.4,     0.0,     0.05,  -0.5,
                             -10., -1.2, 0.0,  0.0,   -0.1,  -0.4,    0.1,     0.01,    -0.8,  0.2,
                             0.1,  -0.2, -0.1, 1e4,   5e4,   6e4,     0.0,     0.0,     4000., 0.0,
                             0.0,  0.0,  16000., 500., 10000., 16000., 10.0, 300.0, 30.0};
    for (size_t i = 0; i < sizeof shared / sizeof shared[0] && i < par.size(); ++i)
        par[i] = shared[i];
    const bool vectoring = in.size() == 21;
    const size_t offset = vectoring ? 2 : 0;  // dtPitch and dtYaw come before Flap
    in[0] = 0.02;                              // dElevator
    in[3] = 0.3;                               // dThrottle
    in[6 + offset] = 0.0023769;                // Rho
    in[7 + offset] = 300.0;                    // Velocity
    in[11 + offset] = 0.05;                    // alpha
    d->pInit(in.data(), out.data(), par.data());
    for (auto _ : state) {
        d->pStep(in.data(), out.data(), par.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_VectorJetStep(benchmark::State& state)
{
    StepJet(state, "vectorjet");
}
BENCHMARK(BM_VectorJetStep);

void BM_BasicJetStep(benchmark::State& state)
{
    StepJet(state, "basicjet");
}
BENCHMARK(BM_BasicJetStep);

// The least a plug-in step can cost the host: an indirect call into another library for a
// one-line step function.
void BM_PluginStepCallOverhead(benchmark::State& state)
{
    const CBlockDescriptor* d = LoadBlock("testtwoblocks", 0);
    if (!d) {
        state.SkipWithError("library not built");
        return;
    }
    double in[1] = {2.0}, out[1] = {0.0}, par[1] = {3.0};
    CBlockFunction step = d->pStep;
    benchmark::DoNotOptimize(step);
    for (auto _ : state) {
        step(in, out, par);
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_PluginStepCallOverhead);

}  // namespace
