#include "shell/CraftMenuModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

// Four craft types (two aircraft, a missile between them, a bomb last) and a craft list.
class CraftMenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        const struct { const char* name; int kind; } types[] = {{"F16", 0}, {"AIM9", 1}, {"C172", 0}, {"MK82", 3}};
        for (int i = 0; i < 4; ++i) {
            std::strcpy(recs[i].name, types[i].name);
            recs[i].kind = types[i].kind;
            table[i] = &recs[i];
        }
        G.craft_types = table;
        G.craft_list_size = 4;
        G.n_craft_types = 4;
    }
    void TearDown() override { zephro_global_clear(); }

    craft* Station(craft& c, const char* name, const char* site, int type, craft* next)
    {
        std::memset(&c.td, 0, sizeof c.td);
        c.td.status = 0x4 | 0x10;
        std::strcpy(c.td.name, name);
        std::strcpy(c.td.site, site);
        c.craft_type = type;
        c.next = next;
        return &c;
    }

    craft_type_rec recs[4]{};
    craft_type_rec* table[4]{};
};

}  // namespace

TEST_F(CraftMenuFixture, ItemsPerMode)
{
    G.mode = 3;
    CraftMenuBuild b = BuildCraftMenu(1);
    EXPECT_TRUE(b.rebuilt);
    EXPECT_EQ(b.items, (std::vector<std::string>{"F16", "AIM9", "C172", "MK82"}));
    EXPECT_EQ(G.craft_type_index, 0);

    for (int mode : {0, 2, 4, 5}) {
        G.mode = mode;
        G.craft_type_index = -7;
        b = BuildCraftMenu(1);
        EXPECT_EQ(b.items, (std::vector<std::string>{"F16", "C172"})) << mode;
        EXPECT_EQ(G.craft_type_index, 2) << mode;  // the second aircraft's table index
    }
}

TEST_F(CraftMenuFixture, RebuildOnlyWhenForcedOrDirty)
{
    G.mode = 2;
    EXPECT_FALSE(BuildCraftMenu(0).rebuilt);
    G.craft_menu_dirty = 1;
    EXPECT_TRUE(BuildCraftMenu(0).rebuilt);
    EXPECT_EQ(G.craft_menu_dirty, 0);
}

TEST_F(CraftMenuFixture, ObserverListsStationsAlignedAndFixesUnknownTypes)
{
    G.mode = 1;
    EXPECT_EQ(BuildCraftMenu(1).items, (std::vector<std::string>{kNoStationsItem}));

    craft a{}, b{}, local{};
    local.td.status = 0x1 | 0x10;  // this station's own craft: not listed
    G.craft_list = Station(a, "alpha", "AB", 2, Station(b, "ox", "X", 99, &local));
    local.next = nullptr;
    const CraftMenuBuild built = BuildCraftMenu(1);
    EXPECT_EQ(built.items, (std::vector<std::string>{"alpha [AB] C172", "ox    [X] F16 "}));
    EXPECT_EQ(b.craft_type, 0);
    b.craft_type = -3;  // a negative type is out of the table as well
    BuildCraftMenu(1);
    EXPECT_EQ(b.craft_type, 0);
}

// The observer list is walked only with the world lock; a tick holding it makes the build retry
// later, and the window thread does not wait.
TEST_F(CraftMenuFixture, ObserverBuildRetriesWhileTheTickHoldsTheLock)
{
    G.mode = 1;
    G.craft_menu_dirty = 1;
    std::atomic<bool> held{false}, release{false};
    std::thread tick([&] {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    const CraftMenuBuild b = BuildCraftMenu(0);
    release = true;
    tick.join();
    EXPECT_TRUE(b.retry);
    EXPECT_FALSE(b.rebuilt);
    EXPECT_EQ(G.craft_menu_dirty, 1);
    EXPECT_TRUE(BuildCraftMenu(0).rebuilt);
}

TEST_F(CraftMenuFixture, SelectCraftByMode)
{
    const struct { int mode; int position; int checked; int index; int sim; int observer; } cases[] = {
        {3, 2, 2, 2, 2, 0},     // modeling: the table position itself
        {3, 9, 9, 3, 3, 0},     // clamped to the last type
        {3, -4, -4, 0, 0, 0},   // and to the first
        {2, 1, 1, 2, 2, 0},     // second aircraft type is table index 2
        {2, 5, 1, 0, 0, 0},     // no such aircraft: item 1, type 0
        {2, -1, 1, 0, 0, 0},
        {1, 1, 1, 2, -9, 2},    // observer: observer fields only
        {5, 1, 1, 2, -9, 0},    // playback: the sim craft type stays
    };
    for (const auto& c : cases) {
        G.mode = c.mode;
        G.sim_craft_type = -9;
        G.observer_craft_type = 0;
        G.observer_index = 0;
        EXPECT_EQ(SelectCraftItem(c.position), c.checked) << c.mode << "/" << c.position;
        EXPECT_EQ(G.craft_type_index, c.index) << c.mode << "/" << c.position;
        EXPECT_EQ(G.sim_craft_type, c.sim) << c.mode << "/" << c.position;
        EXPECT_EQ(G.observer_craft_type, c.observer);
    }
}

TEST_F(CraftMenuFixture, EmptyCraftTableSelectsNothingOutside)
{
    G.craft_list_size = 0;
    G.mode = 3;
    SelectCraftItem(3);
    EXPECT_EQ(G.sim_craft_type, 0);
    G.craft_types = nullptr;
    G.craft_list_size = 4;
    G.mode = 2;
    EXPECT_TRUE(BuildCraftMenu(1).items.empty());
    EXPECT_EQ(SelectCraftItem(0), 1);
}

TEST_F(CraftMenuFixture, Airports)
{
    EXPECT_EQ(SelectAirportItem(0), -1);  // no airports: refused
    G.n_ports = 2;
    std::strcpy(G.ports[0].code, "KXYZ");
    std::strcpy(G.ports[0].description, "Home Field");
    std::strcpy(G.ports[1].code, "AB");
    std::strcpy(G.ports[1].description, "Strip");
    EXPECT_EQ(BuildAirportMenu(), (std::vector<std::string>{"KXYZ:Home Field", "AB:Strip"}));

    EXPECT_EQ(SelectAirportItem(0), 0);
    EXPECT_EQ(std::memcmp(G.home_port, "KXYZ", 4), 0);  // four characters, no terminator
    EXPECT_EQ(SelectAirportItem(1), 1);
    EXPECT_EQ(std::memcmp(G.home_port, "AB\0\0", 4), 0);
    EXPECT_EQ(G.port_index, 1);
    EXPECT_EQ(SelectAirportItem(7), 1);  // outside the table: clamped
    EXPECT_EQ(SelectAirportItem(-2), 0);
    EXPECT_EQ(G.selected_port, 0);

    G.n_ports = 55;  // more than the table holds
    EXPECT_EQ(BuildAirportMenu().size(), 40u);
}
