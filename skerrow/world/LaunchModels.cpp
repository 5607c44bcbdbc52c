#include "world/LaunchModels.h"

#include <cmath>
#include <cstring>

#include "platform/WorldUnits.h"
#include "world/CraftSystems.h"
#include "world/EntityDatabase.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"
#include "world/Trails.h"
#include "world/Trigonometry.h"

namespace {

constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kFeetPerUnit = 0.037153706;
constexpr double kGravity = 32.174;
constexpr double kRadiansPerAngleUnit = 0.0000958738;
constexpr double kCoastDrag = -0.000027229895;
constexpr double kSteps = 0.02;  // longest integration step of a store, s
constexpr double kLongestFlightStep = 0.25;

int NoSeeker(craft*, int) { return 0; }
StoreFlightHooks g_hooks{NoSeeker};
// Length of the flight step under way; outside a flight step the models take the record's
// collision interval as their step.
double g_flightStep = 0.0;

int32_t Elapsed(int32_t now, int32_t then)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// The record becomes a copy of another; what identifies the record itself stays its own: its
// list link, craft id, entity number and trail storage.
void CopyCraft(craft* rec, const craft* from)
{
    craft* next = rec->next;
    craft_trails* trails = rec->trails;
    const int32_t pending = rec->trails_pending;
    const int32_t craftid = rec->td.craftid;
    const int32_t entity = rec->entity_number;
    std::memcpy(static_cast<void*>(rec), from, sizeof(craft));
    rec->next = next;
    rec->trails = trails;
    rec->trails_pending = pending;
    rec->td.craftid = craftid;
    rec->entity_number = entity;
    rec->created_at = G.sim_clock;
    rec->flight_clock = G.sim_clock;
}

void SetKind(craft* rec, int kind)
{
    rec->status = static_cast<int16_t>((static_cast<uint16_t>(rec->status) & ~0xF000u) | static_cast<uint16_t>(kind));
}

// Scatter byte k of store i of a salvo, from the frame's random words.
double Scatter(int k, int store) { return (G.frame_random[k] >> (store % 32)) & 0xff; }

// Body velocity (ft/s) of a world velocity seen along a craft's axes.
void BodyVelocity(const craft* axesOf, const float vel[3], float coslat, float out[3])
{
    const double e[3] = {vel[0] * coslat * kFeetPerUnit, vel[1] * kFeetPerUnit, vel[2] * kFeetPerUnit};
    for (int r = 0; r < 3; ++r)
        out[r] = static_cast<float>(axesOf->axes[r][0] * e[0] + axesOf->axes[r][1] * e[1] + axesOf->axes[r][2] * e[2]);
}

// Steps 1 to 8 common to the launch models.
void Launch(craft* rec, craft* launcher, const craft_station_rec* station, int store, int kind, bool from)
{
    if (!rec || !launcher || !station) return;
    CopyCraft(rec, launcher);
    SetKind(rec, kind);
    rec->craft_type = station->store_type;
    rec->system_bits = 0x7fffffffu;
    zephro_appearance(rec);

    rec->geom = zephro_craft_type(G.craft_types, station->store_type);
    rec->damage = 0;
    rec->release = 0;
    if (rec->geom) {
        rec->store_weight = rec->geom->wh;
        rec->weight = rec->geom->weight + rec->fuel_weight;
        for (int i = 0; i < 3; ++i)
            rec->center_offset[i] = static_cast<int16_t>(platform::WrapToInt32(rec->geom->centre[i] * kUnitsPerFoot));
        rec->radius = EntityDatabaseHooks().geometry_radius(rec->geom);
    }
    zephro_stations_init(rec, G.craft_types, &G.mode);
    zephro_gear_init(rec);

    float* pub = rec->dynamics.env.state_pub;
    // The launcher's motion as this record's own: its body velocity in feet per second.
    if (from) BodyVelocity(launcher, rec->vel, launcher->coslat, pub);
    if (kind == kKindBomb || kind == kKindChaff) {
        const double dx = station->offset_x[store] - station->offset_x[0];
        const double dy = station->offset_y[store] - station->offset_y[0];
        pub[0] = static_cast<float>(pub[0] + dx * 1.5 - Scatter(0, store) * 0.003);
        pub[1] = static_cast<float>(pub[1] + dy * 0.4 - Scatter(1, store) * 0.0009);
        pub[6] = static_cast<float>(pub[6] - Scatter(2, store) * 0.0004);
        pub[8] = static_cast<float>(pub[8] - Scatter(3, store) * 0.0004);
    }

    const double body[3] = {station->offset_x[store], station->offset_y[store], station->offset_z[store]};
    int32_t* pos[3] = {&rec->Ipos_X, &rec->Ipos_Y, &rec->Ipos_Z};
    const int32_t base[3] = {launcher->Ipos_X, launcher->Ipos_Y, launcher->Ipos_Z};
    for (int c = 0; c < 3; ++c) {
        double e = (launcher->axes[0][c] * body[0] + launcher->axes[1][c] * body[1] + launcher->axes[2][c] * body[2]) *
                   kUnitsPerFoot;
        if (c == 0) e *= launcher->coslat_inv;
        *pos[c] = platform::WrapToInt32(static_cast<double>(base[c]) + e);
    }
    zephro_ribbons_start(rec);
    zephro_path_start(rec);
}

int MissileKind(const craft* launcher)
{
    return launcher && launcher->geom && launcher->geom->kind == 1 ? kKindMissileHeat : kKindMissile;
}

// The store's index in its salvo as an offset index (a salvo has at most six offsets).
int OffsetIndex(int store) { return store >= 0 && store < 6 ? store : 0; }

// Ground-contact accelerations and angular accelerations of a store (from the last ground test).
const float* GroundForce(const craft* rec) { return rec->contact_state; }
const float* GroundMoment(const craft* rec) { return rec->contact_state + 3; }

// Quadratic drag along one body axis of a store; never more than stops it within the step under
// way, so a strong drag settles instead of swinging the store back and forth.
double QuadraticDrag(double vy, double coefficient)
{
    const double drag = std::fabs(vy) * vy * coefficient;
    const double step = g_flightStep > 0.0 ? g_flightStep : 0.0;
    if (step > 0.0 && std::fabs(drag) * step > std::fabs(vy)) return -vy / step;
    return drag;
}

void FallAccelerations(craft* rec, double k, double drag)
{
    float* s = rec->dynamics.env.state_pub;
    const float* f = GroundForce(rec);
    s[3] = static_cast<float>(-kGravity * rec->axes[0][2] + f[0]);
    s[4] = static_cast<float>(QuadraticDrag(s[1], drag) - kGravity * rec->axes[1][2] + f[1]);
    s[5] = static_cast<float>(k * (-kGravity * rec->axes[2][2]) + f[2]);
}

bool IsFlyingStore(const craft* rec)
{
    if (!(rec->status & kStatusLocal) || !(rec->status & kStatusAlive) || (rec->status & kStatusExploding))
        return false;
    const int kind = craft_kind(rec->status);
    return kind == kKindMissileHeat || kind == kKindMissile || kind == kKindChaff || kind == kKindBomb ||
           kind == kKindSection;
}

// A missile's force model with its own seeker's view of the world; the viewed craft's targeting,
// which the head-up display shows, is left as it was.
void SteeredMissile(craft* rec)
{
    const int32_t lock = G.target_lock;
    const float el = G.target_el, az = G.target_az, closure = G.target_closure;
    const float ax = G.aim_ratio_x, ay = G.aim_ratio_y;
    craft* target = G.target_craft;
    const int32_t range = G.target_range;
    float projection[16];
    std::memcpy(projection, G.target_projection, sizeof projection);

    G.target_lock = 0;
    g_hooks.seeker(rec, craft_kind(rec->status) == kKindMissileHeat ? 2 : 3);
    zephro_store_missile_model(rec);

    G.target_lock = lock;
    G.target_el = el;
    G.target_az = az;
    G.target_closure = closure;
    G.aim_ratio_x = ax;
    G.aim_ratio_y = ay;
    G.target_craft = target;
    G.target_range = range;
    std::memcpy(G.target_projection, projection, sizeof projection);
}

void ApplyModel(craft* rec)
{
    switch (craft_kind(rec->status)) {
    case kKindMissileHeat:
    case kKindMissile: SteeredMissile(rec); break;
    case kKindChaff: zephro_store_fall_model(rec); break;
    case kKindBomb: zephro_store_drop_model(rec); break;
    default: zephro_section_model(rec); break;
    }
}

// Body rates turned into rates of pitch, roll and heading (the inverse of the attitude kinematics
// the "Environment" block integrates); straight up or down the heading rate is held.
void EulerRates(const craft* rec, const float w[3], double out[3])
{
    const double theta = rec->ang_cont[0] * kRadiansPerAngleUnit;
    const double phi = rec->ang_cont[1] * kRadiansPerAngleUnit;
    const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    const double pitch = w[0] * cp + w[2] * sp;
    const double heading = std::fabs(ct) > 1e-6 ? (w[2] * cp - w[0] * sp) / ct : 0.0;
    out[0] = pitch;
    out[1] = w[1] - heading * st;
    out[2] = heading;
}

// One integration step of h seconds of a store's motion under its force model.
void FlyStep(craft* rec, double h)
{
    g_flightStep = h;
    ApplyModel(rec);
    g_flightStep = 0.0;
    float* s = rec->dynamics.env.state_pub;
    for (int i = 0; i < 3; ++i) {
        s[i] = static_cast<float>(s[i] + s[3 + i] * h);
        s[6 + i] = static_cast<float>(s[6 + i] + s[9 + i] * h);
        rec->dynamics.env.vel_body[i] = s[i];
    }
    double rates[3];
    EulerRates(rec, s + 6, rates);
    for (int i = 0; i < 3; ++i) {
        rec->ang_cont[i] += rates[i] * kAngleUnitsPerRadian * h;
        rec->ang[i] = platform::WrapToInt32(rec->ang_cont[i]);
        rec->ang_rate[i] = static_cast<float>(rates[i] * kAngleUnitsPerRadian);
    }
    zephro_rotation_matrix(rec->ang[0] & 0xffff, rec->ang[1] & 0xffff, rec->ang[2] & 0xffff, rec->axes);

    int32_t* pos[3] = {&rec->Ipos_X, &rec->Ipos_Y, &rec->Ipos_Z};
    for (int c = 0; c < 3; ++c) {
        double e = (rec->axes[0][c] * s[0] + rec->axes[1][c] * s[1] + rec->axes[2][c] * s[2]) * kUnitsPerFoot;
        const double a = (rec->axes[0][c] * s[3] + rec->axes[1][c] * s[4] + rec->axes[2][c] * s[5]) * kUnitsPerFoot;
        if (c == 0) e *= rec->coslat_inv;
        rec->vel[c] = static_cast<float>(e);
        rec->acc[c] = static_cast<float>(c == 0 ? a * rec->coslat_inv : a);
        *pos[c] = platform::WrapToInt32(static_cast<double>(*pos[c]) + e * h);
    }
    rec->coslat = static_cast<float>(1.0 - std::fabs(rec->Ipos_Y * 1.130280671e-9 - 1.0));
    rec->coslat_inv = rec->coslat != 0.0f ? 1.0f / rec->coslat : 0.0f;
}

void Fly(craft* rec)
{
    double dt = Elapsed(G.sim_clock, rec->flight_clock) * 0.001;
    rec->flight_clock = G.sim_clock;
    if (!(dt > 0.0)) return;
    if (dt > kLongestFlightStep) dt = kLongestFlightStep;
    // Where the step began, for a crash that looks back along it to the ground.
    rec->prev_pos[0] = rec->Ipos_X;
    rec->prev_pos[1] = rec->Ipos_Y;
    rec->prev_pos[2] = rec->Ipos_Z;
    rec->prev_ground_height = rec->ground_height;
    const int n = static_cast<int>(std::ceil(dt / kSteps));
    for (int i = 0; i < n; ++i) FlyStep(rec, dt / n);
}

}  // namespace

StoreFlightHooks& StoreFlightHooksTable() { return g_hooks; }
void zephro_store_flight_reset_hooks() { g_hooks = StoreFlightHooks{NoSeeker}; }

void zephro_launch_missile(craft* rec, const craft_station_rec* station, int store)
{
    Launch(rec, G.own_craft, station, OffsetIndex(store), MissileKind(G.own_craft), false);
}

void zephro_launch_missile_from(craft* rec, craft* launcher, const craft_station_rec* station, int store)
{
    Launch(rec, launcher, station, OffsetIndex(store), MissileKind(launcher), true);
}

void zephro_launch_chaff(craft* rec, const craft_station_rec* station, int store)
{
    Launch(rec, G.own_craft, station, OffsetIndex(store), kKindChaff, false);
}

void zephro_launch_chaff_from(craft* rec, craft* launcher, const craft_station_rec* station, int store)
{
    Launch(rec, launcher, station, OffsetIndex(store), kKindChaff, true);
}

void zephro_launch_bomb(craft* rec, const craft_station_rec* station, int store)
{
    Launch(rec, G.own_craft, station, OffsetIndex(store), kKindBomb, false);
}

void zephro_launch_bomb_from(craft* rec, craft* launcher, const craft_station_rec* station, int store)
{
    Launch(rec, launcher, station, OffsetIndex(store), kKindBomb, true);
}

void zephro_launch_store(craft* launcher, craft* rec, int category, int store)
{
    if (!launcher || !rec || !launcher->geom) return;
    const int s = launcher->station;
    if (s < 0 || s > 9) return;
    const craft_station_rec* station = &launcher->geom->stations[s];
    const bool own = launcher == G.own_craft;
    if (category == 3) {
        own ? zephro_launch_bomb(rec, station, store) : zephro_launch_bomb_from(rec, launcher, station, store);
    } else if (category == 4) {
        own ? zephro_launch_chaff(rec, station, store) : zephro_launch_chaff_from(rec, launcher, station, store);
    } else {
        own ? zephro_launch_missile(rec, station, 0) : zephro_launch_missile_from(rec, launcher, station, 0);
    }
}

void zephro_spawn_section(craft* s, craft* parent, uint32_t bit)
{
    if (!s || !parent) return;
    CopyCraft(s, parent);
    SetKind(s, kKindSection);
    s->system_bits = bit;
    zephro_appearance(s);
    s->geom = zephro_craft_type(G.craft_types, s->craft_type);
    s->damage |= ~bit;
    s->release = 0;
    s->fuel_weight = 0.0f;
    s->store_weight = 0.0f;

    static const struct {
        uint32_t bit;
        double share;
    } kShares[] = {{0x2, 0.15}, {0x4, 0.1}, {0x8, 0.1}, {0x400, 0.15}, {0x800, 0.05}, {0x1000, 0.05}, {0x2000, 0.05}};
    double d = 0.0;
    for (const auto& share : kShares)
        if (bit & share.bit) d += share.share;
    if (d < 0.05) d = 0.05;
    if (d > 1.0) d = 0.95;
    s->weight = static_cast<float>(parent->weight * d);
    zephro_weight_update(parent);
    zephro_craft_hook(s);
}

void zephro_store_missile_model(craft* rec)
{
    float* s = rec->dynamics.env.state_pub;
    const float* f = GroundForce(rec);
    const float* m = GroundMoment(rec);
    double thrust = 0.0;
    if (rec->fuel_weight > 0.0f) {
        const float burnt = static_cast<float>(2.5 * (g_flightStep > 0.0 ? g_flightStep : rec->collision_interval_s));
        rec->fuel_weight -= burnt;
        rec->weight -= burnt;
        thrust = kGravity;
    } else {
        rec->thrust = 0;
        rec->system_bits &= ~0x380u;
    }
    // Powered or coasting, the same drag: at the burn's thrust of one g it settles near 1,090 ft/s.
    const double vx = s[0], vy = s[1], vz = s[2];
    double a[3] = {f[0], QuadraticDrag(vy, kCoastDrag) + thrust + f[1], f[2]};
    double w[3] = {-2.0 * s[6] + m[0], -0.2 * s[7] + m[1], -2.0 * s[8] + m[2]};
    if (Elapsed(G.sim_clock, rec->created_at) > 3000) {
        const double drag = 8.463323e-7 * vy * vy;
        a[0] += -kGravity * rec->axes[0][2] - drag * vx;
        a[1] += -kGravity * rec->axes[1][2];
        a[2] += -kGravity * rec->axes[2][2] - drag * vz;
        if (G.target_lock) {
            a[0] += 100.0 * G.target_el;
            a[2] += 100.0 * G.target_az;
        }
    }
    if (G.target_lock) {
        w[0] += 10.0 * G.target_az;
        w[2] -= 10.0 * G.target_el;
    }
    for (int i = 0; i < 3; ++i) {
        s[3 + i] = static_cast<float>(a[i]);
        s[9 + i] = static_cast<float>(w[i]);
    }
}

void zephro_store_fall_model(craft* rec)
{
    double k = rec->geom ? rec->geom->weight : 0.0;
    k = k < 0.0 ? 0.0 : (k > 1.0 ? 1.0 : k);
    // Chaff: the air stops it almost at once.
    FallAccelerations(rec, k, -kGravity);
    float* s = rec->dynamics.env.state_pub;
    for (int i = 0; i < 3; ++i) {
        s[9 + i] = 0.0f;
        rec->ang[i] = 0;
        rec->ang_cont[i] = 0.0;
    }
}

void zephro_store_drop_model(craft* rec)
{
    // A bomb keeps most of its forward speed, as the head-up display's impact point expects.
    FallAccelerations(rec, 1.0, kCoastDrag);
    float* s = rec->dynamics.env.state_pub;
    const float* m = GroundMoment(rec);
    s[9] = static_cast<float>(0.01 * s[2] - s[6] + m[0]);
    s[10] = static_cast<float>(-0.2 * s[7] + m[1]);
    s[11] = static_cast<float>(-0.01 * s[0] - s[8] + m[2]);
}

void zephro_section_model(craft* rec)
{
    float* s = rec->dynamics.env.state_pub;
    const float* f = GroundForce(rec);
    const float* m = GroundMoment(rec);
    for (int i = 0; i < 3; ++i) {
        s[3 + i] = static_cast<float>(QuadraticDrag(s[i], -0.000514784) - kGravity * rec->axes[i][2] + f[i]);
        s[9 + i] = static_cast<float>(-0.5 * s[6 + i] + m[i]);
    }
}

void zephro_stores_fly()
{
    for (craft* c = G.craft_list; c; c = c->next)
        if (IsFlyingStore(c)) Fly(c);
}
