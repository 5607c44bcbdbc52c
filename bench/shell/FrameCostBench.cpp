// What a flight costs to draw, against a minimal Qt OpenGL window of the same size redrawn at the
// same rate, measured in one run: the real program on a copy of the demo data flies for a few
// seconds, then the minimal window runs as long, in turns. Reported per drawn frame: CPU time of
// the whole process (the software renderer's threads included), wake-ups of the main thread and of
// the other threads. Then the stopped program idles, and its CPU share is reported too.
// Targets: flight CPU per frame at most 1.2x the minimal window's; about one main-thread wake-up
// per frame; idle about 0 %.
//
// Without a display the benchmark runs itself again on a virtual X server.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Locale.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/ProgramProcess.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoProgram.h"

namespace {

constexpr int kRounds = 3;
constexpr int kRoundMs = 3000;

// Voluntary context switches of one thread of this process: each is a sleep, so as many wake-ups
// follow (a preemption is not one).
long ThreadSwitches(const std::string& tid)
{
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return total;
}

// CPU seconds of one thread, and whether it is one of the software renderer's.
double ThreadCpu(const std::string& tid, bool& renderer)
{
    std::ifstream statFile("/proc/self/task/" + tid + "/stat");
    std::string stat;
    std::getline(statFile, stat);
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return 0.0;
    renderer = stat.compare(open + 1, 8, "llvmpipe") == 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long ticks = 0;
    // Fields 14 and 15 (utime, stime) after the state, which is field 3.
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14) ticks += std::atol(field.c_str());
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Sample {
    double cpu = 0.0;         // seconds, whole process
    long mainSwitches = 0;
    long otherSwitches = 0;
    double wall = 0.0;
    double mainCpu = 0.0;
    double rendererCpu = 0.0;
    long rendererSwitches = 0;

    static Sample Now()
    {
        Sample s;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        s.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
        const std::string self = std::to_string(getpid());
        if (DIR* dir = opendir("/proc/self/task")) {
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] == '.') continue;
                const long n = ThreadSwitches(entry->d_name);
                (self == entry->d_name ? s.mainSwitches : s.otherSwitches) += n;
                bool renderer = false;
                const double cpu = ThreadCpu(entry->d_name, renderer);
                if (renderer) s.rendererSwitches += n;
                if (self == entry->d_name) s.mainCpu += cpu;
                if (renderer) s.rendererCpu += cpu;
            }
            closedir(dir);
        }
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        s.wall = ts.tv_sec + ts.tv_nsec * 1e-9;
        return s;
    }
};

struct Totals {
    double cpu = 0.0;
    double wall = 0.0;
    long mainSwitches = 0;
    long otherSwitches = 0;
    long frames = 0;
    double mainCpu = 0.0;
    double rendererCpu = 0.0;
    long rendererSwitches = 0;

    void Add(const Sample& a, const Sample& b, long drawn)
    {
        cpu += b.cpu - a.cpu;
        mainCpu += b.mainCpu - a.mainCpu;
        rendererCpu += b.rendererCpu - a.rendererCpu;
        wall += b.wall - a.wall;
        mainSwitches += b.mainSwitches - a.mainSwitches;
        otherSwitches += b.otherSwitches - a.otherSwitches;
        rendererSwitches += b.rendererSwitches - a.rendererSwitches;
        frames += drawn;
    }
    double PerFrame(double v) const { return frames > 0 ? v / static_cast<double>(frames) : 0.0; }
    double Rate() const { return wall > 0.0 ? frames / wall : 0.0; }
};

// The reference: a bare OpenGL widget that clears itself, redrawn by a timer at the frame rate.
class MinimalWindow : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    long frames = 0;

protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override
    {
        glClearColor(0.5f, 0.6f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ++frames;
    }
};

// Runs the event loop for ms, sleeping while nothing happens (a processEvents loop would spin).
void Run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

int RunUnderXvfb()
{
    const testsupport::VirtualDisplay display;
    if (!display.Ok()) std::fprintf(stderr, "no virtual X server: %s\n", display.Why().c_str());
    return display.Run({std::filesystem::read_symlink("/proc/self/exe").string(), "--benchmark_filter=BM_FlightFrameCost"});
}

void BM_FlightFrameCost(benchmark::State& state)
{
    if (!testsupport::OnOwnDisplay()) {
        for (auto _ : state) {
        }
        const int result = RunUnderXvfb();
        state.SkipWithError(result == 0 ? "ran under Xvfb: figures above" : "the run under Xvfb failed");
        return;
    }
    testsupport::DemoCopy demo;
    PrepareProgramProcess();
    testsupport::ProgramApplication application;

    Totals flight;
    Totals reference;
    Totals idle;
    for (auto _ : state) {
        CSkerrowApp app("tovrek");
        if (!app.InitInstance()) {
            state.SkipWithError("the program did not start");
            return;
        }
        CMainFrame* frame = app.MainFrame();
        CSkerrowView* view = app.View();
        Run(500);
        MinimalWindow minimal;
        minimal.resize(frame->size());
        QTimer redraw;
        redraw.setTimerType(Qt::PreciseTimer);
        redraw.setInterval(1000 / view->GetMaxFrameRate());
        QObject::connect(&redraw, &QTimer::timeout, &minimal, [&minimal] { minimal.update(); });

        for (int round = 0; round < kRounds; ++round) {
            frame->RunCommand(ID_START);
            if (!view->IsRunning()) {
                state.SkipWithError("START did not begin a run");
                return;
            }
            Run(500);
            int drawn = view->Loop().FramesDrawn();
            Sample a = Sample::Now();
            Run(kRoundMs);
            Sample b = Sample::Now();
            flight.Add(a, b, view->Loop().FramesDrawn() - drawn);
            frame->RunCommand(ID_STOP);
            Run(300);

            minimal.show();
            redraw.start();
            Run(500);
            long before = minimal.frames;
            a = Sample::Now();
            Run(kRoundMs);
            b = Sample::Now();
            reference.Add(a, b, minimal.frames - before);
            redraw.stop();
            minimal.hide();
            Run(300);
        }
        Sample a = Sample::Now();
        Run(kRoundMs);
        Sample b = Sample::Now();
        idle.Add(a, b, 0);
        frame->close();
    }

    const double ratio = reference.PerFrame(reference.cpu) > 0.0
                             ? flight.PerFrame(flight.cpu) / reference.PerFrame(reference.cpu)
                             : 0.0;
    state.counters["flight_fps"] = flight.Rate();
    state.counters["flight_cpu_share"] = flight.cpu / flight.wall;
    state.counters["reference_fps"] = reference.Rate();
    state.counters["reference_cpu_share"] = reference.cpu / reference.wall;
    state.counters["cpu_per_frame_ratio"] = ratio;
    state.counters["main_wakeups_per_frame"] = flight.PerFrame(flight.mainSwitches);
    state.counters["other_wakeups_per_frame"] = flight.PerFrame(flight.otherSwitches);
    state.counters["reference_other_wakeups_per_frame"] = reference.PerFrame(reference.otherSwitches);
    state.counters["idle_cpu_share"] = idle.cpu / idle.wall;
    for (const auto& [label, t] : {std::pair<const char*, const Totals&>{"flight", flight}, {"minimal window", reference}})
        std::fprintf(stderr,
                     "%s: CPU a frame %.2f ms on the main thread, %.2f ms in the renderer's threads, %.2f ms elsewhere; "
                     "%.1f wake-ups of the renderer's threads a frame\n",
                     label, 1e3 * t.PerFrame(t.mainCpu), 1e3 * t.PerFrame(t.rendererCpu),
                     1e3 * t.PerFrame(t.cpu - t.mainCpu - t.rendererCpu), t.PerFrame(t.rendererSwitches));
    std::fprintf(stderr,
                 "flight: %.1f fps, %.1f %% of a core, %.2f ms CPU a frame, %.1f main / %.1f other wake-ups a frame\n"
                 "minimal window: %.1f fps, %.1f %% of a core, %.2f ms CPU a frame, %.1f main / %.1f other wake-ups a frame\n"
                 "flight / minimal window, CPU per frame: %.2f (target at most 1.2); idle after STOP: %.2f %% of a core\n",
                 flight.Rate(), 100.0 * flight.cpu / flight.wall, 1e3 * flight.PerFrame(flight.cpu),
                 flight.PerFrame(flight.mainSwitches), flight.PerFrame(flight.otherSwitches), reference.Rate(),
                 100.0 * reference.cpu / reference.wall, 1e3 * reference.PerFrame(reference.cpu),
                 reference.PerFrame(reference.mainSwitches), reference.PerFrame(reference.otherSwitches), ratio,
                 100.0 * idle.cpu / idle.wall);
}
BENCHMARK(BM_FlightFrameCost)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
