// The engine's own cost per block step in a run: the tick's walk, the block lock, the
// accumulator, input gathering and the call of a trivial step function, in stepped time.
#include <benchmark/benchmark.h>

#include "manager/CodeBlocks.h"
#include "manager/ProgramAssembly.h"

namespace {

int PassThrough(double* inputs, double* outputs, double*)
{
    outputs[0] = inputs[0] + 1.0;
    return 0;
}

constexpr int kBlocks = 20;
constexpr double kTickSeconds = 0.001;

// Twenty function-driven blocks at 1000, 500, 200 and 100 Hz, each reading four outputs of the
// block before it, stepped by 1 ms per tick, on the program's own assembly.
struct RunCycle {
    RunCycle()
    {
        for (int i = 0; i < manager.GetBlockCount(); ++i) manager.GetBlock(i)->EnableInMode(0, 7);
        const int rates[4] = {1000, 500, 200, 100};
        CCodeBlock* previous = nullptr;
        for (int i = 0; i < kBlocks; ++i) {
            auto* block = new CCodeBlock(nullptr, &manager.GetClock());
            block->SetLabel("Block " + std::to_string(i));
            block->SetRate(rates[i % 4]);
            block->m_strInputNames = "a b c d";
            block->m_strOutputNames = "a b c d";
            block->ParseSignalNames();
            block->m_pfnStep = PassThrough;
            block->EnableInMode(1, 7);
            manager.AppendBlock(block);
            if (previous) manager.ConnectByName(previous, block);
            previous = block;
        }
        manager.GetBlock(manager.GetBlockCount() - 1)->RequestTimeControl(1);
        manager.Start();
    }
    ~RunCycle() { manager.Stop(); }

    ProgramParts program = AssembleProgram(nullptr);
    CCodeBlocks& manager = *program.blocks;
};

void BM_RunCycleSteppedTime(benchmark::State& state)
{
    RunCycle run;
    CSimClock& clock = run.manager.GetClock();
    double dt = 0.0;
    for (auto _ : state) {
        clock.AdvanceSteppedTime(kTickSeconds);
        benchmark::DoNotOptimize(run.manager.Tick(dt));
    }
    // Time per block step (target: under 100 ns).
    state.counters["per_block_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlocks,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunCycleSteppedTime);

void BM_BlockStepNotDue(benchmark::State& state)
{
    CSimClock clock;
    CCodeBlock block(nullptr, &clock);
    block.SetRate(10);
    block.Reset();
    for (auto _ : state) {
        benchmark::DoNotOptimize(block.Step(1e-9, 0.0));
    }
}
BENCHMARK(BM_BlockStepNotDue);

}  // namespace
