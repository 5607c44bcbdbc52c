// The default simulation flown closed-loop in stepped time: Environment at 200 Hz, Basic FCS at
// 20 Hz, Basic Aircraft at 50 Hz, a frame pass every 20 ms. One iteration is one simulated second.
// Target: at least 2,000 simulated seconds per CPU second (sim_seconds_per_cpu_second).
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "engine/CodeBlocks.h"
#include "world/CBEnvironment.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

constexpr double kTick = 0.005;
constexpr int kTicksPerSecond = 200;
constexpr int kTicksPerFrame = 4;
constexpr int kSecondsPerFlight = 60;

struct Flight {
    Flight() : manager(nullptr)
    {
        zephro_global_clear();
        zephro_init_defaults();
        zephro_dbm_reset_hooks();
        CBEnvironmentResetHooks();
        zephro_dbm_init();
        G.mode = 2;
        G.run_state = 4;
        G.input_device = 2;
        G.frame_msec = 20;
        G.init_state.altitude = 10000.0f;
        G.init_state.u = 600.0f;
        G.init_state.engine = 0.4f;
        manager.GetEnvironment()->RequestTimeControl(1);
        manager.Start();
        G.run_state = 7;
    }
    ~Flight()
    {
        manager.Stop();
        G.run_state = 4;
        zephro_dbm_delete_local();
    }

    void FlyOneSecond()
    {
        for (int i = 0; i < kTicksPerSecond; ++i) {
            std::lock_guard<std::recursive_mutex> lock(WorldLock());
            manager.GetClock().AdvanceSteppedTime(kTick);
            double dt = 0.0;
            benchmark::DoNotOptimize(manager.Tick(dt));
            if (i % kTicksPerFrame == kTicksPerFrame - 1) manager.FrameUpdate();
        }
    }

    CCodeBlocks manager;
};

void BM_ClosedLoopSimulatedSecond(benchmark::State& state)
{
    auto flight = std::make_unique<Flight>();
    int seconds = 0;
    for (auto _ : state) {
        if (seconds == kSecondsPerFlight) {
            // A fresh start now and then keeps the craft in ordinary flight however long this runs.
            state.PauseTiming();
            flight.reset();
            flight = std::make_unique<Flight>();
            seconds = 0;
            state.ResumeTiming();
        }
        flight->FlyOneSecond();
        ++seconds;
    }
    state.counters["sim_seconds_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClosedLoopSimulatedSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
