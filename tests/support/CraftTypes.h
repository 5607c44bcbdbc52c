#pragma once
// A small table of craft types for the craft-systems tests: an aircraft with a gun, missile, bomb
// and unselectable stations, and the stores it carries. Published in G while the object lives.
#include <array>

#include "world/CraftType.h"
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
