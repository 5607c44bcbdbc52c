// The airport surfaces as the ground: the runway or taxiway polygon under a craft, its plane height
// over the airport's elevation, and the direction of a runway for a craft placed on it.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/WorldUnits.h"
#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "world/Craft.h"

namespace {

constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kFeetPerUnit = 0.037153706;

// The airport slot of the tile grid that a world position lies in, or null when it holds none.
ports_tile* SlotAt(int32_t x, int32_t y)
{
    const int rows = G.tile_rows, cols = G.tile_cols;
    if (rows <= 0 || cols <= 0 || rows > 4 || cols > 4) return nullptr;
    ports_tile& slot = G.port_tiles[((y >> 23) & 3) % rows][((x >> 23) & 3) % cols];
    return slot.image ? &slot : nullptr;
}

int32_t EdgeCount(const ports_tile& slot)
{
    port_file_header h;
    std::memcpy(&h, slot.image, sizeof h);
    return h.n_edges;
}

port_record* RecordAt(ports_tile& slot, int32_t x, int32_t y)
{
    const int32_t n = ports_tile_records(slot);
    for (int32_t i = 0; i < n; ++i) {
        port_record& r = slot.records[i];
        if (x >= r.box_x_min && x <= r.box_x_max && y >= r.box_y_min && y <= r.box_y_max) return &r;
    }
    return nullptr;
}

bool Inside(const port_edge_set& edges, double e, double n)
{
    for (const auto& edge : edges.edge)
        if (e * edge[1] - n * edge[0] < edge[2]) return false;
    return true;
}

// The runway or taxiway polygon of a record that holds the point (feet from the origin): its
// index within the record, or -1. The walk ends at the first polygon of another kind.
int32_t SurfaceAt(const ports_tile& slot, const port_record& r, double e, double n)
{
    const int32_t edges = EdgeCount(slot);
    for (int32_t k = 0; k < r.n_polygons; ++k) {
        const port_polygon& p = slot.polygons[r.first_polygon + k];
        if (p.category > 1 || r.first_edge + k >= edges) return -1;
        if (Inside(slot.edges[r.first_edge + k], e, n)) return k;
    }
    return -1;
}

}  // namespace

int32_t ports_record_elevation(const ports_tile& slot, port_record& r)
{
    if (r.elevation_done) return r.elevation;
    // East-west scale of the airport's latitude: feet east to world units divide by it.
    double s = 1.0 - std::fabs(r.origin_y / 884736000.0 - 1.0);
    if (s < 1e-6) s = 1e-6;
    double highest = -1e300;
    for (int32_t i = 0; i < r.n_polygons; ++i) {
        const port_polygon& p = slot.polygons[r.first_polygon + i];
        for (int k = 0; k < 4; ++k) {
            const uint32_t x = static_cast<uint32_t>(
                platform::WrapToInt32(static_cast<double>(r.origin_x) + std::trunc(p.x[k] * kUnitsPerFoot / s)));
            const uint32_t y = static_cast<uint32_t>(
                platform::WrapToInt32(static_cast<double>(r.origin_y) + std::trunc(p.y[k] * kUnitsPerFoot)));
            terrain_point ground{};
            zephro_terrain_height_at(x, y, &ground);
            const double h = std::trunc(ground.ground_height - p.z[k] * kUnitsPerFoot);
            if (h > highest) highest = h;
        }
    }
    int32_t elevation = 0;
    if (r.n_polygons > 0) {
        const int exaggeration = G.height_exaggeration != 0 ? G.height_exaggeration : 1;
        double feet = highest * kFeetPerUnit / exaggeration;
        if (std::strncmp(r.id, "SFO", 8) == 0) feet *= 2.4;
        elevation = platform::WrapToInt32(feet);
    }
    r.elevation = elevation;
    r.elevation_done = 1;
    return elevation;
}

void ports_surface(craft* rec)
{
    if (!rec) return;
    ports_tile* slot = SlotAt(rec->Ipos_X, rec->Ipos_Y);
    port_record* r = slot ? RecordAt(*slot, rec->Ipos_X, rec->Ipos_Y) : nullptr;
    if (!r) return;
    const double e = (static_cast<double>(rec->Ipos_X) - r->origin_x) * rec->coslat * kFeetPerUnit;
    const double n = (static_cast<double>(rec->Ipos_Y) - r->origin_y) * kFeetPerUnit;
    const int32_t k = SurfaceAt(*slot, *r, e, n);
    if (k < 0) return;
    const port_edge_set& plane = slot->edges[r->first_edge + k];
    const double elevation = ports_record_elevation(*slot, *r);
    rec->ground_height = platform::WrapToInt32(
        std::trunc((e * plane.sx + n * plane.sy + plane.z0 + elevation) * kUnitsPerFoot * G.height_exaggeration));
    rec->state_pair[0] = static_cast<uint8_t>(platform::WrapToInt32(plane.sx * 128.0));
    rec->state_pair[1] = static_cast<uint8_t>(platform::WrapToInt32(plane.sy * 128.0));
    rec->surface = slot->polygons[r->first_polygon + k].category == 0 ? 3 : 4;
}

bool ports_runway_heading(int32_t x, int32_t y, double* heading)
{
    if (!heading) return false;
    ports_tile* slot = SlotAt(x, y);
    port_record* r = slot ? RecordAt(*slot, x, y) : nullptr;
    if (!r) return false;
    const double coslat = 1.0 - std::fabs(y * 1.130280671e-9 - 1.0);
    const double e = (static_cast<double>(x) - r->origin_x) * coslat * kFeetPerUnit;
    const double n = (static_cast<double>(y) - r->origin_y) * kFeetPerUnit;
    const int32_t k = SurfaceAt(*slot, *r, e, n);
    if (k < 0 || slot->polygons[r->first_polygon + k].category != 0) return false;
    // The runway runs along its longest side.
    const port_edge_set& edges = slot->edges[r->first_edge + k];
    double dx = 0.0, dy = 0.0;
    for (const auto& edge : edges.edge) {
        if (edge[0] * edge[0] + edge[1] * edge[1] > dx * dx + dy * dy) {
            dx = edge[0];
            dy = edge[1];
        }
    }
    if (dx == 0.0 && dy == 0.0) return false;
    double along = std::atan2(dx, dy) * 57.29577951;
    if (along < 0.0) along += 360.0;
    if (std::fabs(std::remainder(along - *heading, 360.0)) > 90.0) along = std::fmod(along + 180.0, 360.0);
    *heading = along;
    return true;
}
