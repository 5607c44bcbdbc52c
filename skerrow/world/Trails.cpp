#include "world/Trails.h"

#include "platform/WorldUnits.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

int32_t path_shown = 0, path_hold = 0, path_rearm = 0;
int32_t ribbons_shown = 0, ribbons_hold = 0, ribbons_rearm = 0;

namespace {

// Position units per geometry unit for trail points.
constexpr double kTrailScale = 32.0;

int32_t Offset(int32_t base, double delta)
{
    return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(platform::WrapToInt32(delta)));
}

craft_trails* TrailsFor(craft* rec)
{
    if (!rec->trails) rec->trails = static_cast<craft_trails*>(zephro_calloc(sizeof(craft_trails)));
    return rec->trails;
}

// The flight-path marker: a point on the body's forward axis.
void PathPoint(const craft* rec, int32_t out[3])
{
    const double d = rec->geom ? rec->geom->path_point[1] : 0.0;
    const double f = rec->coslat_inv;
    out[0] = Offset(rec->Ipos_X, d * rec->axes[1][0] * kTrailScale * f);
    out[1] = Offset(rec->Ipos_Y, d * rec->axes[1][1] * kTrailScale);
    out[2] = Offset(rec->Ipos_Z, d * rec->axes[1][2] * kTrailScale);
}

// A body point turned into earth axes (transpose of the attitude matrix) and placed at the craft.
void BodyPoint(const craft* rec, const float p[3], double k, int32_t out[3])
{
    const float(*m)[4] = rec->axes;
    double e[3];
    for (int j = 0; j < 3; ++j) e[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j];
    out[0] = Offset(rec->Ipos_X, e[0] * k * rec->coslat_inv);
    out[1] = Offset(rec->Ipos_Y, e[1] * k);
    out[2] = Offset(rec->Ipos_Z, e[2] * k);
}

void TipPoints(const craft* rec, double k, int32_t starboard[3], int32_t port[3])
{
    static const float kNone[3] = {0.0f, 0.0f, 0.0f};
    BodyPoint(rec, rec->geom ? rec->geom->starboard_tip : kNone, k, starboard);
    BodyPoint(rec, rec->geom ? rec->geom->port_tip : kNone, k, port);
}

// Rings are taken only while trails of their kind are generated (held = the sampler of the kind
// is held); a craft without rings started while held waits for the first sample that writes.
craft_trails* RingsToStart(craft* rec, int32_t held, int32_t pendingBit)
{
    rec->status = static_cast<int16_t>(rec->status | kStatusPathOn);
    if (!rec->trails && held) {
        rec->trails_pending |= pendingBit;
        return nullptr;
    }
    rec->trails_pending &= ~pendingBit;
    return TrailsFor(rec);
}

void FillPath(craft* rec, craft_trails* t)
{
    int32_t p[3];
    PathPoint(rec, p);
    for (int axis = 0; axis < 3; ++axis)
        for (int32_t& v : t->path[axis]) v = p[axis];
    t->path_index = 0;
    t->path_count = 0;
    t->path_on = 1;
}

void FillRibbons(craft* rec, craft_trails* t, double k)
{
    int32_t tips[6];
    TipPoints(rec, k, tips, tips + 3);
    for (int row = 0; row < 6; ++row)
        for (int32_t& v : t->ribbons[row]) v = tips[row];
    t->ribbons_index = 0;
    t->ribbons_count = 0;
    t->ribbons_on = 1;
    const float port[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    const float starboard[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        t->port_color[i] = port[i];
        t->starboard_color[i] = starboard[i];
    }
    t->widths[0] = t->widths[1] = 10.0f;
}

void StartPath(craft* rec)
{
    if (craft_trails* t = RingsToStart(rec, path_hold, kTrailsPendingPath)) FillPath(rec, t);
}

void StartRibbons(craft* rec, double k)
{
    if (craft_trails* t = RingsToStart(rec, ribbons_hold, kTrailsPendingRibbons)) FillRibbons(rec, t, k);
}

// The rings a sample writes into: a trail started while held is started now, at the craft's point.
craft_trails* RingsToSample(craft* rec, int32_t pendingBit, void (*fill)(craft*, craft_trails*))
{
    if (rec->trails && !(rec->trails_pending & pendingBit)) return rec->trails;
    if (!(rec->trails_pending & pendingBit)) return nullptr;
    craft_trails* t = TrailsFor(rec);
    if (!t) return nullptr;
    rec->trails_pending &= ~pendingBit;
    fill(rec, t);
    return t;
}

// A paused playback entity keeps rewriting its newest point instead of advancing.
bool Advances(const craft* rec)
{
    return !((G.mode == 4 || G.mode == 5) && rec->entity_number != 0 && G.playback_speed == 0.0f);
}

void Advance(int32_t& index, int32_t& count)
{
    index = index + 1 >= kTrailPoints ? 0 : index + 1;
    if (count < kTrailPoints - 1) ++count;
}

}  // namespace

craft_trails* zephro_trails_of(const craft* rec) { return rec ? rec->trails : nullptr; }

void zephro_trails_install()
{
    EntityHooks& hooks = EntityDatabaseHooks();
    hooks.path_start = zephro_path_start;
    hooks.ribbons_start = zephro_ribbons_start;
    hooks.path_reset_all = zephro_path_reset_all;
    hooks.ribbons_reset_all = zephro_ribbons_reset_all;
    hooks.path_sampling_on = [] { path_hold = 0; };
    hooks.ribbons_sampling_on = [] { ribbons_hold = 0; };
}

void zephro_path_start(craft* rec)
{
    if (!rec) return;
    G.flight_path_time = G.play_time;
    StartPath(rec);
}

void zephro_path_reset_all()
{
    G.flight_path_time = G.play_time;
    for (craft* c = G.craft_list; c; c = c->next) StartPath(c);
}

// Ribbons use the same 32 units per geometry unit whether one craft or all are started, so a
// ribbon started alone does not jump at its first sample.
void zephro_ribbons_start(craft* rec)
{
    if (!rec) return;
    G.ribbons_time = G.play_time;
    StartRibbons(rec, kTrailScale);
}

void zephro_ribbons_reset_all()
{
    G.ribbons_time = G.play_time;
    for (craft* c = G.craft_list; c; c = c->next) StartRibbons(c, kTrailScale);
}

void zephro_path_sample(int32_t* active)
{
    if (G.play_time < G.flight_path_time) return;
    if ((G.mode == 4 || G.mode == 5) && G.playback_speed < 0.0f) return;
    int32_t on = 0;
    for (craft* c = G.craft_list; c; c = c->next) {
        if (!(c->status & kStatusPathOn) || !(c->status & (kStatusLocal | kStatusFromStation)) || !c->show_path)
            continue;
        craft_trails* t = path_hold ? c->trails : RingsToSample(c, kTrailsPendingPath, FillPath);
        if (!t) continue;
        if (!path_hold) {
            if (Advances(c)) Advance(t->path_index, t->path_count);
            int32_t p[3];
            PathPoint(c, p);
            for (int axis = 0; axis < 3; ++axis) t->path[axis][t->path_index] = p[axis];
        }
        on |= t->path_on;
    }
    if (active) *active = on;
}

void zephro_ribbons_sample(craft* first, int32_t* active)
{
    if (G.play_time < G.ribbons_time) return;
    int32_t on = 0;
    for (craft* c = first; c; c = c->next) {
        craft_trails* t = ribbons_hold ? c->trails
                                       : RingsToSample(c, kTrailsPendingRibbons,
                                                       [](craft* rec, craft_trails* rings) { FillRibbons(rec, rings, kTrailScale); });
        if (!t) continue;
        if (!ribbons_hold) {
            if (Advances(c)) Advance(t->ribbons_index, t->ribbons_count);
            int32_t tips[6];
            TipPoints(c, kTrailScale, tips, tips + 3);
            for (int row = 0; row < 6; ++row) t->ribbons[row][t->ribbons_index] = tips[row];
        }
        on |= t->ribbons_on;
    }
    if (active) *active = on;
}
