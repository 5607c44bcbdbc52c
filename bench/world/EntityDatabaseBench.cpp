// The entity database under a station network: the cost of merging one received image as the
// number of stations grows (16 craft each), and the upkeep pass.
// Targets: an image of 64 stations within 1.3x of 4 stations and under 300 ns; the cost stays flat
// at 4,096 craft (256 stations, with the limit of received craft raised to hold them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "StationCraft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/NetworkImage.h"
#include "support/FreshWorld.h"

namespace {

constexpr int kCraftPerStation = 16;
craft_type_rec g_types[2];
craft_type_rec* g_table[2] = {&g_types[0], &g_types[1]};

// Every craft of every station as the bytes the network hands over.
std::vector<std::vector<unsigned char>> StationImages(int stations)
{
    std::vector<std::vector<unsigned char>> images;
    for (int s = 0; s < stations; ++s) {
        for (int c = 0; c < kCraftPerStation; ++c) {
            const td_image td = StationCraftImage(s, c);
            std::vector<unsigned char> bytes(kTdSize);
            TdImageToBytes(td, bytes.data());
            images.push_back(std::move(bytes));
        }
    }
    return images;
}

// A world holding the own craft and every craft of the stations. The database alone: the trail
// rings the program starts for each new craft (360 KB each) are no part of merging an image.
void SetUpWorld(const std::vector<std::vector<unsigned char>>& images)
{
    testsupport::FreshWorld();
    zephro_dbm_reset_hooks();
    G.craft_types = g_table;
    G.n_craft_types = 2;
    G.run_state = 7;
    G.sim_clock = 1000;
    G.remote_craft_limit = std::max<int>(kMaxRemoteCraft, static_cast<int>(images.size()));
    G.own_craft = zephro_dbm_add(1);
    G.view_craft = G.own_craft;
    for (const auto& bytes : images) {
        td_image td;
        TdImageFromBytes(bytes.data(), td);
        zephro_dbm_receive(&td, nullptr);
    }
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// CPU nanoseconds per merged image, the network's way (bytes to image, then the merge), every craft
// in turn as its station sends them.
double MergeNanoseconds(int stations)
{
    const auto images = StationImages(stations);
    SetUpWorld(images);
    constexpr int kImages = 1 << 18;
    int32_t x = 0;
    const double start = CpuSeconds();
    for (int i = 0; i < kImages; ++i) {
        td_image td;
        TdImageFromBytes(images[static_cast<size_t>(i) % images.size()].data(), td);
        td.pos[0] = ++x;
        zephro_dbm_receive(&td, nullptr);
    }
    benchmark::ClobberMemory();
    const double seconds = CpuSeconds() - start;
    return seconds * 1e9 / kImages;
}

void BM_MergePerImageAsStationsGrow(benchmark::State& state)
{
    const int configurations[] = {4, 64, 256};
    double best[3] = {1e30, 1e30, 1e30};
    for (auto _ : state) {
        // Interleaved rounds, the fastest of each kept: a busy machine slows rounds, not sizes.
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 3; ++i) best[i] = std::min(best[i], MergeNanoseconds(configurations[i]));
    }
    state.counters["ns_4_stations"] = best[0];
    state.counters["ns_64_stations"] = best[1];
    state.counters["ns_4096_craft"] = best[2];
    state.counters["ratio_64_to_4"] = best[1] / best[0];
    std::fprintf(stderr,
                 "merge per image: %.0f ns at 4 stations, %.0f ns at 64, %.0f ns at 256 (4,096 craft); 64 / 4 = %.2f "
                 "(target at most 1.3, and under 300 ns)\n",
                 best[0], best[1], best[2], best[1] / best[0]);
    testsupport::FreshWorld();
}
BENCHMARK(BM_MergePerImageAsStationsGrow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpkeepPass(benchmark::State& state)
{
    const auto images = StationImages(static_cast<int>(state.range(0)));
    SetUpWorld(images);
    for (auto _ : state) {
        zephro_dbm_update();
        benchmark::ClobberMemory();
    }
    state.counters["craft"] = static_cast<double>(images.size() + 1);
    testsupport::FreshWorld();
}
BENCHMARK(BM_UpkeepPass)->Arg(4)->Arg(64);

}  // namespace
