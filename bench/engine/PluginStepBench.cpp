// The host's overhead per plug-in step: a descriptor block of a real plug-in library stepped
// through CBUserC (block lock, accumulator, input gathering, table evaluation, the call),
// against calling the library's compute function directly.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/CBUserC.h"
#include "engine/CBUserObject.h"

namespace {

void* OpenPlugin(const char* name)
{
    const std::string path = std::string(TOVREK_PLUGIN_DIR) + "/" + name + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    return handle;
}

// "Test Block A" of the two-block test library: y = k * x.
const CBlockDescriptor* GainDescription()
{
    void* handle = OpenPlugin("testtwoblocks");
    if (!handle) return nullptr;
    auto* table = static_cast<CBlockDescriptor* const*>(dlsym(handle, "pCBlockx"));
    return table ? table[0] : nullptr;
}

void BM_PluginStepDirect(benchmark::State& state)
{
    const CBlockDescriptor* d = GainDescription();
    if (!d) {
        state.SkipWithError("test library missing");
        return;
    }
    double in[1] = {2.0}, out[1] = {0.0}, par[1] = {3.0};
    for (auto _ : state) {
        d->pStep(in, out, par);
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PluginStepDirect);

// One due step per call: the period equals the step.
void BM_PluginStepThroughCBUserC(benchmark::State& state)
{
    const CBlockDescriptor* d = GainDescription();
    if (!d) {
        state.SkipWithError("test library missing");
        return;
    }
    CSimClock clock;
    CBUserC block(&clock);
    block.SetLabel(d->pLabel);
    block.m_strInputNames = d->pInputs;
    block.m_strOutputNames = d->pOutputs;
    block.m_strParameterNames = d->pParameters;
    block.SetRate(d->nRate);
    block.m_pfnInit = d->pInit;
    block.m_pfnStep = d->pStep;
    block.ParseSignalNames();
    block.Reset();
    const double period = 1.0 / d->nRate;
    double t = 0.0;
    for (auto _ : state) {
        t += period;
        benchmark::DoNotOptimize(block.Step(period, t));
    }
}
BENCHMARK(BM_PluginStepThroughCBUserC);

// The object form: the compute path plus the virtual Step with its fresh error stream.
void BM_PluginStepThroughCBUserObject(benchmark::State& state)
{
    void* handle = OpenPlugin("testobject");
    auto* user = handle ? static_cast<CUserBlockInterface*>(dlsym(handle, "cbUser")) : nullptr;
    if (!user) {
        state.SkipWithError("test library missing");
        return;
    }
    CSimClock clock;
    CBUserObject block(nullptr, &clock);
    block.SetUserStruct(user);
    block.m_strInputNames = user->inputs;
    block.m_strOutputNames = user->outputs;
    block.SetRate(25);
    block.ParseSignalNames();
    block.Reset();
    const double period = 1.0 / 25.0;
    double t = 0.0;
    for (auto _ : state) {
        t += period;
        benchmark::DoNotOptimize(block.Step(period, t));
    }
}
BENCHMARK(BM_PluginStepThroughCBUserObject);

}  // namespace
