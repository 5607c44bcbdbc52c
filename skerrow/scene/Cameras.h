#pragma once
// The external cameras: Trailview follows behind the viewed craft along its velocity, Orbitview
// circles it at a set distance, elevation and azimuth (fixed to the ground, or turning with the
// craft), and Pylonview stands on a movable ground tower and tracks the craft with a zoom along
// the tower-craft line. Each writes the camera record G.eye; the view set-up turns it into the
// view matrix. Helmview (from the cockpit) needs nothing here.
//
// Select and step operations run on the window thread; the per-step updates run on the thread of
// the block that moves the viewed craft. Both are kept apart by the world lock.
#include <cstdint>

#include "world/GlobalState.h"

struct craft;

// Height units per foot.
constexpr double kUnitsPerFoot = 26.91521512;

void zephro_chase_select();
void zephro_orbit_select();
void zephro_tower_select();

void zephro_chase_place(craft* rec, camera_rec* camera);
void zephro_orbit_place(craft* rec, camera_rec* camera);
void zephro_tower_place(craft* rec, camera_rec* camera);

void zephro_chase_update(craft* rec, camera_rec* camera, hud_data_rec* hud);
void zephro_orbit_update(craft* rec, camera_rec* camera, hud_data_rec* hud);
void zephro_tower_update(craft* rec, camera_rec* camera, hud_data_rec* hud);
// The per-step update of the external camera G.camera_type names (orbit for 2 and 3, tower for 4,
// chase otherwise).
void zephro_camera_update(craft* rec, camera_rec* camera, hud_data_rec* hud);

void zephro_chase_nearer();
void zephro_chase_farther();
void zephro_orbit_left();
void zephro_orbit_right();
void zephro_orbit_up();
void zephro_orbit_down();
void zephro_orbit_nearer();
void zephro_orbit_farther();
void zephro_orbit_get();
void zephro_tower_left();
void zephro_tower_right();
void zephro_tower_up();
void zephro_tower_down();
void zephro_tower_nearer();
void zephro_tower_farther();
void zephro_tower_zoom_in();
void zephro_tower_zoom_out();
void zephro_tower_reset();
void zephro_tower_to_craft();
void zephro_tower_set_start(int32_t x, int32_t y, int32_t z);
void zephro_view_drag(int dx, int dy);

// Hands the entity database the camera placement and selection, and the Environment block and the
// network's remote craft the per-step camera updates (assembly).
void zephro_camera_install_hooks();

// What the cameras keep between calls, outside G; exposed for the camera dialog and for tests.
struct camera_state {
    // Pylonview
    int tower_first;             // the default tower start is still to be taken
    double tower_distance;       // tower to craft at the last step, height units (at least 1 ft)
    // Bearing and elevation are kept in single precision: a bearing of pi/2 (due east) then
    // makes a heading of exactly -16384.
    float tower_bearing;         // radians clockwise from north
    float tower_elevation;       // radians
    double tower_scale;          // east-west scale of the tower's latitude
    // Orbitview
    int orbit_first;             // the saved orbit settings are still to be applied
    double saved_distance;       // feet
    double saved_elevation;      // degrees
    double saved_azimuth;        // degrees
    int varying;                 // varying azimuth: 0 off, 1 to be armed, 2 armed
    double offset[3];            // east, north, up from the craft, height units
    int32_t orbit_pitch, orbit_heading;
    int32_t smoothed[3];         // world units
    int restart;
    double factor_h, factor_v;
};
camera_state& zephro_camera_state();
// Back to the state at program start (first placements pending, saved orbit 150 ft, 0, 180).
void zephro_camera_state_reset();
