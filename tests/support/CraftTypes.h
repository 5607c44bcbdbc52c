#pragma once
// A small table of craft types for the craft-systems tests: an aircraft with a gun, missile, bomb
// and unselectable stations, and the stores it carries. Published in G while the object lives.
// With it, a test fixture of a fresh world that adds craft of these types.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <mutex>

#include "support/FreshWorld.h"
#include "world/CraftSystems.h"
#include "world/CraftType.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

struct CraftTypeTable {
    enum { kJet = 0, kMissile = 1, kBomb = 2, kChaff = 3, kHeavy = 4 };

    CraftTypeTable()
    {
        for (craft_type_rec& t : types) craft_type_defaults(t);
        craft_type_rec& jet = types[kJet];
        jet.kind = 0;
        jet.weight = 20000.0f;
        jet.wh = 0.0f;
        Station(jet, 0, -1, 500, 1);       // gun, muzzle 10 ft ahead
        jet.stations[0].offset_y[0] = 10.0f;
        Station(jet, 1, kMissile, 2, 1);   // two missiles, one a launch, under the port wing
        jet.stations[1].offset_x[0] = -12.0f;
        Station(jet, 2, kBomb, 2, 3);      // two salvos of three bombs across the belly
        for (int i = 0; i < 3; ++i) {
            jet.stations[2].offset_x[i] = -2.0f + 2.0f * i;
            jet.stations[2].offset_z[i] = -3.0f;
        }
        Station(jet, 3, kChaff, 5, 0);     // salvo 0: never selectable
        Station(jet, 4, kHeavy, 1, 1);     // a store too heavy to count in the weight
        Station(jet, 9, kChaff, 4, 2);
        types[kMissile].kind = 2;
        types[kMissile].weight = 300.0f;
        types[kMissile].wh = 300.0f;
        types[kBomb].kind = 3;
        types[kBomb].weight = 500.0f;
        types[kBomb].wh = 500.0f;
        types[kChaff].kind = 4;
        types[kChaff].weight = 0.5f;
        types[kChaff].wh = 2.0f;
        types[kHeavy].kind = 3;
        types[kHeavy].wh = 150000.0f;
        for (size_t i = 0; i < types.size(); ++i) pointers[i] = &types[i];
        Publish();
    }
    // Makes the table G's craft types (again, after G was cleared).
    void Publish()
    {
        G.craft_types = pointers.data();
        G.n_craft_types = static_cast<int32_t>(types.size());
    }
    ~CraftTypeTable()
    {
        G.craft_types = nullptr;
        G.n_craft_types = 0;
    }
    CraftTypeTable(const CraftTypeTable&) = delete;
    CraftTypeTable& operator=(const CraftTypeTable&) = delete;

    static void Station(craft_type_rec& type, int s, int store, int count, int salvo)
    {
        type.stations[s].store_type = store;
        type.stations[s].count = count;
        type.stations[s].salvo = salvo;
    }

    craft_type_rec& Jet() { return types[kJet]; }

    std::array<craft_type_rec, 5> types{};
    std::array<craft_type_rec*, 5> pointers{};
};

// A fresh world in simulation mode at 60 s of the clock, under the world lock, with the table as
// its craft types.
class CraftWorldTest : public ::testing::Test {
protected:
    static constexpr double kUnitsPerFoot = 26.91521512;
    static constexpr int32_t kX = 100 * 9830400, kY = 120 * 9830400;

    void SetUp() override
    {
        testsupport::FreshWorld();
        table.Publish();
        G.mode = 2;
        G.sim_clock = 60000;
    }

    // A local craft of a type flying north, level, at speedFt (ft/s), created 10 s ago, its
    // stations loaded.
    craft* AddCraft(int type, double eastFt, double northFt, double heightFt, double speedFt = 0.0)
    {
        craft* c = zephro_dbm_add(1);
        c->created_at = G.sim_clock - 10000;
        c->craft_type = type;
        c->geom = G.craft_types[type];
        c->Ipos_X = kX + static_cast<int32_t>(eastFt * kUnitsPerFoot);
        c->Ipos_Y = kY + static_cast<int32_t>(northFt * kUnitsPerFoot);
        c->Ipos_Z = static_cast<int32_t>(heightFt * kUnitsPerFoot);
        c->coslat = c->coslat_inv = 1.0f;
        c->radius = 20.0f;
        c->weight = 20000.0f;
        c->fuel_weight = 5000.0f;
        c->system_bits = 0x7fffffffu;
        c->thrust = 127;
        c->vel[1] = static_cast<float>(speedFt * kUnitsPerFoot);
        c->dynamics.env.state_pub[1] = static_cast<float>(speedFt);
        for (int i = 0; i < 3; ++i) c->axes[i][i] = 1.0f;
        zephro_stations_init(c, G.craft_types, &G.mode);
        return c;
    }

    std::lock_guard<std::recursive_mutex> lock{WorldLock()};
    CraftTypeTable table;
};
