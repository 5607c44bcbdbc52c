#pragma once
// The view frustum as a convex polyhedron of nodes, edges and faces: built from the projection
// and modelview matrices and the viewport, clipped by planes, measured along lines of constant y
// and scanned onto a grid. The terrain drawing uses it each frame for the frustum's ground
// footprint in terrain-matrix coordinates (x east, y north, z up).
//
// The module keeps one current volume, which every footprint and grid scan replaces. Every call
// that builds a frustum takes an optional clip_view; without one it reads the current GL matrices
// and viewport (a current context is needed then).
#include <cstdint>

struct clip_node {
    double x, y, z;
    int inside;
    clip_node* next;
    clip_node* prev;
};

// state: 0 inside, 1 outside, 2 entering (first node outside, second inside), 3 leaving.
struct clip_edge {
    clip_node* n1;
    clip_node* n2;
    int state;
    clip_edge* next;
    clip_edge* prev;
};

// One use of an edge in a face's ring; reversed when the face runs from the edge's second node
// to its first. The ring is circular.
struct clip_edge_use {
    clip_edge* edge;
    int reversed;
    clip_edge_use* next;
    clip_edge_use* prev;
};

// The inside of the plane is where a x + b y + c z + d >= 0.
struct clip_face {
    int n_uses;
    clip_edge_use* first_use;
    double a, b, c, d;
    clip_face* next;
    clip_face* prev;
};

struct clip_volume {
    int n_nodes;
    clip_node* first_node;
    clip_node* last_node;
    int n_edges;
    int n_created;           // edges created since the last clip
    clip_edge* first_created;
    clip_edge* first_edge;
    clip_edge* last_edge;
    int n_faces;
    clip_face* first_face;
    clip_face* last_face;
};

// What the frustum is built from, as glGetDoublev and glGetIntegerv give them.
struct clip_view {
    double modelview[16];
    double projection[16];
    int viewport[4];         // x, y, width, height
};

// The ground footprint exchanged with the terrain drawing: the box on entry, then the frustum's
// y extent and, for 64 rows at y = y max (on entry) - 8192 i, the frustum's x span.
struct clip_footprint {
    int32_t x_min, x_max, y_min, y_max, z_min, z_max;
    int32_t max_x[64];
    int32_t min_x[64];
    int32_t width[64];       // 0: the row misses the frustum
};

// The current GL matrices and viewport.
clip_view clip_volume_current_view();

// A new frustum volume, or null when the viewport has no area or a window point cannot be
// unprojected (a singular matrix): nothing is then drawn rather than garbage.
clip_volume* clip_volume_create(const clip_view* view = nullptr);
// A volume of eight corners numbered as the frustum's: 0 (x0, y0, near), 1 (x0, y0, far),
// 2 (x1, y0, near), 3 (x1, y0, far), 4 (x1, y1, near), 5 (x1, y1, far), 6 (x0, y1, near),
// 7 (x0, y1, far).
clip_volume* clip_volume_from_corners(const double corners[8][3]);
void clip_volume_free(clip_volume* volume);

clip_edge* clip_volume_edge(clip_volume* volume, clip_node* n1, clip_node* n2);
clip_face* clip_volume_face(int n_uses, const double* plane);

// Least and greatest node y; 0 (nothing written) for a null or empty volume.
int clip_volume_extent(const clip_volume* volume, double* y_min, double* y_max);
// 1 when the line of constant y meets the volume; otherwise 0 with both outputs 0.
int clip_volume_span(const clip_volume* volume, double y, double* x_min, double* x_max);

void clip_volume_clip_plane(clip_volume* volume, double a, double b, double c, double d);
void clip_volume_clip_box(clip_volume* volume, double x_min, double x_max, double y_min, double y_max,
                          double z_min, double z_max);

// Replaces the current volume by a new frustum and fills the record's y extent and rows.
// Returns 0 (record unchanged) when no frustum could be built.
int clip_volume_footprint(clip_footprint* record, const clip_view* view = nullptr);

// Replaces the current volume by the frustum clipped to the grid box and calls back each
// row (in steps of row_step) with its first and last column.
using clip_scan_callback = void (*)(int row, int first_column, int last_column, void* context);
void clip_volume_scan(double y_min, double y_max, int rows, int row_step, double cell_height, int columns,
                      int column_step, double cell_width, clip_scan_callback callback, void* context,
                      const clip_view* view = nullptr);

// The current volume (null before the first footprint or scan).
const clip_volume* clip_volume_current();
