#pragma once
// The entity database: every craft record lives on one of two singly linked lists headed in G,
// the active list (newest first) and the free list. Records come in zero-filled blocks of 16 and
// are never freed, so a record's address stays valid for the whole program.
//
// Every operation here, and every walk of G.craft_list, runs under WorldLock().
#include <cstddef>
#include <cstdint>

#include "world/Craft.h"
#include "world/Trails.h"

// Calls into the modules that build on the database (craft systems, trails, collisions, cameras,
// terrain, vehicle geometry). Each starts as a harmless default; the program's assembly installs
// the real ones.
struct EntityHooks {
    // Vehicle geometry: the bounding radius of a craft type's geometry.
    float (*geometry_radius)(const craft_type_rec* type);
    // Craft systems.
    void (*thrust_init)(craft* rec);
    void (*stations_init)(craft* rec, craft_type_rec** types, int32_t* mode);
    void (*gear_init)(craft* rec);
    void (*station_launched)(craft* rec, craft_type_rec** types);
    void (*station_launched_from)(craft* rec, craft_type_rec** types);
    void (*launch_model)(craft* launcher, craft* store, int category, int index);
    // Collisions and explosions.
    void (*explosion_start)(craft* rec);
    // Trails.
    void (*path_start)(craft* rec);
    void (*ribbons_start)(craft* rec);
    void (*path_reset_all)();
    void (*ribbons_reset_all)();
    void (*path_sampling_on)();
    void (*ribbons_sampling_on)();
    // Axes overlays.
    void (*axes_overlays)(int body, int stability, int earth, int velocity);
    // Terrain paging around a position.
    void (*terrain_page_in)(int32_t east, int32_t north);
    // Cameras.
    void (*chase_place)(craft* rec);
    void (*chase_select)();
    void (*orbit_select)();
    void (*tower_select)();
    // A record left the active list: whoever holds it (the "Environment" block's own craft, a
    // target) must drop it, since the record will be handed out again.
    void (*record_released)(craft* rec);
    // Zero-filled allocation (calloc semantics; what it returns is given back with std::free).
    void* (*zero_alloc)(size_t count, size_t size);
};

EntityHooks& EntityDatabaseHooks();
// Puts every hook back to its default.
void zephro_dbm_reset_hooks();

// Records per allocation block, and the default of G.remote_craft_limit, the most craft received
// from other stations at once (room for 64 stations of 16 craft).
constexpr int kCraftBlock = 16;
constexpr int kMaxRemoteCraft = 1024;
// The largest limit the settings accept. A craft of another station costs at most its record and,
// while its trails are drawn or generated, their rings (about 355 KB together); at the largest
// limit they stay within 1 GiB.
constexpr size_t kRemoteCraftMemoryBudget = size_t(1) << 30;
constexpr int kLargestRemoteCraftLimit =
    static_cast<int>(kRemoteCraftMemoryBudget / (sizeof(craft) + sizeof(craft_trails)));

void zephro_dbm_init();
// Drops every record from the index when G's lists are cleared wholesale (zephro_global_clear).
void zephro_dbm_forget_records();
// Takes a record from the free list and puts it at the head of the active list; with local = 1
// it also fills the image header of a local craft. Returns the new record (also G.craft_list),
// or null when memory ran out (reported as fatal general message 30).
craft* zephro_dbm_add(int local);
void zephro_dbm_delete(craft* rec);
void zephro_dbm_delete_local();
// Merges one received image. Its record is found through an index by station and craft id
// (hostid, craftid), so the cost does not grow with the number of craft. A record's ids are set
// here and in zephro_dbm_add only.
// An image of one of this station's own craft (its own datagram looped back) is ignored before
// anything else. At G.remote_craft_limit craft of other stations, images of further craft are
// refused and counted (zephro_dbm_refused_remote_images).
void zephro_dbm_receive(const td_image* image, CEntityCaption* caption);
uint64_t zephro_dbm_refused_remote_images();
void zephro_dbm_pack(craft* rec);
void zephro_dbm_unpack(craft* rec);
void zephro_dbm_update();
void zephro_dbm_count_sims();
void zephro_dbm_launch();
void zephro_dbm_launch_from(craft* rec);
void zephro_dbm_dump();

void zephro_craft_setup(craft* rec);
void zephro_weight_update(craft* rec);
void zephro_view_select(int own, int choice);
void zephro_apply_display_options();
void zephro_set_camera(int camera_type);
// This station's identity: drawn once per program run from the system's random source.
int32_t zephro_random_hostid();
void* zephro_calloc(size_t size);
void* zephro_array_grow(void* old_array, size_t old_count, size_t added_count, size_t element_size);
void zephro_craft_hook(craft* rec);
void zephro_rounds_clear();
