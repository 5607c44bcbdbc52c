#include <benchmark/benchmark.h>

#include <cstring>

#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "support/FreshWorld.h"

namespace {

constexpr int kRemote = 64;
craft_type_rec g_types[2];
craft_type_rec* g_table[2] = {&g_types[0], &g_types[1]};

td_image PeerImage(int craftid)
{
    td_image td{};
    td.version = kImageVersion;
    td.hostid = 0x5151;
    td.craftid = craftid;
    td.status = 0x14;
    td.craft_type = 1;
    std::strcpy(td.name, "peer");
    return td;
}

// A world holding the own craft and 64 craft of another station.
void SetUpWorld()
{
    testsupport::FreshWorld();
    G.craft_types = g_table;
    G.n_craft_types = 2;
    G.run_state = 7;
    G.sim_clock = 1000;
    G.own_craft = zephro_dbm_add(1);
    G.view_craft = G.own_craft;
    for (int i = 0; i < kRemote; ++i) {
        td_image td = PeerImage(i);
        zephro_dbm_receive(&td, nullptr);
    }
}

// Merging an image of the craft that sits deepest in the list (the first one received).
void BM_ReceiveAndMerge(benchmark::State& state)
{
    SetUpWorld();
    td_image td = PeerImage(0);
    int32_t x = 0;
    for (auto _ : state) {
        td.pos[2] = ++x;
        zephro_dbm_receive(&td, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReceiveAndMerge);

void BM_UpkeepPass(benchmark::State& state)
{
    SetUpWorld();
    for (auto _ : state) {
        zephro_dbm_update();
        benchmark::ClobberMemory();
    }
    state.counters["craft"] = kRemote + 1;
}
BENCHMARK(BM_UpkeepPass);

}  // namespace
