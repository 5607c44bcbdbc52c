// The default simulation flown closed-loop in stepped time: Environment at 200 Hz, Basic FCS at
// 20 Hz, Basic Aircraft at 50 Hz, a frame pass every 20 ms. One iteration is one simulated second.
// Target: at least 2,000 simulated seconds per CPU second (sim_seconds_per_cpu_second).
#include <benchmark/benchmark.h>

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

}  // namespace
