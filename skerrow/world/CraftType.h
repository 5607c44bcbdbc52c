#pragma once
// The legacy view of one craft type. Each vehicle geometry embeds one of these and the geometry
// manager publishes their addresses in G.craft_types; the world code reads the fields directly.
// A plain record: zero-filled means "nothing given".
#include <cstdint>

// One store station of a craft type: what it carries and where the stores of a salvo sit.
struct craft_station_rec {
    int32_t store_type;     // store craft type (index into G.craft_types), -1 none (a gun station)
    int32_t count;          // stores loaded at start and by the ground service
    int32_t salvo;          // stores per launch; below 1 the station cannot be selected
    float offset_x[6];      // body offsets in feet of stores 0..5 of a salvo
    float offset_y[6];
    float offset_z[6];
};
static_assert(sizeof(craft_station_rec) == 21 * 4, "a station is 21 32-bit words");

struct craft_type_rec {
    char name[256];          // at most 255 characters and a terminating zero
    char description[256];
    int32_t kind;            // 0 pilot, 1 heatseeking, 2 radarguided, 3 bomb, 4 chaff
    float pilot_point[3];    // pilot's eye, feet (x right, y forward, z up)
    float path_point[3];     // point whose track forms the flight path
    float centre[3];         // the geometry is drawn shifted by minus this point
    float ix, iy, iz, iw;    // inertia values
    float weight;            // base weight, pounds
    float wh;                // store-weight value copied into every new craft record
    float port_tip[3];
    float starboard_tip[3];
    craft_station_rec stations[10];
};

// Values a freshly constructed geometry gives its record (everything else zero).
inline void craft_type_defaults(craft_type_rec& rec)
{
    rec = craft_type_rec{};
    rec.ix = 53876.3f;
    rec.iy = 10033.4f;
    rec.iz = 61278.4f;
    rec.iw = 0.0f;
    rec.weight = 16483.0f;
}
