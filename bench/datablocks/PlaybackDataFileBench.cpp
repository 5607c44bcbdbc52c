// Loading a large playback data file, and interpolating many entities per frame.
// Targets: at least 100 MB/s of file text on one core; 100 entities in under 50 microseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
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
