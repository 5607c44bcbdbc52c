// The main loop under load: the dynamics worker's period while frames render on the UI thread,
// and the frame pacing of the loop's own frame requests. Targets: a 5 ms dynamics period with a
// 99th-percentile lateness under 1 ms, and 30 frames per second within 5 %.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/MainLoop.h"
#include "support/OffscreenQtApp.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimedManager : public LoopManager {
public:
    int Start() override
    {
        G.run_state = 6;
        return 1;
    }
    int Tick(double& dt) override
    {
        dt = 0.005;
        if (std::this_thread::get_id() != ui) {
            std::lock_guard<std::mutex> lock(mutex);
            workerTicks.push_back(Clock::now());
        }
        return 1;
    }
    void Stop() override {}
    int AfterDraw() override { return 1; }
    int AfterSwap() override { return 1; }
    int GetUpdatePeriod() const override { return 5; }

    std::thread::id ui = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<Clock::time_point> workerTicks;
};

// Each frame costs what a software-rendered scene of the demo costs: the scene pass under the
// world lock only submits commands (about 0.5 ms); the rasteriser works in glFinish before the
// swap (about 7 ms), outside the lock.
class BusyHost : public LoopHost {
public:
    BusyHost()
    {
        repaint.setTimerType(Qt::PreciseTimer);
        repaint.setSingleShot(true);
        QObject::connect(&repaint, &QTimer::timeout, [this] {
            if (loop) loop->RenderFrame();
        });
    }
    // As the view does: one precise single-shot request at a time.
    void ScheduleFrame(int ms) override { repaint.start(ms); }
    void StopUiTimers() override { repaint.stop(); }
    bool IsUiThread() const override { return std::this_thread::get_id() == ui; }
    void PostStopRequest() override {}
    void RenderScene() override { Busy(std::chrono::microseconds(500)); }
    void SwapBuffers() override
    {
        Busy(std::chrono::milliseconds(7));
        ++frames;
    }
    static void Busy(Clock::duration span)
    {
        const auto until = Clock::now() + span;
        while (Clock::now() < until) {
        }
    }

    std::thread::id ui = std::this_thread::get_id();
    int frames = 0;
    CMainLoop* loop = nullptr;
    QTimer repaint;
};

// The one application of the benchmark program (the chart benchmarks need widgets).
QCoreApplication& App() { return testsupport::OffscreenQtApp(); }

// Runs the event loop for the given time: frames come when the loop asks for them.
void RunFrames(int ms)
{
    QEventLoop events;
    QTimer::singleShot(ms, Qt::PreciseTimer, &events, &QEventLoop::quit);
    events.exec();
}

void Prepare()
{
    zephro_global_clear();
    zephro_init_defaults();
    zephro_dbm_init();
    G.run_state = 4;
}

void BM_DynamicsWorkerLatenessWhileRendering(benchmark::State& state)
{
    double p99 = 0.0;
    double meanPeriod = 0.0;
    double worst = 0.0;
    std::ptrdiff_t overOne = 0;
    size_t ticks = 0;
    for (auto _ : state) {
        Prepare();
        TimedManager manager;
        App();
        BusyHost host;
        CMainLoop loop(manager, host);
        host.loop = &loop;
        loop.CalibrateTimers();
        loop.Start();
        RunFrames(3000);
        loop.Stop();
        std::vector<double> lateness;
        for (size_t i = 1; i < manager.workerTicks.size(); ++i) {
            const double gap = std::chrono::duration<double, std::milli>(manager.workerTicks[i] - manager.workerTicks[i - 1]).count();
            lateness.push_back(std::max(0.0, gap - 5.0));
            meanPeriod += gap;
        }
        if (lateness.empty()) {
            state.SkipWithError("the worker never ticked");
            return;
        }
        meanPeriod /= static_cast<double>(lateness.size());
        std::sort(lateness.begin(), lateness.end());
        p99 = lateness[lateness.size() * 99 / 100];
        worst = lateness.back();
        overOne = lateness.end() - std::upper_bound(lateness.begin(), lateness.end(), 1.0);
        ticks = lateness.size();
    }
    state.counters["p99_lateness_ms"] = p99;
    state.counters["mean_period_ms"] = meanPeriod;
    std::fprintf(stderr,
                 "dynamics worker: p99 lateness %.3f ms, mean period %.3f ms; worst %.3f ms, %ld of %zu periods late by more "
                 "than 1 ms\n",
                 p99, meanPeriod, worst, static_cast<long>(overOne), ticks);
    if (p99 >= 1.0) state.SkipWithError("99th-percentile lateness of the dynamics worker is 1 ms or more");
}
BENCHMARK(BM_DynamicsWorkerLatenessWhileRendering)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FramePacingAt30Hz(benchmark::State& state)
{
    double fps = 0.0;
    for (auto _ : state) {
        Prepare();
        TimedManager manager;
        App();
        BusyHost host;
        CMainLoop loop(manager, host);
        host.loop = &loop;
        loop.CalibrateTimers();
        loop.Start();
        const auto start = Clock::now();
        RunFrames(3000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        loop.Stop();
        fps = host.frames / seconds;
    }
    state.counters["frames_per_second"] = fps;
    std::fprintf(stderr, "frame pacing: %.2f frames per second\n", fps);
    if (fps < 30.0 * 0.95 || fps > 30.0 * 1.05) state.SkipWithError("frame rate is not within 5 % of 30");
}
BENCHMARK(BM_FramePacingAt30Hz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
