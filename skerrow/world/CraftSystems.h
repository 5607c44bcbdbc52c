#pragma once
// The systems of a craft record: its ten store stations (loaded from the craft type, selected,
// counted down by launches, refilled), the ground service that repairs and reloads a craft
// standing on a runway or taxiway, the release of components on request (canopy and pilot,
// fuselage sections that become craft of their own, gear damage), the landing gear with its
// four-step extension, the engine appearance by craft kind, and the gun rounds kept in G.
//
// Everything here walks or changes craft records: call it under WorldLock().
#include <cstdint>

#include "world/Craft.h"

// Gear components in system_bits: doors (out at steps 1-2) and legs (out at steps 3-4).
constexpr uint32_t kGearDoorBits = 0x1C000u;
constexpr uint32_t kGearLegBits = 0x3800u;
constexpr uint32_t kGearBits = kGearDoorBits | kGearLegBits;
// Components that may be released: the fuselage bit enables releases at all.
constexpr uint32_t kReleaseEnableBit = 0x400u;
// Store weights at or above this never count in a craft's weight.
constexpr float kUncountedStoreWeight = 100000.0f;
// Gun rounds: how long a round flies and its muzzle speed (3,520 ft/s in height units).
constexpr int32_t kRoundLifeMs = 6400;
constexpr double kRoundSpeed = 94741.5546875;

// The craft type at an index of the table, or null outside it.
craft_type_rec* zephro_craft_type(craft_type_rec** types, int index);

// Engine setting by craft kind, for any craft.
void zephro_thrust_init(craft* rec);
// The same for a local craft only.
void zephro_appearance(craft* rec);

// Stations loaded from the craft type: local craft get the type's counts (store stations stay
// empty in distributed simulation and observer mode); selection none; weight recomputed.
void zephro_stations_init(craft* rec, craft_type_rec** types, int32_t* mode);
// Selects the next station after the selected one that can launch (salvo >= 1, stores left);
// -1 when none is left.
void zephro_station_next(craft* rec);
// Clears a selection that is out of range or can no longer launch.
void zephro_station_check(craft* rec);
void zephro_station_clear(craft* rec);
// Bookkeeping after a launch of the own craft's selected station, then the next station.
void zephro_station_launched(craft* rec, craft_type_rec** types);
// The same for any other craft, keeping the selection.
void zephro_station_launched_from(craft* rec, craft_type_rec** types);
// Reloads one station that differs from the craft type (checked from both ends alternately).
void zephro_stations_refill(craft* rec, craft_type_rec** types);
// Repair or reload of a craft standing still on a runway or taxiway; now is G.sim_clock (ms).
void zephro_ground_service(craft* rec, craft_type_rec** types, int32_t now);

// Carries out the release requests of every local craft from list onwards.
void zephro_release_components(craft* list);

// Gear down with every gear part out (local craft).
void zephro_gear_init(craft* rec);
// Gear command up or down (local craft); putting it down clears the own craft's selection. The
// gear does not go up while its wheels carry weight (the log says so for the own craft), and a
// wreck's gear does not move.
void zephro_gear_toggle(craft* rec);
// One step of the gear towards its command (local craft): four steps from up to down.
void zephro_gear_step(craft* rec);

// Moves the flying gun rounds on the simulation clock; a round whose path passes through a local
// craft hits it.
void zephro_rounds_move();
// One burst of the gun: firing = 1 for the own craft (needs G.trigger and a gun station with
// rounds left), 0 for another craft that its station shows firing.
void zephro_gun_fire(craft* rec, int firing);

// The per-frame systems of one craft: its gear step and its gun (the own craft fires a burst per
// trigger pull; another station's craft shown firing leaves rounds here).
void zephro_craft_systems_record(craft* rec);
// The systems of one craft and then those of the whole world, once per frame.
void zephro_craft_systems_frame(craft* rec);
// The per-frame systems of the world: gun rounds, store flight, component releases.
void zephro_craft_systems_world();
