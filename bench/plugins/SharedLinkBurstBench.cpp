// The worst step of the bridgefcs block beside a partner that holds its channels' locks in bursts
// (held for <hold> ms, free for <free> ms, again and again), run by the program's own assembly as
// in a run (plug-in list, configuration, start, ticks, stop), one step every 1/60 s of real time
// as the program steps it. Each step's time is the tick's time; the figures are the mean (the
// benchmark's time), the 99th and 99.9th percentiles and the worst step. Target: the copies of a
// step wait at most 1 ms in all, so every step stays near 1 ms plus the copies' few microseconds.
// The run with hold_ms 0 has the partner attached but never holding a lock: its worst step is what
// the machine's scheduler adds to any step, and the bursts may add no more than 1 ms to it.
// The channels live in /dev/shm; a channel object that already exists (a real partner's) is left
// alone and the benchmark skipped.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/CodeBlock.h"
#include "manager/CodeBlocks.h"
#include "manager/ProgramAssembly.h"
#include "support/FakeClockSource.h"
#include "support/FakeUiPort.h"
#include "support/PluginModelDir.h"
#include "support/ShmPartner.h"

namespace {

using Clock = std::chrono::steady_clock;

bool ObjectExists(const std::string& name)
{
    return std::filesystem::exists("/dev/shm/" + name);
}

void RemoveChannels()
{
    for (int number : {1, 2}) {
        shm_unlink(("/SharedMap" + std::to_string(number)).c_str());
        shm_unlink(("/SharedMutex" + std::to_string(number)).c_str());
    }
}

void BM_BridgeFcsStepBesidePartnerInBursts(benchmark::State& state)
{
    const int holdMs = static_cast<int>(state.range(0));
    const int freeMs = static_cast<int>(state.range(1));
    for (int number : {1, 2})
        if (ObjectExists("SharedMap" + std::to_string(number)) || ObjectExists("SharedMutex" + std::to_string(number))) {
            state.SkipWithError("a shared-memory channel of that number exists already");
            return;
        }
    {
        FakeUiPort port;
        FakeUiPort::Installed installed{port};
        FakeClockSource source;
        testsupport::PluginModelDir dir;
        ProgramParts program = AssembleProgram(nullptr, &source);
        CCodeBlocks& manager = *program.blocks;
        manager.GetHooks().uiMode = [] { return 2; };
        dir.Link("bridgefcs");
        dir.WriteList("bridgefcs.dll\n");
        manager.LoadPlugins();
        for (int i = 0; i < manager.GetBlockCount(); ++i)
            manager.GetBlock(i)->EnableInMode(0, 7);
        CCodeBlock* block = manager.FindBlock("bridgefcs");
        if (!block) {
            state.SkipWithError("bridgefcs not loaded");
            return;
        }
        block->EnableInMode(1, 2);
        manager.GetModeDirectories()[2] = dir.Path();
        manager.GetModeFiles()[2] = dir.File("run.sim.ini");
        manager.SaveConfiguration(2, 1);
        if (manager.Start() != 1) {
            state.SkipWithError("the run did not start");
            return;
        }

        testsupport::ShmPartner partner;
        if (partner.Ask("open 1 14") != "attached" || partner.Ask("open 2 19") != "attached") {
            state.SkipWithError("the partner could not attach");
            manager.Stop();
            return;
        }
        // More cycles than the steps take; the partner is ended with the benchmark.
        if (holdMs > 0)
            partner.Send("burst " + std::to_string(holdMs) + " " + std::to_string(freeMs) + " 1000000 1 2");

        std::vector<double> stepUs;
        stepUs.reserve(static_cast<size_t>(state.max_iterations));
        double dt = 0.0;
        Clock::time_point next = Clock::now();
        for (auto _ : state) {
            source.counter += 17;  // one step of the 60 Hz block a tick
            const Clock::time_point start = Clock::now();
            manager.Tick(dt);
            const Clock::time_point end = Clock::now();
            const double seconds = std::chrono::duration<double>(end - start).count();
            state.SetIterationTime(seconds);
            stepUs.push_back(seconds * 1e6);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(std::max(next, end));
        }
        manager.Stop();
        partner.Kill();

        std::sort(stepUs.begin(), stepUs.end());
        const auto percentile = [&](double p) {
            return stepUs.empty() ? 0.0 : stepUs[std::min(stepUs.size() - 1, static_cast<size_t>(p * stepUs.size()))];
        };
        state.counters["p99_us"] = percentile(0.99);
        state.counters["p99.9_us"] = percentile(0.999);
        state.counters["worst_us"] = stepUs.empty() ? 0.0 : stepUs.back();
    }
    RemoveChannels();
}

}  // namespace

BENCHMARK(BM_BridgeFcsStepBesidePartnerInBursts)
    ->ArgNames({"hold_ms", "free_ms"})
    ->Args({0, 0})
    ->Args({100, 20})
    ->Args({5, 1})
    ->Args({1, 1})
    ->Iterations(1500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
