#pragma once
// The craft record: one for every aircraft, store, weapon, debris part or effect in the world,
// local or received from another station. Its first 304 bytes are the network image td; the rest
// is working state in world units (positions 9,830,400 per degree, heights 26.91521512 per foot,
// angles 65,536 per turn). The record is plain data so the database can hand out zero-filled ones.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "world/CraftType.h"
#include "world/GlobalState.h"

class CEntityCaption;   // caption that draws a remote craft's name (network session)
struct craft_trails;    // flight-path and ribbon rings, kept outside the record (trails)

// The network image. Offsets are fixed: the network session reads and writes the datagram from
// them. Triples are stored in the reverse of the working order (see the field comments).
struct td_image {
    double step_time;            // 0: "Environment" step time of the own craft, s
    double hinge[8];             // 8: hinge angles 17..24 of a remote craft's drawing state
    double flight[4];            // 72: speed ft/s, load factor g, alpha, beta (radians)
    double blend[3];             // 104: remote smoothing factors X, Y, Z
    int16_t center_offset[3];    // 128: working center_offset third, second, first
    int16_t pad134;
    int32_t head_azimuth;        // 136
    int32_t head_elevation;      // 140
    float ang_rate[3];           // 144: working ang_rate third, second, first
    int32_t ang[3];              // 156: ang third, second, first
    float acc[3];                // 168: acc up, north, east
    float vel[3];                // 180: vel up, north, east
    int32_t pos[3];              // 192: Ipos_Z, Ipos_Y, Ipos_X
    float store_weight;          // 204
    float fuel_weight;           // 208
    uint32_t system_bits;        // 212
    int32_t ground_height;       // 216
    uint8_t state_byte2;         // 220: second byte of the state pair
    uint8_t state_byte1;         // 221: first byte of the state pair
    uint8_t surface;             // 222
    uint8_t thrust;              // 223
    int32_t craft_type;          // 224
    uint8_t unused228[12];       // 228
    int32_t target_hostid;       // 240
    int32_t checksum;            // 244: G.craftcap_checksum of the creating station
    int32_t craftid;             // 248: craft number within the creating station
    int32_t hostid;              // 252: identity of the creating station's session
    int16_t status;              // 256: working status without bit 0x1
    char site[4];                // 258: up to three characters and a zero byte
    char name[32];               // 262: station name, up to 31 characters and a zero byte
    uint8_t unused294[2];        // 294
    int32_t version;             // 296: 0x10000 = 1.0.0
    uint8_t unused300[4];        // 300
};
static_assert(sizeof(td_image) == 304, "the network image is 304 bytes");
static_assert(offsetof(td_image, center_offset) == 128);
static_assert(offsetof(td_image, head_azimuth) == 136);
static_assert(offsetof(td_image, ang_rate) == 144);
static_assert(offsetof(td_image, ang) == 156);
static_assert(offsetof(td_image, acc) == 168);
static_assert(offsetof(td_image, vel) == 180);
static_assert(offsetof(td_image, pos) == 192);
static_assert(offsetof(td_image, store_weight) == 204);
static_assert(offsetof(td_image, state_byte2) == 220);
static_assert(offsetof(td_image, craft_type) == 224);
static_assert(offsetof(td_image, target_hostid) == 240);
static_assert(offsetof(td_image, craftid) == 248);
static_assert(offsetof(td_image, hostid) == 252);
static_assert(offsetof(td_image, status) == 256);
static_assert(offsetof(td_image, site) == 258);
static_assert(offsetof(td_image, name) == 262);
static_assert(offsetof(td_image, version) == 296);

constexpr int32_t kImageVersion = 0x10000;

// Status bits.
constexpr int kStatusLocal = 0x1;
constexpr int kStatusFromStation = 0x4;
constexpr int kStatusEjected = 0x8;
constexpr int kStatusAlive = 0x10;
constexpr int kStatusExploding = 0x40;
constexpr int kStatusPathOn = 0x80;
constexpr int kStatusOwnFlightValues = 0x200;
constexpr int kStatusInWorld = 0x1f0;     // a local craft is still in the world while any is set
constexpr int kStatusKindMask = 0xF000;   // craft kind in the top four bits

inline int craft_kind(int16_t status) { return static_cast<uint16_t>(status) & kStatusKindMask; }

// State of the own craft's "Environment" / "Model Aircraft" integration.
struct env_dynamics_rec {
    int32_t pos[3];
    double pos_frac[3];
    float vel_work[3];
    float acc_work[3];
    int32_t ang_work[3];
    double ang_cont_work[3];
    double ang_frac[3];
    float ang_rate_work[3];
    float dcm[3][3];
    float vel_body[3];
    float acc_body[3];
    float rate_body[3];
    float rate_in[3];
    int32_t pos_start[3];
    float lon_scale, lon_scale_inv;
    int32_t floor_prev, floor;
    float state_pub[12];
    int32_t pos0[3], ang0[3];
    int32_t pos_input[3], ang_input[3];
    float ground_force[3], ground_moment[3];
    float ground_force_last[3];  // the ground accelerations before the latest contact test cleared them
    float ground_force_in[3];    // the ground accelerations in those the aircraft block last handed over
    int32_t braked_still;        // 1: the brakes hold the craft still until the next contact test; 2: they did at the last one
    int32_t floor_pub;
    float fuel_max;              // largest fuel input seen
    int32_t system_bits_in, system_bits2_in, craft_type_in;  // mask and craft-type inputs
    int32_t broken_up;           // the airframe broke up in the air: a wreck that falls until it meets the ground
};

// Remote-craft smoothing state of the network block.
struct remote_smoothing_rec {
    int32_t pos[3];
    double pos_frac[3];
    float vel[3];
    float acc[3];
    int32_t ang[3];
    double ang_frac[3];
    float ang_rate[3];
    float axes[3][4];
    float vel_body[3];
    float lon_scale, lon_scale_inv;
    int32_t ref_height, ref_height_copy;
};

// Explosion words (collisions and explosions).
struct explosion_rec {
    int32_t effects;         // 0x1 blast, 0x2 flash, 0x4 smoke, 0x8 fire, 0x10 debris
    int32_t frame;
    int32_t size;
    int32_t smoke_step;
    int32_t growth;
    float scale;
    int32_t x, y, z;
    int32_t radius;
    int32_t smoke_alpha;
    int32_t color_index;
    int32_t smoke_top;
    float fire_time;         // seconds
    int32_t fire_out_frame;
};

// Per-category drawing arrays handed to the geometry draw.
struct draw_arrays_rec {
    double translucency[64];
    double color_offset[64];
    double hinge_angle[64];
};

struct craft {
    td_image td;

    int32_t craft_type;
    uint8_t thrust;
    uint8_t surface;             // 0 none, 1 land, 2 water, 3 runway, 4 taxiway, 5/6 explosion
    int16_t status;
    uint8_t state_pair[2];       // ground slopes x 128 (first, second)
    int32_t ground_height;
    uint32_t system_bits;
    uint32_t system_bits2;       // category bits 32..63
    float fuel_weight;
    float fuel_fraction;
    float store_weight;
    union {
        env_dynamics_rec env;
        remote_smoothing_rec remote;
    } dynamics;
    int32_t Ipos_X, Ipos_Y, Ipos_Z;
    float vel[3];                // east, north, up
    float acc[3];
    int32_t ang[3];              // pitch, roll, heading
    double ang_cont[3];          // the same angles accumulated as doubles
    float ang_rate[3];
    int32_t last_heard;          // G.sim_clock of the last send or merged image
    double image_age;            // seconds since the last merged image (remote craft)
    int32_t unpacked;
    int32_t created_at;
    int32_t merged;
    int16_t sent_status;
    uint32_t damage;
    uint32_t release;
    float axes[3][4];
    int32_t station_count[10];
    int32_t station;             // selected store station, -1 none
    int32_t gear_command, gear_step;
    float gear_fraction;
    int32_t service_last, service_standing;  // ground service clock, ms
    int32_t flight_clock;        // G.sim_clock of a launched store's last flight step
    int32_t gear_on_ground;
    explosion_rec explosion;
    craft_trails* trails;        // flight path and ribbons, taken while they are drawn or generated
    int32_t trails_pending;      // kTrailsPendingPath / Ribbons: started, rings not taken yet
    int32_t setup_word;          // cleared by the craft set-up
    craft* next;                 // next record on the active or free list
    craft_type_rec* geom;
    float coslat, coslat_inv;
    float weight;
    int16_t center_offset[3];    // craft type centre point in height units
    float initial_state[12];
    int32_t prev_pos[3];
    float contact_state[6];      // ground-reaction accelerations and angular accelerations
    int32_t prev_ground_height;
    float radius;
    int32_t collision_elapsed;
    int32_t collision_interval;  // ms
    float collision_interval_s;
    int32_t entity_number;
    draw_arrays_rec draw_arrays;
    int32_t ground_start;        // settle on the ground at the first contact test
    int32_t show_starboard_ribbon, show_port_ribbon, show_path, show_shadow;
    int32_t want_ribbons, want_path, want_shadow;
    double scale[3];
    uint32_t colors[4];          // offset vehicle, flight path, port ribbon, starboard ribbon
    const float* port_ribbon_color;
    const float* starboard_ribbon_color;
    const float* path_color;
    CEntityCaption* caption;
    hud_data_rec hud_values;
    double hud_entries[4];
    char hud_entry_text[4][32];  // the four HUD user values as the HUD shows them
    int32_t in_view;             // inside the aiming frustum of the viewed craft's last search
    double surfaces[15];
    double play_time;
};
static_assert(offsetof(craft, td) == 0, "the image comes first");
static_assert(std::is_trivially_copyable_v<craft>, "records are handed out zero-filled");
