// What a START/STOP costs in memory that is never given back: the real program on a copy of the
// demo data runs START, a few drawn frames, STOP, 200 times, in Playback mode on the demo playback
// (the captions are drawn, so their fonts make their glyph textures) and in Simulation mode on the
// demo flight (plug-in blocks loaded and released, the craft made and deleted). Reported: the
// growth of the heap in use and of the resident size per cycle after the first ten.
// Target: under 50 kB a cycle.
//
// Without a display the benchmark runs itself again on a virtual X server.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Locale.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/ProgramProcess.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoProgram.h"
#include "world/GlobalState.h"

namespace {

constexpr int kCycles = 200;
constexpr int kWarmUp = 10;
constexpr int kFramesPerRun = 6;

// Heap in use: the arenas' allocated chunks and the chunks mapped on their own.
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Runs the event loop until done() or ms have passed (it sleeps while nothing happens).
template <class Done>
bool RunUntil(Done done, int ms)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    deadline.start(ms);
    poll.start(10);
    if (!done()) loop.exec();
    return done();
}

int RunUnderXvfb(const std::string& benchmark)
{
    const testsupport::VirtualDisplay display;
    if (!display.Ok()) std::fprintf(stderr, "no virtual X server: %s\n", display.Why().c_str());
    return display.Run({std::filesystem::read_symlink("/proc/self/exe").string(), "--benchmark_filter=" + benchmark});
}

// The demo's settings with the program starting in Playback mode on the demo playback.
void StartInDemoPlayback(const testsupport::DemoCopy& demo)
{
    const std::filesystem::path global = demo.Data() / "userfiles" / "Tovrek_Global.ini";
    std::string text = testsupport::ReadText(global.string());
    const std::string mode = "Start-Up Mode=2";
    const size_t at = text.find(mode);
    if (at != std::string::npos) text.replace(at, mode.size(), "Start-Up Mode=5");
    const std::string section = "[General Section]\n";
    const size_t general = text.find(section);
    const std::filesystem::path folder = demo.Data() / "playback";
    const std::string playback = "Playback Initializtion File=" + (folder / "demo.ply.ini").string() +
                                 "\nPlayback Initializtion Directory=" + folder.string() + "/\n";
    text.insert(general == std::string::npos ? 0 : general + section.size(), playback);
    std::ofstream(global, std::ios::binary | std::ios::trunc) << text;
}

// mode: 5 (Playback, on the demo playback) or 2 (Simulation, the demo's own start-up mode).
void StartStopMemory(benchmark::State& state, const char* benchmark, int mode)
{
    if (!testsupport::OnOwnDisplay()) {
        for (auto _ : state) {
        }
        const int result = RunUnderXvfb(benchmark);
        state.SkipWithError(result == 0 ? "ran under Xvfb: figures above" : "the run under Xvfb failed");
        return;
    }
    testsupport::DemoCopy demo;
    if (mode == 5) StartInDemoPlayback(demo);
    PrepareProgramProcess();
    testsupport::ProgramApplication application;
    testsupport::BoxWatcher boxes;

    double heapGrowth = 0.0, residentGrowth = 0.0;
    for (auto _ : state) {
        CSkerrowApp app("tovrek");
        if (!app.InitInstance()) {
            state.SkipWithError("the program did not start");
            return;
        }
        CMainFrame* frame = app.MainFrame();
        CSkerrowView* view = app.View();
        RunUntil([] { return false; }, 500);
        double heap0 = 0.0, resident0 = 0.0;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            if (cycle == kWarmUp) {
                malloc_trim(0);
                heap0 = HeapBytes();
                resident0 = ResidentBytes();
            }
            frame->RunCommand(ID_START);
            if (!view->IsRunning() || G.mode != mode) {
                state.SkipWithError("START did not begin a run in the mode measured");
                return;
            }
            const int drawn = view->Loop().FramesDrawn();
            if (!RunUntil([&] { return view->Loop().FramesDrawn() - drawn >= kFramesPerRun; }, 30000)) {
                state.SkipWithError("the run drew no frames");
                return;
            }
            frame->RunCommand(ID_STOP);
            RunUntil([&] { return !view->IsRunning(); }, 5000);
            if (cycle % 20 == 19)
                std::fprintf(stderr, "cycle %d: heap %.1f MB, resident %.1f MB\n", cycle + 1, HeapBytes() / 1e6,
                             ResidentBytes() / 1e6);
        }
        malloc_trim(0);
        heapGrowth = (HeapBytes() - heap0) / (kCycles - kWarmUp);
        residentGrowth = (ResidentBytes() - resident0) / (kCycles - kWarmUp);
        frame->close();
    }
    state.counters["heap_growth_per_cycle_kB"] = heapGrowth / 1e3;
    state.counters["resident_growth_per_cycle_kB"] = residentGrowth / 1e3;
    std::fprintf(stderr,
                 "%s START/STOP, %d cycles after the first %d: heap %+.1f kB a cycle, resident %+.1f kB a cycle "
                 "(target under 50 kB a cycle)%s\n",
                 mode == 5 ? "Playback" : "Simulation", kCycles - kWarmUp, kWarmUp, heapGrowth / 1e3, residentGrowth / 1e3,
                 boxes.texts.empty() ? "" : "; message boxes were shown");
    for (const std::string& text : boxes.texts) std::fprintf(stderr, "  box: %s\n", text.c_str());
}

void BM_PlaybackStartStopMemory(benchmark::State& state) { StartStopMemory(state, "BM_PlaybackStartStopMemory", 5); }
void BM_SimulationStartStopMemory(benchmark::State& state) { StartStopMemory(state, "BM_SimulationStartStopMemory", 2); }
BENCHMARK(BM_PlaybackStartStopMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimulationStartStopMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
