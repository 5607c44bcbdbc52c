#pragma once
// Airports: runway, taxiway and marking polygons laid on the terrain. Their text sources
// ("portscap.txt" and the ".ports" files it includes, one per terrain tile) are compiled at
// start-up into binary tile files named after the sources with ".p" in place of ".ports"; the
// terrain paging loads the tile file of every terrain tile it loads into the airport slots of
// G.port_tiles, and the scene pass draws them. "PortsMenu.txt" lists the airports of the menu.
// Everything here runs on the window thread.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "world/GlobalState.h"

static_assert(std::endian::native == std::endian::little, "tile files are read in place");

constexpr int32_t kPortsFormat = 0x20000;

// Compiled tile file: this header, then the records, the polygons and the edge sets.
struct port_file_header {
    int32_t format;          // kPortsFormat
    int32_t total_size;      // bytes, header included
    int32_t n_records;
    int32_t n_polygons;
    int32_t n_edges;
    int32_t records_offset;  // 32
    int32_t polygons_offset; // 32 + 132 R
    int32_t edges_offset;    // 32 + 132 R + 192 P
};

struct port_record {
    char id[8];
    char description[48];
    int32_t origin_x, origin_y;      // world units
    int32_t box_x_min, box_x_max;    // world units
    int32_t box_y_min, box_y_max;
    float x_min, x_max;              // feet from the origin, over every corner
    float y_min, y_max;
    float z_min, z_max;
    int32_t n_polygons;
    int32_t first_polygon;
    int32_t first_edge;
    int32_t elevation_done;          // cleared at load, set at the first draw
    int32_t elevation;               // feet
    uint8_t reserved[8];
};

struct port_polygon {
    uint8_t category;                // 0 runway, 1 taxiway, 2 marking
    uint8_t pad[3];
    uint32_t color_word;             // red 0-7, green 8-15, blue 16-23, truncate(32 t) 24-31
    float x[4], y[4], z[4];          // corners, feet; a triangle repeats its third corner
    float rgb[3];
    float translucency;
    uint8_t reserved[120];
};

// Edges with the polygon on their inner side (dy x - dx y >= c) and the surface plane
// z = sx x + sy y + z0; one per runway or taxiway polygon.
struct port_edge_set {
    float edge[4][3];                // dx, dy, c
    float sx, sy, z0;
    uint8_t reserved[4];
};

static_assert(sizeof(port_file_header) == 32);
static_assert(sizeof(port_record) == 132 && offsetof(port_record, origin_x) == 56 &&
              offsetof(port_record, x_min) == 80 && offsetof(port_record, n_polygons) == 104 &&
              offsetof(port_record, elevation) == 120);
static_assert(sizeof(port_polygon) == 192 && offsetof(port_polygon, color_word) == 4 &&
              offsetof(port_polygon, x) == 8 && offsetof(port_polygon, rgb) == 56 &&
              offsetof(port_polygon, translucency) == 68);
static_assert(sizeof(port_edge_set) == 64 && offsetof(port_edge_set, sx) == 48);

// Reads "PortsMenu.txt" of G.ports_dir into G.ports and G.n_ports.
void ports_menu_read();

// Recompiles the ".ports" sources when a tile file is missing or older than its source or than
// "portscap.txt". Fatal messages end the compile with bit 0x10 in G.error_bits.
void ports_compile();

// Loads "%03d_%03d.p" of G.ports_dir into slot [y mod G.tile_rows][x mod G.tile_cols]; a missing
// file leaves the slot empty, a bad one is reported and leaves it empty.
void ports_load_tile(int tile_x, int tile_y);

// Frees and empties every airport slot.
void ports_reset_tiles();

// Draws the airports of every loaded slot (needs a current context and a viewed craft).
void ports_draw();

// The number of airport records of a slot (0 when it is empty).
int32_t ports_tile_records(const ports_tile& slot);

// Releases the compiler's arrays in G.ports_parse.
void ports_free_parse();

// True when a tile file of that many records, polygons and edge sets stays within its 32-bit
// offsets; the compiler refuses a source that would outgrow them.
bool ports_tile_fits(int64_t records, int64_t polygons, int64_t edges);

// Edge set of a polygon as stored (four corners; a triangle's fourth repeats its third).
port_edge_set ports_edge_set(const port_polygon& polygon, bool triangle);
