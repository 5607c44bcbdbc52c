// The default simulation flown closed-loop in stepped time: Environment at 200 Hz, Basic FCS at
// 20 Hz, Basic Aircraft at 50 Hz, a frame pass every 20 ms. One iteration is one simulated second.
// Target: at least 2,000 simulated seconds per CPU second (sim_seconds_per_cpu_second).
//
// The engine's overhead: the same flight through the block manager's ticks and frame passes, and
// the same three blocks called directly at their rates (inputs copied, computed, the
// Environment's frame update every 20 ms), measured in turns in one run; and the blocks'
// computations alone. Target: the engine at most 2x the direct calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "support/FlightRun.h"

namespace {

constexpr int kSecondsPerFlight = 60;

std::unique_ptr<FlightRun> StartFlight()
{
    FlightRun::PrepareGlobals();
    G.init_state.altitude = 10000.0f;
    G.init_state.u = 600.0f;
    G.init_state.engine = 0.4f;
    auto flight = std::make_unique<FlightRun>();
    flight->Start();
    return flight;
}

void BM_ClosedLoopSimulatedSecond(benchmark::State& state)
{
    auto flight = StartFlight();
    int seconds = 0;
    for (auto _ : state) {
        if (seconds == kSecondsPerFlight) {
            // A fresh start now and then keeps the craft in ordinary flight however long this runs.
            state.PauseTiming();
            flight.reset();
            flight = StartFlight();
            seconds = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(flight->Fly(1.0));
        ++seconds;
    }
    state.counters["sim_seconds_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClosedLoopSimulatedSecond)->Unit(benchmark::kMicrosecond);

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// One simulated second of the three blocks called directly: what the models themselves cost.
// Without frames, the Environment's frame update (the craft's world state) is left out too.
void FlyDirect(FlightRun& flight, bool frames = true)
{
    CCodeBlock* environment = flight.manager.GetEnvironment();
    CCodeBlock* aircraft = flight.manager.GetBasicAircraft();
    CCodeBlock* fcs = flight.manager.GetBasicFcs();
    constexpr int kTicks = 200;
    for (int tick = 0; tick < kTicks; ++tick) {
        environment->GetSignals().GatherInputs();
        environment->Compute();
        if (tick % 4 == 0) {
            aircraft->GetSignals().GatherInputs();
            aircraft->Compute();
            if (frames) environment->FrameUpdate();
        }
        if (tick % 10 == 0) {
            fcs->GetSignals().GatherInputs();
            fcs->Compute();
        }
    }
}

void BM_EngineOverheadAgainstDirectModelCalls(benchmark::State& state)
{
    constexpr int kSeconds = 20;
    double engine = 1e30;
    double direct = 1e30;
    double computeOnly = 1e30;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            // Each way from the same fresh start, so both fly the same ordinary flight.
            auto flight = StartFlight();
            double start = CpuSeconds();
            for (int s = 0; s < kSeconds; ++s) benchmark::DoNotOptimize(flight->Fly(1.0));
            engine = std::min(engine, (CpuSeconds() - start) / kSeconds);
            flight.reset();

            flight = StartFlight();
            start = CpuSeconds();
            for (int s = 0; s < kSeconds; ++s) FlyDirect(*flight);
            direct = std::min(direct, (CpuSeconds() - start) / kSeconds);
            flight.reset();
            flight = StartFlight();
            start = CpuSeconds();
            for (int s = 0; s < kSeconds; ++s) FlyDirect(*flight, false);
            computeOnly = std::min(computeOnly, (CpuSeconds() - start) / kSeconds);
        }
    }
    state.counters["engine_us_per_sim_second"] = engine * 1e6;
    state.counters["direct_us_per_sim_second"] = direct * 1e6;
    state.counters["engine_to_direct"] = engine / direct;
    state.counters["compute_only_us_per_sim_second"] = computeOnly * 1e6;
    state.counters["engine_to_compute_only"] = engine / computeOnly;
    std::fprintf(stderr,
                 "engine: %.0f simulated seconds per CPU second; the models called directly: %.0f; engine / direct "
                 "= %.2f (target at most 2); against their computations alone (no frame update): %.0f, %.2f\n",
                 1.0 / engine, 1.0 / direct, engine / direct, 1.0 / computeOnly, engine / computeOnly);
}
BENCHMARK(BM_EngineOverheadAgainstDirectModelCalls)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
