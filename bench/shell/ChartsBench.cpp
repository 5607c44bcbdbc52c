// The strip charts during a run: ten charts of eight series each, fed at 50 Hz by the "Display
// Charts" block on the dynamics worker's thread. Targets: under 10 % of a core on the window
// thread for drawing them, and a dynamics worker that is no later with the charts shown than
// with them hidden (the two measured one after the other in the same run).
#include "datablocks/CBDisplayCharts.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "manager/ProgramAssembly.h"
#include "platform/PeriodicTimer.h"
#include "shell/DialogCharts.h"
#include "shell/ProgramProcess.h"
#include "shell/SkerrowApp.h"
#include "support/OffscreenQtApp.h"
#include "support/ScratchDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCharts = 10;
constexpr int kSeries = 8;
constexpr auto kPeriod = std::chrono::milliseconds(5);

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

struct Measure {
    double guiCoreFraction = 0.0;
    double p99LatenessMs = 0.0;
    size_t ticks = 0;
};

// The program's own charts block and chart bar (its assembly, under the application object), fed
// from a periodic worker at 200 Hz as the dynamics worker feeds it: ten records of eight signals
// stand for the blocks, every signal a slow sine, so every point moves.
class ChartRun {
public:
    ChartRun() : m_previous(::getcwd(m_cwd, sizeof m_cwd) ? m_cwd : ".")
    {
        if (::chdir(m_scratch.Path().c_str()) != 0) return;  // the application's log goes there
        m_app = std::make_unique<CSkerrowApp>("bench");
        m_program = AssembleProgram(nullptr);
        m_block = dynamic_cast<CBDisplayCharts*>(m_program.blocks->GetDisplayChartsBlock());
        CSimulationChartData& sim = m_program.blocks->GetSimulationChartData();
        sim.m_blockSignals.clear();
        for (int c = 0; c < kCharts; ++c) {
            CBlockChartSignals record;
            record.SetIndex(c);
            record.SetLabel("Source " + std::to_string(c));
            record.Resize(kSeries);
            for (int s = 0; s < kSeries; ++s) {
                record.SetSignalName(s, "s" + std::to_string(s));
                record.GetSignal(s).SetInChart(c, 1);
            }
            sim.m_blockSignals.push_back(record);
        }
        sim.SetRefreshRate(50);
        sim.SetXWindowSize(100);
        m_block->BuildInputs();
        m_values.assign(static_cast<size_t>(kCharts * kSeries), 0.0);
        for (int i = 0; i < m_block->GetInputCount(); ++i) m_block->SetInputValuePointer(i, &m_values[static_cast<size_t>(i)]);
        m_bar = m_app->barCharts;
        if (m_bar) {
            m_bar->Create(&m_frame, 239, 0, 239, 1);
            m_frame.resize(1280, 900);
            m_frame.show();
        }
    }
    ~ChartRun()
    {
        m_program = {};
        m_app.reset();
        if (::chdir(m_previous.c_str()) != 0) std::perror("chdir");
    }
    bool Ready() const { return m_bar != nullptr && m_block && m_block->GetInputCount() == kCharts * kSeries; }

    Measure Run(bool shown, int ms)
    {
        m_block->ShowWindow(shown ? 1 : 0);
        if (shown != (m_block->IsWindowVisible() != 0)) m_block->ShowWindow(shown ? 1 : 0);
        m_block->Reset();
        std::vector<Clock::time_point> ticks;
        ticks.reserve(static_cast<size_t>(ms / 5 + 100));
        std::mutex mutex;
        double t = 0.0;
        platform::PeriodicTimer worker;
        worker.Start(kPeriod, [&] {
            const auto now = Clock::now();
            t += 0.005;
            for (size_t i = 0; i < m_values.size(); ++i) m_values[i] = std::sin(t + 0.1 * static_cast<double>(i));
            m_block->Step(0.005, t);
            std::lock_guard<std::mutex> lock(mutex);
            ticks.push_back(now);
        });
        const double cpu0 = ThreadSeconds();
        const auto wall0 = Clock::now();
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = ThreadSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        worker.Stop();
        m_block->Terminate();

        Measure m;
        m.guiCoreFraction = cpu / wall;
        std::vector<double> lateness;
        for (size_t i = 1; i < ticks.size(); ++i)
            lateness.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count() - 5.0));
        std::sort(lateness.begin(), lateness.end());
        m.ticks = ticks.size();
        m.p99LatenessMs = lateness.empty() ? 0.0 : lateness[lateness.size() * 99 / 100];
        return m;
    }

    DialogCharts* Bar() const { return m_bar; }
    void Show()
    {
        m_block->ShowWindow(1);
        m_block->Reset();
        QCoreApplication::processEvents();
    }

private:
    // The application comes before every widget.
    struct Application {
        Application()
        {
            PrepareProgramProcess();  // as the program starts
            testsupport::OffscreenQtApp();
        }
    } m_application;
    testsupport::ScratchDir m_scratch;
    char m_cwd[4096] = {};
    std::string m_previous;
    std::unique_ptr<CSkerrowApp> m_app;
    QMainWindow m_frame;
    ProgramParts m_program;
    CBDisplayCharts* m_block = nullptr;
    std::vector<double> m_values;
    DialogCharts* m_bar = nullptr;
};

void BM_TenChartsOfEightSeriesAt50Hz(benchmark::State& state)
{
    Measure open, closed;
    for (auto _ : state) {
        ChartRun run;
        if (!run.Ready()) {
            state.SkipWithError("the chart bar was not made");
            return;
        }
        closed = run.Run(false, 3000);
        open = run.Run(true, 3000);
        if (run.Bar()->Chart(9)->SeriesPoints(7).size() < 50) {
            state.SkipWithError("the charts did not fill");
            return;
        }
    }
    state.counters["gui_core_fraction"] = open.guiCoreFraction;
    state.counters["gui_core_fraction_hidden"] = closed.guiCoreFraction;
    state.counters["p99_lateness_ms_shown"] = open.p99LatenessMs;
    state.counters["p99_lateness_ms_hidden"] = closed.p99LatenessMs;
    std::fprintf(stderr,
                 "charts: window thread %.1f %% of a core shown (%.1f %% hidden); dynamics worker p99 lateness "
                 "%.3f ms shown, %.3f ms hidden (%zu and %zu ticks)\n",
                 100.0 * open.guiCoreFraction, 100.0 * closed.guiCoreFraction, open.p99LatenessMs,
                 closed.p99LatenessMs, open.ticks, closed.ticks);
    if (open.guiCoreFraction >= 0.10) state.SkipWithError("drawing the charts takes 10 % of a core or more");
    // Lateness is noisy on a busy machine: half as late again, plus half a millisecond, is the
    // bound of "no later".
    if (open.p99LatenessMs > 1.5 * closed.p99LatenessMs + 0.5)
        state.SkipWithError("the dynamics worker is later with the charts shown");
}
BENCHMARK(BM_TenChartsOfEightSeriesAt50Hz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One refresh of the ten charts on the window thread: eighty new points drained and drawn.
void BM_OneRefreshOfTenCharts(benchmark::State& state)
{
    ChartRun run;
    if (!run.Ready()) {
        state.SkipWithError("the chart bar was not made");
        return;
    }
    run.Show();
    std::vector<double> values(kSeries);
    double t = 0.0;
    for (auto _ : state) {
        t += 0.02;
        for (int c = 0; c < kCharts; ++c) {
            for (int s = 0; s < kSeries; ++s) values[static_cast<size_t>(s)] = std::sin(t + 0.3 * s + c);
            run.Bar()->PushSample(c, kSeries, values.data());
        }
        run.Bar()->Refresh();
        QCoreApplication::processEvents();  // the paint
    }
}
BENCHMARK(BM_OneRefreshOfTenCharts)->Unit(benchmark::kMicrosecond);

}  // namespace
