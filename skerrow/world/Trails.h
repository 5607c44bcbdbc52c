#pragma once
// Flight paths and wing-tip ribbons: two rings of points in world units behind every craft,
// started when a craft is created, launched or switched on, and sampled once per rendered frame.
// The rings live outside the craft record (they are large: 360 KB a craft). A craft takes them
// only while its trails are generated: a trail started while sampling is held is only marked
// started, and its rings are taken (filled at the craft's point of that moment) at the first
// sample that writes it. The entity database gives them back when the record is released.
//
// Everything here runs under WorldLock().
#include <cstdint>

#include "world/Craft.h"

constexpr int kTrailPoints = 10000;

// craft::trails_pending bits.
constexpr int32_t kTrailsPendingPath = 0x1;
constexpr int32_t kTrailsPendingRibbons = 0x2;

struct craft_trails {
    int32_t path_on;                  // 1 after the path was started
    int32_t path_index;               // ring position of the newest point
    int32_t path_count;               // points written, at most kTrailPoints - 1
    int32_t path[3][kTrailPoints];    // X, Y, Z
    int32_t ribbons_on;
    int32_t ribbons_index;
    int32_t ribbons_count;
    int32_t ribbons[6][kTrailPoints]; // tip 1 (starboard) X, Y, Z, then tip 2 (port) X, Y, Z
    float port_color[4];              // tip 2's ribbon
    float starboard_color[4];         // tip 1's ribbon
    float widths[2];                  // port, starboard line widths
};

// Module switches. The shown flags mirror the shell's show commands; while a hold flag is set
// its sampler takes no new points; a rearm flag makes the next show command restart all trails
// of its kind and release the hold.
extern int32_t path_shown, path_hold, path_rearm;
extern int32_t ribbons_shown, ribbons_hold, ribbons_rearm;

// Starts one craft's flight path: every point of the ring at the current marker point.
void zephro_path_start(craft* rec);
// Starts the flight path of every craft of the active list.
void zephro_path_reset_all();
// Per-frame sampling of every craft's flight path; sets *active to whether any path is on.
void zephro_path_sample(int32_t* active);

void zephro_ribbons_start(craft* rec);
void zephro_ribbons_reset_all();
// Per-frame ribbon sampling of the craft from first onwards.
void zephro_ribbons_sample(craft* first, int32_t* active);

// Hands the trail operations to the entity database (assembly).
void zephro_trails_install();

// The rings of a craft, null while it has none (not started, or started while held and not
// sampled since, or memory ran out).
craft_trails* zephro_trails_of(const craft* rec);
