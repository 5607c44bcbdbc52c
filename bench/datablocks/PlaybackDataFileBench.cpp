// Loading a large playback data file, and interpolating many entities per frame.
// Targets: at least 100 MB/s of file text on one core; 100 entities in under 50 microseconds.
//
// The loader at the parsing limit: on the same file in the same run, a plain pass that maps the
// file and reads every token with std::from_chars into one array of doubles, against the
// program's load. Both the time and the memory the pass adds at its peak are compared. Targets:
// the load at most 1.25x the plain pass in time and at most 1.25x in peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "datablocks/PlaybackDataFile.h"
#include "datablocks/PlaybackEntity.h"
#include "world/GlobalState.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 60;

// Numbers as a recorder writes them: a time, positions, angles and assorted values.
std::string MakeText(int rows)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-5000.0, 5000.0);
    std::string text = "% LAT 37.6\n% LONG -122.4\n% ID 1 2 3\n";
    char buf[64];
    for (int r = 0; r < rows; ++r) {
        std::snprintf(buf, sizeof buf, "%g\t", r * 0.04);
        text += buf;
        for (int c = 1; c < kColumns; ++c) {
            std::snprintf(buf, sizeof buf, "%.8g\t", value(rng));
            text += buf;
        }
        text += '\n';
    }
    return text;
}

std::string WriteFile(const std::string& text)
{
    char path[] = "/tmp/tovrek-bench-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0) return {};
    FILE* f = ::fdopen(fd, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

void SetUpWorld()
{
    zephro_global_clear();
    zephro_init_defaults();
    G.n_user_data = 20;
    G.n_craft_types = 4;
}

void BM_LoadDataFile(benchmark::State& state)
{
    SetUpWorld();
    static const std::string text = MakeText(kRows);
    const std::string path = WriteFile(text);
    CPlaybackEntity entity(1);
    for (int j = 0; j < kColumns - kPlaybackDynamicsItems; ++j) entity.UserMap[static_cast<size_t>(j)].Column = kPlaybackDynamicsItems + j;
    entity.SetPath(path);
    for (auto _ : state) {
        std::string result = entity.Load();
        if (!result.empty() || entity.Rows.size() != static_cast<size_t>(kRows)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(entity.Rows.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference pass: the file mapped, every token converted by std::from_chars into one array
// of doubles sized for the rows and columns. The array is mapped with huge pages asked for, as
// the loader's rows are, and the file's pages are mapped in advance: page faults cost tens of
// microseconds on some machines, and the pass is to measure the parsing. Returns the number of
// values read.
size_t FromCharsPass(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    struct stat info {};
    ::fstat(fd, &info);
    const size_t size = static_cast<size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return 0;
    const size_t capacity = static_cast<size_t>(kRows) * kColumns;
    const size_t bytes = capacity * sizeof(double);
    void* array = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (array == MAP_FAILED) {
        ::munmap(mapped, size);
        return 0;
    }
    ::madvise(array, bytes, MADV_HUGEPAGE);
    double* values = static_cast<double*>(array);
    size_t count = 0;
    const char* p = static_cast<const char*>(mapped);
    const char* end = p + size;
    while (p < end && count < capacity) {
        if (*p == '%') {
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!p) break;
            ++p;
            continue;
        }
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
            ++p;
            continue;
        }
        auto [next, ec] = std::from_chars(p, end, values[count]);
        if (ec != std::errc()) break;
        ++count;
        p = next;
    }
    benchmark::DoNotOptimize(values);
    ::munmap(array, bytes);
    ::munmap(mapped, size);
    return count;
}

// Resident memory of this process now and at its peak, in kB, after the peak was reset to now.
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Memory a pass adds at its peak, in kB (-1 when the system cannot tell). Each pass runs in a
// child of this process, so both start from the same memory and neither inherits the other's.
template <typename Pass>
long PeakAddedKb(Pass pass)
{
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        long added = -1;
        if (ResetPeak()) {
            const long before = StatusKb("VmRSS");
            pass();
            const long peak = StatusKb("VmHWM");
            if (before >= 0 && peak >= 0) added = peak - before;
        }
        (void)!::write(channel[1], &added, sizeof added);
        ::_exit(0);
    }
    ::close(channel[1]);
    long added = -1;
    if (child < 0 || ::read(channel[0], &added, sizeof added) != static_cast<ssize_t>(sizeof added)) added = -1;
    ::close(channel[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return added;
}

void BM_LoadAgainstFromCharsPass(benchmark::State& state)
{
    SetUpWorld();
    const std::string path = WriteFile(MakeText(kRows));
    CPlaybackEntity entity(1);
    for (int j = 0; j < kColumns - kPlaybackDynamicsItems; ++j) entity.UserMap[static_cast<size_t>(j)].Column = kPlaybackDynamicsItems + j;
    entity.SetPath(path);
    using Clock = std::chrono::steady_clock;
    double load = 1e30, reference = 1e30;
    long loadKb = -1, referenceKb = -1;
    for (auto _ : state) {
        referenceKb = PeakAddedKb([&] { FromCharsPass(path); });
        loadKb = PeakAddedKb([&] { entity.Load(); });
        // In turns, the fastest of each kept: a busy machine slows rounds, not one side.
        for (int round = 0; round < 5; ++round) {
            auto start = Clock::now();
            const size_t read = FromCharsPass(path);
            reference = std::min(reference, std::chrono::duration<double>(Clock::now() - start).count());
            if (read != static_cast<size_t>(kRows) * kColumns) state.SkipWithError("the reference pass failed");

            start = Clock::now();
            const std::string result = entity.Load();
            load = std::min(load, std::chrono::duration<double>(Clock::now() - start).count());
            if (!result.empty() || entity.Rows.size() != static_cast<size_t>(kRows)) state.SkipWithError("load failed");
            std::vector<CPlaybackRow>().swap(entity.Rows);
        }
    }
    state.counters["load_ms"] = load * 1e3;
    state.counters["from_chars_ms"] = reference * 1e3;
    state.counters["time_ratio"] = load / reference;
    state.counters["memory_ratio"] = referenceKb > 0 ? static_cast<double>(loadKb) / referenceKb : 0.0;
    std::fprintf(stderr,
                 "load: %.1f ms, %ld kB at its peak; from_chars pass: %.1f ms, %ld kB; load / pass: %.2f in time, %.2f "
                 "in memory (targets at most 1.25 each)\n",
                 load * 1e3, loadKb, reference * 1e3, referenceKb, load / reference,
                 referenceKb > 0 ? static_cast<double>(loadKb) / referenceKb : 0.0);
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadAgainstFromCharsPass)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Interpolate100Entities(benchmark::State& state)
{
    SetUpWorld();
    const std::string path = WriteFile(MakeText(2000));
    std::vector<CPlaybackEntity> entities(100, CPlaybackEntity(1));
    for (CPlaybackEntity& e : entities) {
        for (int j = 0; j < kColumns - kPlaybackDynamicsItems; ++j) e.UserMap[static_cast<size_t>(j)].Column = kPlaybackDynamicsItems + j;
        e.SetPath(path);
        e.ReloadIfChanged();
    }
    double t = 0.0;
    for (auto _ : state) {
        // One rendered frame at 60 Hz of playback; wrap at the end of the data.
        t += 1.0 / 60.0;
        if (t > 79.0) t = 0.0;
        for (CPlaybackEntity& e : entities) e.Interpolate(t);
        benchmark::DoNotOptimize(entities.front().Current.data());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_Interpolate100Entities)->Unit(benchmark::kMicrosecond);

}  // namespace
