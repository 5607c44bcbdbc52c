/*
 * Owns the shared record behind G, gives it its start-up values in two stages and supplies the
 * world lock. zephro_global_clear has to run before zephro_init_defaults, since it wipes every
 * field; the second stage sets only the fields it names and leaves the rest as they are. Neither
 * stage takes the lock.
 */
#include "world/GlobalState.h"

#include "world/EntityDatabase.h"
#include <pthread.h>

#include <cmath>
#include <cstring>

namespace {
// Static storage: the record lives for the whole program and is never freed.
global_state g_record;
}  // namespace

// Binding to a static object needs no run-time code, so G is usable even from other files' static
// initialisers.
global_state& G = g_record;

void zephro_global_clear()
{
    // Zeroing by bytes works only while the record stays plain data; a member with a constructor
    // or virtual functions would be broken by it.
    std::memset(static_cast<void*>(&G), 0, sizeof(G));
    zephro_dbm_forget_records();
    G.expiration_time = 1500;
    G.remote_craft_limit = kMaxRemoteCraft;
    G.error_bits = 0;
    // Zero is none of the run states, so stopped has to be set explicitly.
    G.run_state = 4;
}

void zephro_init_defaults()
{
    // Station identity: three letters and a zero byte.
    std::memset(G.home_port, 0, sizeof(G.home_port));
    std::memcpy(G.home_port, "SFO", 3);
    // The direction is kept as a cosine and sine pair: 142.5 degrees gives about -0.793 and 0.609.
    const double aim = 142.5 * 3.14159265358979323846 / 180.0;
    G.fixed_aim_cos = static_cast<float>(std::cos(aim));
    G.fixed_aim_sin = static_cast<float>(std::sin(aim));

    // Up speeds are negative when sinking, so the gear bears 15 ft/s and other parts 5.
    G.touchdown_limit = -5.0f;
    G.crash_sink_limit = -15.0f;

    G.start_height = 5000;
    G.height_exaggeration = 2;
    G.start_longitude = -122.125f;
    G.start_latitude = 37.75f;
    G.feet_to_longitude = 1;
    G.save_settings_on_exit = 1;
    G.load_playback_at_startup = 0;

    G.play_time = 0.0;
    G.play_time_max = 0.0;
    G.playback_speed = 0.0f;
    G.playback_step = 1.0f;
    G.playback_loop = 0;
    G.object_scale = 1.0;
    G.restart_trails = 1;

    G.terrain_lod = 0;
    G.terrain_lod_extra = 0;
    G.visibility = 10;
    // Computed once from the visibility above: 10 gives about 44410 scene units. A later change of
    // visibility does not move it by itself.
    G.far_plane = G.visibility * 4441.01049;
    G.near_plane = 0.8;
    G.near_plane_auto = 1;
    G.field_of_view = 35.0;
    G.craft_menu_dirty = 0;

    G.head_elevation = 0;
    G.head_azimuth = 0;
    G.head_roll = 0;
    // World units at 26.91521512 per foot, the same scale as chase_distance below.
    G.orbit_distance = 1345.760756;  // 50 feet
    G.orbit_azimuth = 0.785;
    G.chase_distance = 4037;         // about 150 feet
    G.chase_gain = 3;

    G.rudder_mouse = 1;
    G.throttle_mouse = 1;
    G.sim_input_accelerations = 1;

    G.p_key_flag = 1;
    G.sim_craft_type = 0;
    G.observer_craft_type = 0;
    G.selected_port = 0;
    G.blending = 5;
    G.tile_cols = 4;
    G.tile_rows = 4;
    // Each size is four times the one before it.
    static const int32_t tile_bytes[6] = {4096, 16384, 65536, 262144, 1048576, 4194304};
    std::memcpy(G.tile_bytes, tile_bytes, sizeof(tile_bytes));

    G.eye.external = 0;
    G.mode = 2;

    G.terrain_hidden = 0;
    G.smooth_shading = 1;
    G.solid_terrain = 1;
    static const float light_position[4] = {0.5f, 0.6f, 0.6f, 1.0f};
    static const float ambient_light[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    // Lower and upper limits in pairs for X, Y, Z and R; the Z pair has no width.
    static const float dead_zone[8] = {-0.05f, 0.05f, -0.05f, 0.05f, 0.0f, 0.0f, -0.05f, 0.05f};
    static const float axis_scale[4] = {2.0f, 2.0f, 1.0f, 2.0f};
    static const float axis_bias[4] = {-0.5f, -0.5f, 0.0f, -0.5f};
    // These copies take their length from the local arrays, so each must match its field's size.
    std::memcpy(G.light_position, light_position, sizeof(light_position));
    std::memcpy(G.ambient_light, ambient_light, sizeof(ambient_light));
    G.ambient_scale = 0;
    std::memcpy(G.dead_zone, dead_zone, sizeof(dead_zone));
    std::memcpy(G.axis_scale, axis_scale, sizeof(axis_scale));
    std::memcpy(G.axis_bias, axis_bias, sizeof(axis_bias));
    G.trim_step[0] = 0.005f;
    G.trim_step[1] = 0.005f;
    G.flight_path_width = 1.0f;
    G.ribbons_width = 1.0f;
    G.hud_line_width = 1.0f;
    G.magnetic_correction = 11.0f;
    G.hud_size = 0.0002f;
    G.hud_x = 70;
    G.hud_y = -23;
    for (float& c : G.hud_color) c = 0.0f;
    G.hud_size_pilot = 0.0002f;
    G.hud_x_pilot = 0;
    G.hud_y_pilot = 0;
    G.show_waterline = 1;
    G.n_user_data = 20;
    G.hud_mode = 2;

    G.networking = 0;
    // Resets the whole group first, so fields not set below are zero; use_latlon therefore stays 0
    // although a longitude and latitude are filled in.
    G.init_state = init_state_rec{};
    G.init_state.altitude = 5000.0f;
    G.init_state.engine = 0.45f;
    G.init_state.u = 500.0f;
    G.init_state.use = 1;
    G.init_state.longitude = -122.38958;
    G.init_state.latitude = 37.6231;

    G.zoom_steps = 0;
}

std::recursive_mutex& WorldLock()
{
    static std::recursive_mutex lock;
    // Priority inheritance: the dynamics worker may run at real-time priority and wait for the
    // window thread's scene pass; while it waits, the window thread runs at its priority, so an
    // ordinary busy thread cannot hold the tick up through it. Set before the lock's first use.
    static const bool inheriting = [] {
        // The language runs this initialiser once and makes other threads wait for it, so no
        // caller receives the lock while it is being replaced.
        pthread_mutexattr_t attributes;
        if (pthread_mutexattr_init(&attributes) != 0) return false;
        // New attributes do not inherit the recursive type; without it, a thread locking twice
        // could block itself.
        bool ok = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                  pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0;
        if (ok) {
            // POSIX leaves initialising a live mutex undefined, so the library's own is destroyed
            // first, and only once the attributes were accepted.
            pthread_mutex_destroy(lock.native_handle());
            ok = pthread_mutex_init(lock.native_handle(), &attributes) == 0;
            if (!ok) {
                // Without inheritance the lock stays an ordinary recursive one.
                pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
                pthread_mutex_init(lock.native_handle(), &attributes);
            }
        }
        // The mutex keeps its settings after the attributes are destroyed.
        pthread_mutexattr_destroy(&attributes);
        return ok;
    }();
    (void)inheriting;
    return lock;
}
