#pragma once
// Launch models and store flight. A launch turns a fresh local record into a store of the
// launching craft's selected station (a missile, chaff or a bomb) or into a fuselage section that
// a craft released: a copy of the launcher with the store's craft type, kind, stations, gear,
// position at the station's offset, velocity scatter and trails. Once launched, a store flies on
// its own: each frame its force model gives body accelerations, which are integrated into its
// motion until it hits something.
//
// Everything here changes craft records: call it under WorldLock().
#include <cstdint>

#include "world/Craft.h"

// Store kinds (top nibble of the status word).
constexpr int kKindMissileHeat = 0x2000;    // launched by a craft type of category 1
constexpr int kKindMissile = 0x4000;
constexpr int kKindChaff = 0x3000;
constexpr int kKindBomb = 0x6000;
constexpr int kKindSection = 0x8000;

// The launch models: rec is the new record, store the index of the store in its salvo (its
// offset). The plain forms launch from the own craft, the "_from" forms from a given craft.
void zephro_launch_missile(craft* rec, const craft_station_rec* station, int store);
void zephro_launch_missile_from(craft* rec, craft* launcher, const craft_station_rec* station, int store);
void zephro_launch_chaff(craft* rec, const craft_station_rec* station, int store);
void zephro_launch_chaff_from(craft* rec, craft* launcher, const craft_station_rec* station, int store);
void zephro_launch_bomb(craft* rec, const craft_station_rec* station, int store);
void zephro_launch_bomb_from(craft* rec, craft* launcher, const craft_station_rec* station, int store);
// The launch model of a store category (3 bomb, 4 chaff, any other a missile) for one store of
// the launcher's selected station.
void zephro_launch_store(craft* launcher, craft* rec, int category, int store);

// A released fuselage section (component bit 0x800, 0x1000 or 0x2000) of parent as record s.
void zephro_spawn_section(craft* s, craft* parent, uint32_t bit);

// Force models: body accelerations (ft/s2) and angular accelerations (rad/s2) of a store into its
// published state, from its body velocity, rates, attitude and ground contact.
void zephro_store_missile_model(craft* rec);
void zephro_store_fall_model(craft* rec);
void zephro_store_drop_model(craft* rec);
void zephro_section_model(craft* rec);

// Where a missile's seeker looks: fills G's targeting solution for the searching craft (the
// head-up display's targeting, which the scene provides); false when there is none.
struct StoreFlightHooks {
    int (*seeker)(craft* rec, int type);
};
StoreFlightHooks& StoreFlightHooksTable();
void zephro_store_flight_reset_hooks();

// One flight step of every local store, over the simulation time since its last step.
void zephro_stores_fly();
