#pragma once
// The one record of shared state of the main program: mode and run state, camera state, the
// settings groups, pilot controls, clocks, directories, the airport and craft-type tables and the
// heads of the craft lists. Everything is reached through G; nobody keeps a copy of a field.
//
// The record is plain data: it is zero-filled at start-up (zephro_global_clear) and then given its
// defaults (zephro_init_defaults). Fields that belong to one module only are grouped with a
// comment naming that module, so each module adds its own words in its own place.
//
// Threads: the window thread and the dynamics worker both use G. The entity lists and the craft
// records they reach are only touched under the world lock (WorldLock); single scalar fields are
// read and written whole.
#include <cstdint>
#include <mutex>

#include "world/CraftType.h"

struct craft;             // entity database record (world/EntityDatabase.h)
struct port_record;       // compiled airport record (airports)
struct port_polygon;      // compiled airport polygon (airports)
struct port_edge_set;     // compiled airport edge set (airports)

// The near plane at start-up, and in the pilot's view while it is automatic: scene units
// (0.841100472 per foot).
constexpr double kDefaultNearPlane = 0.8;

// Camera state handed to the camera routines and to the view set-up.
struct camera_rec {
    int32_t external;        // 1 while an external camera is active; 0 pilot's view
    int32_t x, y, z;         // camera position, world units (east, north, height)
    int32_t rot_x;           // pitch, 16-bit angle
    int32_t rot_y;           // roll
    int32_t rot_z;           // heading (0 north, growing toward the west)
    float attitude[3][4];    // attitude matrix of (pitch, roll, heading); fourth column unused
    int32_t camera_type;     // the camera type it was placed for
    int32_t smooth_n;        // orbit smoothing of the horizontal motion (0 none)
    int32_t smooth_m;        // orbit smoothing of the vertical motion
};

// Flight values of the viewed craft as the head-up display shows them. Craft records keep one in
// the same layout; playback copies it whole.
struct hud_data_rec {
    int32_t lead;            // leading word, read by the gun rounds
    float speed;             // feet per second
    float mach;
    float alpha;             // angle of attack, radians
    float alpha_deg;
    float beta;              // sideslip, radians
    float beta_deg;
    int32_t altitude;        // feet
    int32_t vertical_speed;  // feet per minute
    float load_factor;       // g
    int32_t pitch, roll, heading;  // 16-bit angles
    int32_t frame_msec;      // camera / frame step, milliseconds
};

// Initial aircraft state (settings and the simulation configuration dialog).
struct init_state_rec {
    float altitude;          // feet
    float engine;            // throttle 0..1
    float u, v, w;
    float psi, theta, phi;   // degrees
    int32_t use;             // apply flag
    int32_t x_offset, y_offset;  // feet
    int32_t use_latlon;
    double longitude;
    double latitude;
};

// One airport of the airport menu.
struct ports_menu_entry {
    char code[256];          // airport code
    char description[256];
    float latitude;
    float longitude;
    float elevation;         // feet
};

// Compiled airport data of one terrain tile slot.
struct ports_tile {
    uint8_t* image;              // the whole tile file as read
    port_record* records;        // pointers into the image
    port_polygon* polygons;
    port_edge_set* edges;
    int32_t* palette_index;      // one per polygon, filled by the terrain palette set-up
};

// State of the airports source compiler. The message printer reads the include depth and the
// line number at each depth; the compiler keeps its working state after those.
struct ports_parse_rec {
    int32_t depth;               // 0 the airport list, 1 an included file
    int32_t line[2];             // line number per depth
    char file[2][1024];          // file name per depth
    // -- compiler working state (airports) --
    int32_t in_record;           // inside a record (its first line read, its end not yet)
    int32_t record_polygons;     // polygons and edge sets of the current record
    int32_t record_edges;
    port_record* records;        // growing arrays of the file being compiled (malloc'd)
    int32_t n_records, records_capacity;
    port_polygon* polygons;
    int32_t n_polygons, polygons_capacity;
    port_edge_set* edges;
    int32_t n_edges, edges_capacity;
    int32_t* polygon_lines;      // source line of each polygon, freed after the compile
    int32_t category;            // 0 runway, 1 taxiway, 2 marking
    uint32_t color_word;         // packed red, green, blue
    float color[3];
    uint32_t translucency_word;  // truncate(32 t) << 24
    float translucency;
    int32_t n_corners;
    float corner_x[4], corner_y[4], corner_z[4];
};

// One gun round.
struct gun_round_rec {
    int16_t state;               // 0 free, 1 flying, 2 spent
    int16_t pad;
    int32_t fired_at;            // G.sim_clock when fired, ms
    int32_t x, y, z;             // world units
    float vx, vy, vz;            // world units per second
};
static_assert(sizeof(gun_round_rec) == 32, "a round is 32 bytes");

struct global_state {
    // 1. Station identity, vehicle types, randomness
    char home_port[5];           // four characters at most, zero-padded, then a terminator
    // -- scene-private text (head-up display) --
    int32_t craftcap_checksum;
    craft_type_rec** craft_types;
    int32_t n_craft_types;
    int32_t craft_list_size;
    int32_t next_entity_number;
    int32_t frame_random[4];
    float fixed_aim_cos, fixed_aim_sin;

    // 2. Colour tables of the scene -- terrain --
    uint8_t color_bytes[256][3];
    int32_t terrain_palette_base;    // colour-table index of tile colour 0

    // 3. Ground contact and run state
    // Up speeds (feet per second) beyond which meeting the ground crashes a craft: on any part but
    // the gear (touchdown_limit), on the gear alone (crash_sink_limit).
    float touchdown_limit, crash_sink_limit;
    int32_t run_state;           // 4 stopped, 6 ready, 7 running
    int32_t scene_run_state;     // run state the last scene pass saw
    int32_t view_width, view_height;
    int32_t view_center_x, view_center_y;
    int32_t mouse_x, mouse_y;
    int32_t mouse_unmoved;       // from START until the pointer first moves: the stick rests at its centre
    int32_t terrain_color_set;

    // 4. Start point
    int32_t start_height;        // feet
    float start_altitude;
    int32_t height_exaggeration;
    float start_longitude, start_latitude;
    uint8_t feet_to_longitude;
    uint8_t save_settings_on_exit;
    uint8_t load_playback_at_startup;

    // 5. Playback and trails
    double play_time;
    double play_time_max;
    float playback_speed;
    float playback_step;
    uint8_t playback_loop;
    uint8_t playback_paused;
    uint8_t scripted_camera;
    int32_t scripted_tower[3];
    double object_scale;
    int32_t restart_trails;
    double flight_path_time, ribbons_time;

    // 6. Clocks and events
    int32_t expiration_time;     // ms
    int32_t remote_craft_limit;  // most craft received from other stations at once
    int32_t sim_clock;           // ms
    int32_t frame_msec;
    int32_t blink_slow, blink_fast;
    int32_t own_craft_done;
    int32_t crash_event;
    int32_t tile_page_pending[4];
    int32_t network_sims;
    int32_t altitude_event;

    // 7. View volume
    int32_t terrain_lod;
    int32_t terrain_lod_extra;
    int32_t visibility;
    double far_plane;
    double near_plane;
    int32_t near_plane_auto;
    double field_of_view;
    int32_t craft_menu_dirty;

    // 8. Pilot head and cameras
    int32_t head_elevation;
    int32_t head_azimuth;
    int32_t head_roll;
    double orbit_distance;
    double orbit_azimuth;
    double orbit_azimuth_set;
    double orbit_elevation;
    int32_t chase_distance;
    int32_t chase_gain;
    int32_t tower_x, tower_y, tower_z;
    double tower_zoom;
    int32_t tower_init[3];
    int32_t frame_count;

    // 9. Input options and errors
    int32_t rudder_mouse;
    int32_t throttle_mouse;
    int32_t record_save_flag;
    int32_t sim_input_accelerations;
    int32_t error_bits;
    char network_handle[32];

    // 10. Directories
    char global_file[1024];
    char default_dir[1024];
    // -- two path slots of the per-mode configuration files --
    char craft_dir[1024];
    char ports_dir[1024];
    char terrain_dir[1024];
    char model_dir[1024];
    char texture_dir[1024];

    // 11. Airports, terrain and input
    ports_tile port_tiles[4][4];
    ports_parse_rec ports_parse;
    // -- terrain-private words --
    uint8_t* terrain_heights;        // the one terrain allocation: height slots first,
    uint8_t* terrain_summaries;      // then the block-summary slots,
    uint8_t* terrain_headers;        // then the header slots
    int32_t terrain_level;           // level the terrain memory is sized for
    int32_t lod_table_pending;
    int32_t palette_pending;
    int32_t p_key_flag;
    int32_t sim_craft_type;
    int32_t observer_craft_type;
    int32_t selected_port;
    int32_t terrain_fd_zero;
    int32_t blending;
    int32_t tile_cols, tile_rows;
    int32_t tile_bytes[6];
    int32_t input_device;        // 2 joystick, 0 keyboard and mouse
    // input block (pilot controls), in order after input_device
    int32_t stick_source;        // 2 joystick, 0 mouse
    int32_t stick_x_input;
    float stick_roll;
    int32_t stick_x_min, stick_x_center, stick_x_max;
    int32_t stick_y_input;
    float stick_pitch;
    int32_t stick_y_min, stick_y_center, stick_y_max;
    int32_t rudder_source;       // 1 joystick, 0 keyboard and mouse
    int32_t rudder_input;
    float stick_yaw;
    int32_t rudder_max, rudder_center, rudder_min;
    int32_t throttle_source;     // 0 none, 1 keyboard and mouse, 2 joystick
    int32_t throttle_input;
    float throttle;
    int32_t throttle_max_seen, throttle_min_seen;
    int32_t trigger;
    int32_t fire_count;
    int32_t select_count;
    float flap;
    float brake;
    int32_t triangle_count;
    hud_data_rec hud_data;
    float target_el, target_az;
    craft* target_craft;
    float target_closure;
    int32_t target_lock;         // 0 none, 1 craft, 2 fixed direction
    int32_t target_range;        // world units
    float aim_ratio_x, aim_ratio_y;

    // 12. Entity lists and camera
    int32_t craft_allocated;
    int32_t dbm_trace;
    craft* own_craft;
    craft* view_craft;
    craft* craft_list;
    craft* free_list;
    int32_t craft_type_index;
    camera_rec eye;
    int32_t camera_type;         // 0 Helmview, 1 Trailview, 2/3 Orbitview, 4 Pylonview
    int32_t mode;                // 0 distributed sim, 1 observer, 2 sim, 3 modeling, 4 sim+playback, 5 playback
    int32_t sortie_count[3];     // per-mode counters (modes 0, 2 and 6) of the craft systems

    // 13. Display settings
    int32_t terrain_hidden;
    int32_t smooth_shading;
    int32_t solid_terrain;
    float light_position[4];
    float ambient_light[4];
    int32_t ambient_scale;
    float dead_zone[8];          // X-, X+, Y-, Y+, Z-, Z+, R-, R+
    float axis_scale[4];         // X, Y, Z, R
    float axis_bias[4];
    float trim_step[2];
    float flight_path_width;
    float ribbons_width;
    float hud_line_width;
    float magnetic_correction;
    float hud_size;
    int32_t hud_x, hud_y;
    float hud_color[4];
    float hud_size_pilot;
    int32_t hud_x_pilot, hud_y_pilot;
    int32_t show_waterline;
    int32_t waterline_offset, piper_offset, ladder_offset;
    int32_t n_user_data;
    int32_t weapon_mode;
    int32_t hud_mode;            // 2 shown, 0 hidden
    // -- head-up display work area (written by the HUD update, read by the HUD drawing) --
    int32_t hud_parts;           // 0x1 main symbology, 0x2 and 0x4 further allowances
    char hud_station_text[8];
    char hud_alt_text[7];
    char hud_g_text[8];
    char hud_speed_text[8];
    char hud_vs_text[7];
    char hud_mach_text[8];
    char hud_closure_text[8];
    char hud_clock_text[8];
    char hud_alpha_text[8], hud_beta_text[8];
    char hud_range_text[8];
    int32_t hud_agl;             // height shown, feet
    int32_t hud_alpha_shown, hud_beta_shown;
    int32_t hud_fpm_visible, hud_fpm_x, hud_fpm_y;
    int32_t hud_target_visible, hud_target_x, hud_target_y;
    float hud_target_screen[2];
    int32_t hud_pipper_x, hud_pipper_y;
    float hud_pipper_screen[2];
    int32_t hud_shoot;
    int32_t hud_range_tick[4];
    int32_t hud_bank_visible, hud_bank_pointer[6];
    int32_t hud_ladder_pitch;    // 16-bit angle units
    int32_t hud_heading_offset;  // 16-bit angle units
    int32_t hud_release_cue_y;
    int32_t hud_span[2];         // window x of the HUD points (-2000, 0) and (2000, 0)
    float hud_cue_time;
    int32_t hud_marker_x, hud_marker_y;
    gun_round_rec rounds[64];
    int32_t rounds_active;
    int32_t rounds_next;
    int32_t rounds_clock;        // G.sim_clock when the rounds last moved
    int32_t rounds_shooter[64];  // entity number of the craft that fired each round

    // 14. Switches, matrices and airports
    int32_t networking;
    int32_t explosion_effects;
    int32_t flight_path_active, ribbons_active;
    int32_t plugins_enabled;
    init_state_rec init_state;
    int32_t charts_flag, flight_path_flag, ribbons_flag;
    int32_t body_axes, stability_axes, earth_axes, velocity_vector;
    int32_t hud_flag;
    float terrain_matrix[16];    // column-major, as glLoadMatrixf takes them
    float view_matrix[16];
    float camera_matrix[16];
    float airport_matrix[16];
    float model_matrix[16];
    float shadow_matrix[16];
    float hud_viewport[16];      // x scale, x offset, y scale, y offset, 1, 0
    float hud_to_screen[16];
    float target_projection[16];
    float color_table[256][3];
    int32_t observer_index;
    int32_t n_ports;
    int32_t port_index;
    ports_menu_entry ports[40];
    int32_t zoom_steps;
    int32_t hud_cross_hairs;
    int32_t hud_cursor_x, hud_cursor_y;
    int32_t vehicle_smoothing;
};

// The record and the one way to reach it.
extern global_state& G;

// Fills the record with zero bytes, as the view constructor does before anything else.
void zephro_global_clear();

// The legacy defaults; called once after the program configuration file and before the global
// settings file, so every setting overrides its default.
void zephro_init_defaults();

// The world lock: held by the tick for its whole pass over the blocks and by the frame for its
// scene pass, so no list walk ever meets a half-linked craft record.
std::recursive_mutex& WorldLock();
