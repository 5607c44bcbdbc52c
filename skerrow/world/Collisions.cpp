#include "world/Collisions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/MessageReporter.h"
#include "platform/WorldUnits.h"
#include "world/CBEnvironment.h"
#include "world/CraftSystems.h"
#include "world/EntityDatabase.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"
#include "world/RemoteCraft.h"

namespace {

constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kFeetPerUnit = 0.037153706;
constexpr double kGravity = 32.174;
constexpr int kKindStore = 0x1000;
// Pitch and roll damping of a craft standing on its gear (per second).
constexpr double kGearRateDamping = 8.0;
// Ground speed (feet per second) up to which the weight on the main legs brings the nose down.
constexpr double kTaxiSpeed = 100.0;
// Below this ground speed (feet per second) braked gear holds the craft still.
constexpr double kStandingSpeed = 3.0;
// Height (feet) within which the wheels of a craft pressing on hard ground settle onto it: a few
// position steps, as a rolling craft's pitch and height move its wheels by that much between tests.
constexpr double kLegReach = 0.1;
// Up speed (feet per second) above which a craft leaves the ground rather than rests on it.
constexpr double kRisingSpeed = 1.0;
// Height (feet) of the lowest point of a craft with its main gear out within which the main wheels
// count as carrying its weight.
constexpr double kSquatReach = 0.5;
// The main gear legs in system_bits.
constexpr uint32_t kMainGearBits = 0x3000u;
// The most the brakes hold, in g at full brake.
constexpr double kBrakeGrip = 0.5;
// Ground speed (feet per second) above which a part other than the gear (the belly, the nose, the
// tail, a wing tip) in touch with the ground wrecks the craft: it may rest on one, not slide on it.
constexpr double kScrapeSpeed = 15.0;
// The sink limits of the ground test, G.crash_sink_limit and G.touchdown_limit, are up speeds in feet
// per second. The gear takes a touchdown sinking at up to 15 ft/s: the ultimate sink rate, one and a
// half times the 10 ft/s a jet trainer's or fighter's gear is designed for, so a normal landing (5 to
// 10 ft/s) and a firm one are safe. Any other part (the belly, the nose, the tail, a wing tip) has no
// leg to take a sink and takes 5 ft/s.
// Ground speed (feet per second) above which a gear rolling on land off the runways and taxiways
// meets ground too rough for it and collapses.
constexpr double kRoughGroundSpeed = 200.0;
// Colour-table entries an explosion passes through: orange, white, black.
constexpr int32_t kExplosionColors[3] = {18, 16, 17};

int NoShape(const craft*, collision_shape*) { return 0; }
void NoGround(craft*) {}
bool NoRunway(int32_t, int32_t, double*) { return false; }

CollisionHooks DefaultHooks()
{
    CollisionHooks h{};
    h.shape = NoShape;
    h.terrain_height = NoGround;
    h.airport_surface = NoGround;
    h.runway_heading = NoRunway;
    return h;
}

CollisionHooks g_hooks = DefaultHooks();
CCollisionManager* g_current = nullptr;

int32_t ClampUnits(double v) { return platform::WrapToInt32(v); }

bool IsLocal(const craft* c) { return (c->status & kStatusLocal) != 0; }
bool IsStationCraft(const craft* c) { return (c->status & (kStatusLocal | kStatusFromStation)) != 0; }
bool IsExploding(const craft* c) { return (c->status & kStatusExploding) != 0; }

// A record that may take part in craft-to-craft collisions at all.
bool Collidable(const craft* c)
{
    const int kind = craft_kind(c->status);
    if (IsExploding(c) || (kind & kKindStore)) return false;
    if (kind == 0x3000 || kind == 0x6000 || kind == 0x8000) return false;
    return static_cast<int64_t>(G.sim_clock) - c->created_at >= 5000;
}

double HeightAboveGroundFt(const craft* c)
{
    return (static_cast<double>(c->Ipos_Z) - c->ground_height) * kFeetPerUnit;
}

void KeepAboveGround(craft* c)
{
    if (c->Ipos_Z < c->ground_height) c->Ipos_Z = c->ground_height;
}

// Body velocity (feet per second) of a record: the published body velocity of the own craft,
// else the world velocity turned into body axes.
void BodyVelocity(const craft* c, double v[3])
{
    if (c == G.own_craft) {
        for (int i = 0; i < 3; ++i) v[i] = c->dynamics.env.state_pub[i];
        return;
    }
    const double ve[3] = {c->vel[0] * c->coslat * kFeetPerUnit, c->vel[1] * kFeetPerUnit, c->vel[2] * kFeetPerUnit};
    for (int r = 0; r < 3; ++r) v[r] = c->axes[r][0] * ve[0] + c->axes[r][1] * ve[1] + c->axes[r][2] * ve[2];
}

void BodyRates(const craft* c, double w[3])
{
    for (int i = 0; i < 3; ++i) w[i] = c == G.own_craft ? c->dynamics.env.state_pub[6 + i] : c->ang_rate[i];
}

void ClearGroundReaction(craft* c)
{
    for (float& v : c->contact_state) v = 0.0f;
    if (c == G.own_craft) {
        env_dynamics_rec& s = c->dynamics.env;
        for (int i = 0; i < 3; ++i) {
            // Held at the last test: held on (2) until the next one, which may keep holding it
            // without finding the main wheels in touch, since the steps rock a standing craft.
            s.braked_still = s.braked_still == 1 ? 2 : 0;
            s.ground_force_last[i] = s.ground_force[i];
            s.ground_force[i] = s.ground_moment[i] = 0.0f;
        }
    }
}

bool ComponentOn(const craft* c, int id)
{
    if (id < 0 || id > 63) return false;
    if (id >= 7 && id <= 9) return false;  // bits 0x380 never touch the ground
    return id < 32 ? ((c->system_bits >> id) & 1u) != 0 : ((c->system_bits2 >> (id - 32)) & 1u) != 0;
}

void ExplosionProximity(craft* c)
{
    for (craft* e = G.craft_list; e; e = e->next) {
        if (!IsExploding(e) || !IsStationCraft(e)) continue;
        const int64_t s = e->explosion.size;
        const double dy = std::fabs(static_cast<double>(e->Ipos_Y) - c->Ipos_Y);
        const double dx = std::fabs((static_cast<double>(e->Ipos_X) - c->Ipos_X) * c->coslat);
        const double dz = std::fabs(static_cast<double>(e->Ipos_Z) - c->Ipos_Z);
        const double near = static_cast<double>(s * 27 / 8);
        if (dy <= near && dx <= near && c->surface != 6) c->surface = 5;
        const double inside = static_cast<double>(s * 6 / 8);
        if ((e->explosion.effects & kExplosionFire) && dx <= inside && dy <= inside && dz <= inside) c->surface = 6;
    }
}

// Shares of the craft's weight carried by the touching gear legs, so that the weight they carry
// has no moment about the centre of gravity where the legs allow it: three legs share it by
// where the centre lies among them, two by where it lies along the line between them, one
// carries it all. p holds the legs' contact points in the ground plane (two coordinates).
void GearShares(const double p[][2], int n, double share[])
{
    for (int i = 0; i < n; ++i) share[i] = 0.0;
    if (n == 1) {
        share[0] = 1.0;
        return;
    }
    if (n == 3) {
        const double d = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
        if (std::fabs(d) > 1e-9) {
            const double a = ((p[1][0]) * (p[2][1]) - (p[2][0]) * (p[1][1])) / d;
            const double b = ((p[2][0]) * (p[0][1]) - (p[0][0]) * (p[2][1])) / d;
            const double c = 1.0 - a - b;
            if (a >= 0.0 && b >= 0.0 && c >= 0.0) {
                share[0] = a, share[1] = b, share[2] = c;
                return;
            }
        }
    }
    // Two legs, or the centre outside the three: the pair whose line passes nearest the centre.
    double best = 1e300;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double e[2] = {p[j][0] - p[i][0], p[j][1] - p[i][1]};
            const double ee = e[0] * e[0] + e[1] * e[1];
            const double t = ee > 0.0 ? std::clamp(-(p[i][0] * e[0] + p[i][1] * e[1]) / ee, 0.0, 1.0) : 0.5;
            const double q[2] = {p[i][0] + t * e[0], p[i][1] + t * e[1]};
            const double dist = q[0] * q[0] + q[1] * q[1];
            if (dist >= best) continue;
            best = dist;
            for (int k = 0; k < n; ++k) share[k] = 0.0;
            share[i] = 1.0 - t;
            share[j] = t;
        }
    }
}

bool IsGearComponent(int id) { return id >= 0 && id < 32 && (kGearBits & (1u << id)) != 0; }

double GroundSpeedFt(const craft* c) { return std::hypot(c->vel[0] * c->coslat, c->vel[1]) * kFeetPerUnit; }

// Whether the record is the own craft whose airframe broke up in the air: a wreck lands nowhere.
bool BrokenUp(const craft* c) { return c == G.own_craft && c->dynamics.env.broken_up != 0; }

// What the craft met, as a pilot says it.
const char* SurfaceName(const craft* c)
{
    switch (c->surface) {
    case 2: return "the water";
    case 3: return "the runway";
    case 4: return "the taxiway";
    default: return "the ground";
    }
}

// The part of the craft a contact point belongs to, as a pilot names it, with the craft file's
// name of its component: "the belly (fuselage)", "the port wing tip (category_01)".
std::string PartName(const collision_shape& shape, const collision_shape::point& pt)
{
    static const char* const gear[] = {"nose gear", "port main gear", "starboard main gear",
                                       "nose gear doors", "port gear doors", "starboard gear doors"};
    std::string name;
    if (pt.component >= 11 && pt.component <= 16) {
        name = gear[pt.component - 11];
    } else {
        // Where the point lies in the craft's box: far out to a side, at the front or the back
        // of it, or under or over its middle.
        const float* b = shape.box;
        const double span = std::max(std::fabs(b[0]), std::fabs(b[1]));
        const double length = b[3] - b[2];
        if (span > 0.0 && std::fabs(pt.x) >= 0.6 * span) name = pt.x < 0.0f ? "port wing tip" : "starboard wing tip";
        else if (length > 0.0 && pt.y >= b[3] - 0.2 * length) name = "nose";
        else if (length > 0.0 && pt.y <= b[2] + 0.25 * length) name = "tail";
        else if (pt.z > 0.5 * (b[4] + b[5])) name = "top";
        else name = "belly";
    }
    if (shape.names && pt.component >= 0 && static_cast<size_t>(pt.component) < shape.names->size())
        name += " (" + (*shape.names)[static_cast<size_t>(pt.component)] + ")";
    return "the " + name;
}

// The figures of an impact that a pilot checks: the sink (as the head-up display shows it, in feet
// per minute, besides) and the ground speed (in knots besides).
std::string ImpactFigures(const craft* c)
{
    const double sink = -c->vel[2] * kFeetPerUnit;
    const double o = GroundSpeedFt(c);
    char text[160];
    if (sink > -0.5)
        std::snprintf(text, sizeof text, "sinking at %.0f ft/s (%.0f ft/min) at a ground speed of %.0f ft/s (%.0f kt)",
                      std::max(0.0, sink), std::max(0.0, sink * 60.0), o, o * platform::kKnotsPerFootPerSecond);
    else
        std::snprintf(text, sizeof text, "climbing at %.0f ft/s (%.0f ft/min) at a ground speed of %.0f ft/s (%.0f kt)",
                      -sink, -sink * 60.0, o, o * platform::kKnotsPerFootPerSecond);
    return text;
}

std::string Feet(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

// The line that says why a craft crashed: what met what, the figures of the impact, and the limit.
std::string ImpactCause(const craft* c, const std::string& what, const std::string& why)
{
    return what + ", " + ImpactFigures(c) + (why.empty() ? "" : ": " + why);
}

// Gentle contact: ground-reaction accelerations from the contact points under the ground.
// Returns false when the contact turns out hard enough to crash the craft, and says why in cause.
bool GroundReaction(craft* c, const collision_shape& shape, std::string& cause)
{
    const double m[3] = {c->axes[0][2], c->axes[1][2], c->axes[2][2]};
    double h = HeightAboveGroundFt(c);

    double lowest = 1e300;
    for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {shape.box[(corner & 1) ? 1 : 0], shape.box[(corner & 2) ? 3 : 2],
                             shape.box[(corner & 4) ? 5 : 4]};
        lowest = std::min(lowest, h + p[0] * m[0] + p[1] * m[1] + p[2] * m[2]);
    }
    // The main wheels carry weight while they are out and within a hair of hard ground: the craft
    // hops by a position step or two as it rolls, and its weight is on them all the same.
    const bool hardGround = c->surface == 1 || c->surface == 3 || c->surface == 4;
    if (hardGround && lowest < kSquatReach && (c->system_bits & kMainGearBits) == kMainGearBits) c->gear_on_ground = 1;
    if (lowest >= kLegReach) return true;

    if (c->ground_start) {
        c->Ipos_Z = ClampUnits(std::trunc(c->ground_height - m[2] * shape.box[4] * kUnitsPerFoot));
        c->ground_start = 0;
        h = HeightAboveGroundFt(c);
    }

    const double o = GroundSpeedFt(c);
    G.stick_yaw = static_cast<float>(G.stick_yaw * (1.0 - std::min(o, 100.0) / 200.0));

    double factor;
    if (c->surface == 3 || c->surface == 4) factor = o < 10.0 ? -0.6 * o * 0.1 : -0.6;
    else factor = o < 25.0 ? -o * 0.04 : -1.0;
    const double M = c->weight / kGravity;
    const double N0 = M * (kGravity - c->acc[2] * kFeetPerUnit);
    const double k = o != 0.0 ? factor * N0 / o : factor * N0;

    double v[3];
    BodyVelocity(c, v);
    const double vm = v[0] * m[0] + v[1] * m[1] + v[2] * m[2];
    const double vt[3] = {v[0] - m[0] * vm, v[1] - m[1] * vm, v[2] - m[2] * vm};
    // Rising: climbing away faster than the drift of a craft resting on the ground between tests.
    const bool rising = c->vel[2] * kFeetPerUnit > kRisingSpeed;

    // The craft's own acceleration (aerodynamics and thrust, body axes): the one it last
    // published, less gravity and less the ground's share of it.
    double own[3] = {0, 0, 0}, lastUp = 0.0, inUp = 0.0;
    if (c == G.own_craft) {
        const env_dynamics_rec& s = c->dynamics.env;
        for (int i = 0; i < 3; ++i) {
            own[i] = s.state_pub[3 + i] + kGravity * m[i] - s.ground_force_in[i];
            lastUp += s.ground_force_last[i] * m[i];
            inUp += s.ground_force_in[i] * m[i];
        }
    }
    const double ownUp = own[0] * m[0] + own[1] * m[1] + own[2] * m[2];
    // The ground bears the weight the wings do not: bearing all of it as the lift grew with speed,
    // it threw a rolling craft clear of the runway, to fall back onto it a few steps later.
    double bearing = kGravity;
    if (c == G.own_craft && G.sim_input_accelerations) {
        bearing = std::max(0.0, kGravity - ownUp);
        // A craft coming down has its sink stopped at once, and with it the lift of the angle of
        // attack the sink gave, which its accelerations do not show until the aircraft block has
        // computed again: until they hold the ground's push, the ground bears the whole weight.
        if (c->vel[2] * kFeetPerUnit < -kRisingSpeed) bearing = kGravity;
        else if (inUp == 0.0 && lastUp > 0.0) bearing = std::max(bearing, lastUp);
    }
    // The wheels settle onto the ground they all but touch, while the craft presses on it: left a
    // hair above it, the craft fell onto the runway between tests and met it again a few later.
    if (hardGround && !rising && bearing > 0.0 && shape.points) {
        double wheel = 1e300;
        for (const collision_shape::point& pt : *shape.points) {
            if (!ComponentOn(c, pt.component) || pt.component < 11 || pt.component > 13) continue;
            const double r[3] = {pt.x - shape.eye[0], pt.y - shape.eye[1], pt.z - shape.eye[2]};
            wheel = std::min(wheel, r[0] * m[0] + r[1] * m[1] + r[2] * m[2] + h);
        }
        if (wheel >= 0.0 && wheel < kLegReach) {
            c->Ipos_Z = ClampUnits(static_cast<double>(c->Ipos_Z) - std::floor(wheel * kUnitsPerFoot) - 1.0);
            h = HeightAboveGroundFt(c);
        }
    }

    // The gear legs (nose, left and right main) that touch, each by its deepest point.
    struct Leg {
        bool touching = false;
        double z = 0.0;
        double r[3] = {0, 0, 0};
    } legs[3];
    double force[3] = {0, 0, 0}, torque[3] = {0, 0, 0}, maxTorque[64] = {};
    double deepest = 0.0;
    int contacts = 0;
    bool mainGear = false;
    // The deepest point of the gear, and of any other part, below the ground.
    const collision_shape::point* gearPoint = nullptr;
    const collision_shape::point* otherPoint = nullptr;
    double gearDepth = 0.0, otherDepth = 0.0;
    if (shape.points) {
        for (const collision_shape::point& pt : *shape.points) {
            if (!ComponentOn(c, pt.component)) continue;
            double r[3] = {pt.x - shape.eye[0], pt.y - shape.eye[1], pt.z - shape.eye[2]};
            const double z = r[0] * m[0] + r[1] * m[1] + r[2] * m[2] + h;
            // A leg whose wheel is in the ground rests on it (the wheels within a hair of it have
            // settled there above).
            if (hardGround && pt.component >= 11 && pt.component <= 13 && z < 0.0 && !rising) {
                Leg& leg = legs[pt.component - 11];
                if (!leg.touching || z < leg.z) {
                    leg.touching = true;
                    leg.z = z;
                    for (int i = 0; i < 3; ++i) leg.r[i] = r[i];
                }
            }
            if (z >= 0.0) continue;
            deepest = std::min(deepest, z);
            if (IsGearComponent(pt.component)) {
                if (!gearPoint || z < gearDepth) gearPoint = &pt, gearDepth = z;
            } else if (!otherPoint || z < otherDepth) {
                otherPoint = &pt, otherDepth = z;
            }
            if (rising) continue;
            ++contacts;
            double fr[3] = {k * vt[0], k * vt[1], k * vt[2]};
            double normal = shape.radius != 0.0f ? N0 * 0.5 * (h - z) / shape.radius : 0.0;
            const uint32_t bit = 1u << (pt.component & 31);
            if (hardGround && pt.component < 32 && (bit & 0x3800u)) {
                // A leg carries its share of the weight at its contact point (below); deeper than
                // its travel, the ground pushes as anywhere else.
                if (z > -2.5) normal = 0.0;
                fr[1] = fr[2] = 0.0;
                if (bit & 0x800u) {
                    if (o < 200.0) r[2] *= o * 0.005;
                    if (r[1] != 0.0) fr[0] += G.stick_yaw * shape.inertia[2] / r[1];
                }
                if (bit & 0x3000u) {
                    mainGear = true;
                    c->gear_on_ground = 1;
                }
            }
            const double f[3] = {normal * m[0] + fr[0], normal * m[1] + fr[1], normal * m[2] + fr[2]};
            const double t[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
            for (int i = 0; i < 3; ++i) {
                force[i] += f[i];
                torque[i] += t[i];
            }
            maxTorque[pt.component] = std::max(maxTorque[pt.component], std::fabs(t[0]));
        }
    }
    if (mainGear) {
        force[1] += 4.0 * k * G.brake * vt[1];
        force[2] += 4.0 * k * G.brake * vt[2];
    }
    // Whatever meets the ground first says how hard the craft came down: a part other than the gear
    // before the gear.
    const collision_shape::point* first = otherPoint ? otherPoint : gearPoint;
    if (!first) return true;
    const std::string part = PartName(shape, *first);
    const std::string met = part + " met " + SurfaceName(c);
    if (c->surface == 2) {
        cause = ImpactCause(c, met, "");
        return false;
    }
    if (BrokenUp(c)) {
        cause = ImpactCause(c, part + " of the broken-up airframe met " + SurfaceName(c), "");
        return false;
    }
    const double sinkFt = -c->vel[2] * kFeetPerUnit;
    if (otherPoint && sinkFt > -G.touchdown_limit) {
        cause = ImpactCause(c, met, "a part other than the gear takes at most " + Feet(-G.touchdown_limit) + " ft/s");
        return false;
    }
    if (!otherPoint && sinkFt > -G.crash_sink_limit) {
        cause = ImpactCause(c, met, "the gear takes at most " + Feet(-G.crash_sink_limit) + " ft/s");
        return false;
    }
    if (otherPoint && o > kScrapeSpeed) {
        cause = ImpactCause(c, met, "only the gear runs on the ground faster than " + Feet(kScrapeSpeed) + " ft/s");
        return false;
    }
    if (c->surface == 1 && o > kRoughGroundSpeed) {
        cause = ImpactCause(c, part + " ran on rough ground off the runways and taxiways",
                            "the gear takes at most " + Feet(kRoughGroundSpeed) + " ft/s there");
        return false;
    }
    if (contacts == 0) return true;

    c->Ipos_Z = ClampUnits(static_cast<double>(c->Ipos_Z) - deepest * kUnitsPerFoot);
    double nv[3] = {vt[0], vt[1], vt[2]};
    // The ground stops a sink; a craft whose wings carry all its weight it lets climb away.
    if (bearing > 0.0 || c->vel[2] < 0.0f) {
        c->vel[2] = 0.0f;
    } else {
        for (int i = 0; i < 3; ++i) nv[i] = v[i];
    }

    double acc[3], ang[3];
    const double mass = contacts * M;
    for (int i = 0; i < 3; ++i) acc[i] = (mass != 0.0 ? force[i] / mass : 0.0) + bearing * m[i];
    const double isum = (static_cast<double>(shape.inertia[0]) + shape.inertia[1] + shape.inertia[2]) * c->weight * contacts;
    const double angScale = isum != 0.0 ? shape.base_weight * 3.0 / isum : 0.0;
    for (int i = 0; i < 3; ++i) ang[i] = torque[i] * angScale;

    // The craft's weight rests on its touching legs, not on its centre of gravity: the moment of
    // that weight levels the craft on its gear, and with all legs down it has none.
    const double carried = N0;
    double ground[3][2];
    const Leg* resting[3];
    int n = 0;
    // Two axes in the ground plane: forward along the runway and across it.
    double f[3] = {-m[1] * m[0], 1.0 - m[1] * m[1], -m[1] * m[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (fl > 1e-6) {
        for (double& v : f) v /= fl;
        const double sdir[3] = {f[1] * m[2] - f[2] * m[1], f[2] * m[0] - f[0] * m[2], f[0] * m[1] - f[1] * m[0]};
        for (const Leg& leg : legs) {
            if (!leg.touching) continue;
            ground[n][0] = leg.r[0] * f[0] + leg.r[1] * f[1] + leg.r[2] * f[2];
            ground[n][1] = leg.r[0] * sdir[0] + leg.r[1] * sdir[1] + leg.r[2] * sdir[2];
            resting[n++] = &leg;
        }
    }
    if (n > 0) {
        double share[3];
        GearShares(ground, n, share);
        // On its main legs alone the weight brings the nose down while the craft taxies; faster,
        // the nose is the pilot's to hold or raise.
        const double weight = legs[0].touching ? carried : carried * std::max(0.0, 1.0 - o / kTaxiSpeed);
        for (int j = 0; j < n; ++j) {
            const double* r = resting[j]->r;
            const double load = share[j] * weight;
            const double t[3] = {r[1] * m[2] - r[2] * m[1], r[2] * m[0] - r[0] * m[2], r[0] * m[1] - r[1] * m[0]};
            for (int i = 0; i < 3; ++i) ang[i] += load * t[i] * angScale;
        }
        // Standing on its gear the craft neither pitches nor rolls freely: those rates are damped.
        double w[3];
        BodyRates(c, w);
        const double wm = w[0] * m[0] + w[1] * m[1] + w[2] * m[2];
        for (int i = 0; i < 3; ++i) ang[i] -= kGearRateDamping * (w[i] - m[i] * wm);
    }

    // Braked and all but stopped, the craft stands: the brakes hold it against whatever the
    // engine and the air push along the ground, up to what they can grip.
    int32_t& held = c->dynamics.env.braked_still;
    const bool wasHeld = c == G.own_craft && held == 2;
    if (c == G.own_craft) held = 0;
    if ((mainGear || wasHeld) && G.brake > 0.0f && o < kStandingSpeed) {
        const double along[3] = {own[0] - m[0] * ownUp, own[1] - m[1] * ownUp, own[2] - m[2] * ownUp};
        const double push = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
        if (push <= kBrakeGrip * G.brake * kGravity) {
            for (int i = 0; i < 3; ++i) {
                acc[i] = kGravity * m[i] - along[i];
                nv[i] = 0.0;
            }
            c->vel[0] = c->vel[1] = 0.0f;
            if (c == G.own_craft) held = 1;
        }
    }
    if (o < 50.0 && shape.radius != 0.0f) {
        const double q = 1.0 - (h - deepest) / shape.radius;
        const double L = -(q * q) * (1.0 - o * 0.02);
        double w[3];
        BodyRates(c, w);
        for (int i = 0; i < 3; ++i) ang[i] += L * w[i];
    }
    for (int id = 0; id < 32; ++id)
        if (maxTorque[id] != 0.0 && maxTorque[id] > kComponentStrength[id] * M * kGravity) c->release |= 1u << id;

    for (int i = 0; i < 3; ++i) {
        c->contact_state[i] = static_cast<float>(acc[i]);
        c->contact_state[3 + i] = static_cast<float>(ang[i]);
    }
    if (c == G.own_craft) {
        env_dynamics_rec& s = c->dynamics.env;
        for (int i = 0; i < 3; ++i) {
            s.ground_force[i] = static_cast<float>(acc[i]);
            s.ground_moment[i] = static_cast<float>(ang[i]);
            s.state_pub[i] = static_cast<float>(nv[i]);
        }
    }
    return true;
}

void CollisionResponse(craft* a, craft* b, std::vector<craft*>& gone)
{
    if (!(a->status & kStatusPathOn)) EntityDatabaseHooks().path_reset_all();
    a->damage |= 0x2;
    G.crash_event = 3;
    a->status = static_cast<int16_t>(a->status | 0x100);
    bool aGone = false;
    if (craft_kind(a->status) != 0) {
        gone.push_back(a);
        zephro_dbm_delete(a);
        aGone = true;
    }
    if (b && craft_kind(b->status) != 0) {
        gone.push_back(b);
        zephro_dbm_delete(b);
    }
    if (aGone) return;
    if (HeightAboveGroundFt(a) < 200.0) zephro_explosion_start(a);
    else zephro_sound("explode_short");
}

// Closest approach of two records within the last collision interval, in positions / 32.
bool Touching(const craft* a, const craft* b)
{
    const double R = std::trunc(static_cast<double>(a->radius) + b->radius);
    const int32_t pa[3] = {a->Ipos_X, a->Ipos_Y, a->Ipos_Z};
    const int32_t pb[3] = {b->Ipos_X, b->Ipos_Y, b->Ipos_Z};
    for (int i = 0; i < 3; ++i) {
        const double p1 = pa[i] >> 5, p2 = pb[i] >> 5;
        const double q1 = p1 - a->collision_interval_s * a->vel[i] / 32.0;
        const double q2 = p2 - b->collision_interval_s * b->vel[i] / 32.0;
        const double nearest = std::min({std::fabs(p1 - p2), std::fabs(p1 - q2), std::fabs(q1 - p2), std::fabs(q1 - q2)});
        if (!(nearest < R)) return false;
    }
    double d[3], w[3], dw = 0, ww = 0;
    for (int i = 0; i < 3; ++i) {
        d[i] = (static_cast<double>(pa[i]) - pb[i]) / 32.0;
        w[i] = (static_cast<double>(b->vel[i]) - a->vel[i]) / 32.0;
        dw += d[i] * w[i];
        ww += w[i] * w[i];
    }
    const double t = ww > 0.0 ? std::clamp(-dw / ww, 0.0, 1.0) : 0.0;
    double len2 = 0;
    for (int i = 0; i < 3; ++i) len2 += (d[i] + w[i] * t) * (d[i] + w[i] * t);
    return std::sqrt(len2) < R;
}

bool Gone(const std::vector<craft*>& gone, const craft* c)
{
    return std::find(gone.begin(), gone.end(), c) != gone.end();
}

void CheckCraftHook(CCollisionManager* m)
{
    if (!m) m = CCollisionManager::Current();
    if (m) m->CheckCraftCollisions();
}

void CheckGroundHook(CCollisionManager* m)
{
    if (!m) m = CCollisionManager::Current();
    if (m) m->CheckGroundCollisions();
}


}  // namespace

const int kComponentStrength[64] = {10, 10, 10, 10, 15, 15, 15, 150, 150, 150, 10, 15, 30, 30,
                                    10, 10, 10, 75, 75, 10, 30, 30, 30, 30, 30, 50, 50};

CollisionHooks& CollisionHooksTable() { return g_hooks; }
void zephro_collision_reset_hooks() { g_hooks = DefaultHooks(); }

CCollisionManager::CCollisionManager() { g_current = this; }

CCollisionManager::~CCollisionManager()
{
    if (g_current == this) g_current = nullptr;
}

void zephro_collision_install()
{
    CBEnvironmentHooks().check_craft_collisions = CheckCraftHook;
    CBEnvironmentHooks().check_ground_collisions = CheckGroundHook;
    EntityDatabaseHooks().explosion_start = zephro_explosion_start;
    NetworkRemoteHooks().collision_tests = [] {
        if (CCollisionManager* m = CCollisionManager::Current()) {
            m->CheckCraftCollisions();
            m->CheckGroundCollisions();
        }
    };
}

CCollisionManager* CCollisionManager::Current() { return g_current; }

void CCollisionManager::CheckCraftCollisions()
{
    if (G.mode == 4 || G.mode == 5) return;
    std::vector<craft*> list;
    for (craft* c = G.craft_list; c; c = c->next) list.push_back(c);
    std::vector<craft*> gone;
    for (craft* a : list) {
        if (Gone(gone, a) || !IsLocal(a) || !Collidable(a)) continue;
        if (a->surface == 6) {
            CollisionResponse(a, nullptr, gone);
            continue;
        }
        for (craft* b : list) {
            if (b == a || Gone(gone, b) || !IsStationCraft(b) || !Collidable(b)) continue;
            if (craft_kind(a->status) != 0 && craft_kind(b->status) != 0) continue;
            if (!Touching(a, b)) continue;
            CollisionResponse(a, b, gone);
            break;
        }
    }
}

void CCollisionManager::CheckGroundCollisions()
{
    std::vector<craft*> list;
    for (craft* c = G.craft_list; c; c = c->next)
        if ((c->status & kStatusAlive) && IsLocal(c)) list.push_back(c);
    for (craft* c : list) {
        c->surface = 0;
        ClearGroundReaction(c);
        c->gear_on_ground = 0;
        c->ground_height = -9999;

        g_hooks.airport_surface(c);
        const int32_t airportHeight = c->ground_height;
        const uint8_t airportSlopes[2] = {c->state_pair[0], c->state_pair[1]};
        g_hooks.terrain_height(c);
        if (airportHeight > c->ground_height) {
            c->ground_height = airportHeight;
            c->state_pair[0] = airportSlopes[0];
            c->state_pair[1] = airportSlopes[1];
        }

        if (c->surface == 3 && !G.init_state.use && c->ground_start) c->Ipos_Z = c->ground_height;
        if (c->surface != 2) ExplosionProximity(c);

        if (G.mode == 3 || (craft_kind(c->status) & kKindStore)) {
            KeepAboveGround(c);
            continue;
        }

        collision_shape shape;
        if (!g_hooks.shape(c, &shape)) shape.radius = c->radius;
        if (shape.radius > HeightAboveGroundFt(c)) {
            std::string cause;
            if (c->surface == 2) {
                cause = ImpactCause(c, "it came down on water", "");
            } else if (!shape.points || shape.points->empty()) {
                // Without contact points the craft meets the ground within its radius of it.
                const double sinkFt = -c->vel[2] * kFeetPerUnit;
                if (BrokenUp(c)) cause = ImpactCause(c, "the broken-up airframe met " + std::string(SurfaceName(c)), "");
                else if (sinkFt > -G.crash_sink_limit)
                    cause = ImpactCause(c, "it met " + std::string(SurfaceName(c)),
                                        "it takes at most " + Feet(-G.crash_sink_limit) + " ft/s");
            }
            if (!cause.empty() || !GroundReaction(c, shape, cause)) {
                if (c == G.own_craft) LogLine("Crash: " + cause + ".");
                Crash(c);
                continue;
            }
        }
        KeepAboveGround(c);
    }
}

void CCollisionManager::Crash(craft* rec) { zephro_explosion_start(rec); }

void zephro_craft_hit(craft* rec)
{
    if (!rec) return;
    std::vector<craft*> gone;
    CollisionResponse(rec, nullptr, gone);
}

void zephro_explosion_start(craft* rec)
{
    if (!rec) return;
    rec->status = static_cast<int16_t>((rec->status & ~kStatusAlive) | kStatusExploding);
    if (rec == G.view_craft) {
        if (!G.eye.external) EntityDatabaseHooks().chase_place(rec);
        G.eye.external = 1;
    }
    rec->thrust = 0;

    if (craft_kind(rec->status) & kKindStore) {
        rec->surface = 1;
    } else {
        // Back along the last step to where it met the ground; never beyond either end of it, so
        // a craft that was not descending (or has no previous step) stays where it is.
        const double above = static_cast<double>(rec->prev_pos[2]) - rec->prev_ground_height;
        const double denom = above + rec->ground_height - static_cast<double>(rec->Ipos_Z);
        double f = above > 0.0 && denom > 0.0 ? above / denom : 1.0;
        if (!std::isfinite(f)) f = 1.0;
        f = std::clamp(f, 0.0, 1.0);
        const int32_t p[3] = {rec->prev_pos[0], rec->prev_pos[1], rec->prev_pos[2]};
        int32_t* now[3] = {&rec->Ipos_X, &rec->Ipos_Y, &rec->Ipos_Z};
        for (int i = 0; i < 3; ++i)
            *now[i] = ClampUnits(std::trunc(p[i] + f * (static_cast<double>(*now[i]) - p[i])));
    }

    rec->ground_height = rec->Ipos_Z;
    for (int i = 0; i < 3; ++i) rec->vel[i] = rec->acc[i] = 0.0f;
    for (float& v : rec->initial_state) v = 0.0f;
    G.crash_event = 3;

    explosion_rec& e = rec->explosion;
    e.frame = 0;
    e.fire_out_frame = 0;
    e.x = rec->Ipos_X;
    e.y = rec->Ipos_Y;
    e.z = rec->Ipos_Z;
    e.growth = 32;
    const double load = std::max(0.0, static_cast<double>(rec->store_weight) + 0.5 * rec->fuel_weight);
    e.scale = static_cast<float>(100 + static_cast<int32_t>(std::trunc(5.0 * std::sqrt(load))));
    if (rec->surface == 2) {
        zephro_sound("splash2");
        e.fire_time = 0.0f;
    } else {
        zephro_sound("explosion497");
        double fire = std::trunc(std::max(0.0f, rec->fuel_weight));
        if (rec->surface == 1) fire += 2.0 * e.scale;
        e.fire_time = static_cast<float>(fire);
    }
    e.radius = ClampUnits(std::trunc(e.growth * static_cast<double>(e.scale)));
    e.size = static_cast<int32_t>(static_cast<int64_t>(e.radius) * 200 / 16384);
    e.smoke_top = e.z;
    e.color_index = kExplosionColors[0];
    e.smoke_alpha = 30;
    e.effects = rec->surface == 2 ? (kExplosionBlast | kExplosionFlash)
                                  : (kExplosionBlast | kExplosionDebris);
    if (e.fire_time != 0.0f) e.effects |= kExplosionSmoke | kExplosionFire;
}

void zephro_explosions_step()
{
    G.explosion_effects = 0;
    for (craft* c = G.craft_list; c; c = c->next) {
        if (!IsExploding(c) || !IsStationCraft(c)) continue;
        explosion_rec& e = c->explosion;
        const int32_t n = e.frame;
        const int32_t a = n + 1;
        if (e.effects & kExplosionFire) {
            e.fire_time = static_cast<float>(e.fire_time - G.frame_msec * 0.001);
            if (e.fire_time <= 0.0f) {
                e.fire_time = 0.0f;
                if (a % 32 == 0) e.effects &= ~kExplosionFire;
            }
            e.fire_out_frame = a;
        } else if (static_cast<int64_t>(a) - e.fire_out_frame >= 1024) {
            e.effects &= ~kExplosionSmoke;
        }

        if (n >= 29) {
            e.growth += 2;
            e.radius = ClampUnits(std::trunc(e.growth * static_cast<double>(e.scale)));
            if (c->surface == 2) {
                e.size = static_cast<int32_t>(static_cast<int64_t>(e.radius) * 200 / 8192);
                if (n == 2047) {
                    c->status = static_cast<int16_t>(c->status & ~kStatusExploding);
                    e.effects &= ~kExplosionBlast;
                }
            } else if (n == 2047) {
                // On land the blast lies flat on the ground once it has risen: it ends when it
                // would on water, while the fire burns and the smoke rises on.
                e.effects &= ~kExplosionBlast;
            }
            if (n == 39) e.effects &= ~kExplosionFlash;
            if (n == 991) e.effects &= ~kExplosionDebris;
        } else {
            e.growth += 32 - a;
            e.radius = ClampUnits(std::trunc(e.scale * static_cast<double>(e.growth)));
            e.size = static_cast<int32_t>(static_cast<int64_t>(e.radius) * 200 / 8192);
            if (n == 6) e.color_index = kExplosionColors[1];
            if (n == 7) e.color_index = kExplosionColors[2];
        }
        e.smoke_step = std::max(e.size / 16, 120);
        e.smoke_top = ClampUnits(static_cast<double>(n) * e.smoke_step + c->Ipos_Z);
        e.smoke_alpha = 30 - ((a >> 5) & 31);
        e.frame = a;
        G.explosion_effects |= e.effects;
    }
}
