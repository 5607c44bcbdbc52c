#include "scene/Cameras.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/WorldUnits.h"
#include "scene/ExplosionDraw.h"
#include "scene/SceneTransforms.h"
#include "scene/Terrain.h"
#include "world/CBEnvironment.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/RemoteCraft.h"
#include "world/Trigonometry.h"

namespace {

using platform::WrapToInt32;

constexpr double kPi = std::numbers::pi;
constexpr double kAngleScale = kAngleUnitsPerRadian;
constexpr double kMinDistance = kUnitsPerFoot;  // no camera distance is below 1 ft
constexpr double kChaseMin = 1345.0;            // 50 ft
constexpr double kChaseMax = 53830.0;           // 2,000 ft
constexpr double kSlowSpeed = 942.0325292;      // 35 ft/s
constexpr double kTowerStep = 2691.521512;      // 100 ft
constexpr double kGroundMargin = 20.0 * kUnitsPerFoot;  // no outside camera is lower over the ground under it
constexpr double kWreckStandOff = 2.0;          // times the reach of a wreck's fire and smoke
constexpr double kSteepStandOff = 3.0;          // more reaches for a camera looking straight down
constexpr double kSteepestOverTheWreck = kPi / 3.0;  // the steepest a camera looks down on a wreck
constexpr double kBlastRimShare = 1.0 / 3.0;    // of the way from the middle of the view to its top
constexpr double kWreckWidthShare = 0.8;        // of the view's width that a wreck's fire and smoke span

camera_state StartState()
{
    camera_state state{};
    state.tower_first = 1;
    state.tower_distance = kMinDistance;
    state.tower_scale = 1.0;
    state.orbit_first = 1;
    state.saved_distance = 150.0;
    state.saved_elevation = 0.0;
    state.saved_azimuth = 180.0;
    state.factor_h = state.factor_v = 1.0;
    return state;
}

camera_state g_state = StartState();

// Difference of two 32-bit world coordinates, taken modulo 2^32 so a longitude wrap is one step.
double Delta(int32_t a, int32_t b)
{
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}

// Rebuilds the attitude matrix from the record's angles and, with the automatic near plane, puts
// the near plane at 1/96 of the camera's distance from the craft (in scene units of 32 height
// units). Near the ground that plane would cut away the nearest ground in view, whose depth is
// never less than the camera's height above it times the cosine of half the field of view: the
// plane stays within half that height.
void FinishCamera(camera_rec* camera, double distance)
{
    zephro_rotation_matrix(camera->rot_x, camera->rot_y, camera->rot_z, camera->attitude);
    if (!G.near_plane_auto) return;
    const double floor = kMinDistance * 0.03125 / 3.0;
    double near = std::max(distance, kMinDistance) * 0.03125 / 3.0;
    terrain_point ground{};
    if (zephro_terrain_height_at(static_cast<uint32_t>(camera->x), static_cast<uint32_t>(camera->y), &ground)) {
        const double clearance = static_cast<double>(camera->z) - ground.ground_height;
        near = std::max(std::min(near, clearance * 0.03125 * 0.5), floor);
    }
    G.near_plane = near;
}

// Where the camera stands from the craft: east (true units), north, up; and its distance.
struct Sight {
    double east, north, up, distance;
};

Sight SightOf(const craft* rec, const camera_rec* camera)
{
    Sight s{Delta(camera->x, rec->Ipos_X) * rec->coslat, Delta(camera->y, rec->Ipos_Y), Delta(camera->z, rec->Ipos_Z), 0.0};
    s.distance = std::sqrt(s.east * s.east + s.north * s.north + s.up * s.up);
    return s;
}

// Keeps an outside camera clear of the terrain under the camera itself: the floors each camera
// keeps over the ground under the craft leave it inside a hill that rises between them. True when
// it had to rise.
bool KeepAboveGround(camera_rec* camera)
{
    terrain_point ground{};
    if (!zephro_terrain_height_at(static_cast<uint32_t>(camera->x), static_cast<uint32_t>(camera->y), &ground)) return false;
    const double floor = ground.ground_height + kGroundMargin;
    if (camera->z >= floor) return false;
    camera->z = WrapToInt32(floor);
    return true;
}

// A camera on a crashed craft stands back from its explosion, twice as far as the fire and smoke
// reach: inside them it would see a wall of smoke or the burnt ground around it and nothing else,
// and from their edge they would fill the view. It keeps what its own rule made of it: its bearing
// from the wreck and the angle at which it looks down on the crash point, so that an orbit camera
// high over the wreck still looks down on it and each camera shows its own view. The steeper it
// looks down, the further it stands back (up to three more reaches straight down), so that the
// burnt ground does not fill the view; it looks down no steeper than 60 degrees, clear of the
// smoke over the wreck. A camera level with the crash point or below it keeps its height. While
// the blast rises it is a wall as wide as the reach and wider than the view: a camera stands back
// until its rim shows no higher over the crash point, where the camera looks, than a third of the
// way from the middle of the view to its top, so that the sky stays in view. True when it had to
// move.
bool StandBackFromTheWreck(const craft* rec, camera_rec* camera)
{
    const double reach = zephro_explosion_reach(*rec);
    if (!(reach > 0.0)) return false;
    Sight s = SightOf(rec, camera);
    double along = std::hypot(s.east, s.north);
    const bool over = along < kMinDistance;
    const double height = Delta(camera->z, rec->explosion.z);
    // A camera right over the wreck has no angle to keep: it backs away level.
    const double elevation = over || height <= 0.0 ? 0.0 : std::min(std::atan2(height, along), kSteepestOverTheWreck);
    double want = std::max(kWreckStandOff, (kWreckStandOff + kSteepStandOff * std::sin(elevation)) * std::cos(elevation)) * reach;
    // From any camera at or above the ground the rim shows over the crash point by no more than its
    // height over it divided by the distance to the near rim (as tangents).
    const double wall = zephro_explosion_blast_top(*rec);
    const double slope = std::tan(G.field_of_view * kPi / 360.0) * kBlastRimShare;
    if (wall > 0.0 && slope > 0.0) want = std::max(want, reach + wall / slope);
    // In a narrow view (a square or upright window) the burnt ground and the smoke over it would
    // still fill the view's width from there: the camera stands back until the reach on either
    // side of the crash point spans no more than four fifths of the view's width.
    const double across = std::tan(G.field_of_view * kPi / 360.0) * zephro_view_aspect();
    if (across > 0.0) want = std::max(want, reach / (kWreckWidthShare * across));
    if (along >= want) return false;
    if (over) {
        // Over the wreck: back away from where the camera looks.
        const double heading = camera->rot_z / kAngleScale;
        s.east = std::sin(heading);
        s.north = -std::cos(heading);
        along = 1.0;
    }
    const double k = want / along;
    camera->x = WrapToInt32(rec->Ipos_X + s.east * k * rec->coslat_inv);
    camera->y = WrapToInt32(rec->Ipos_Y + s.north * k);
    if (elevation > 0.0) camera->z = WrapToInt32(rec->explosion.z + want * std::tan(elevation));
    return true;
}

// Turns the camera to look at the craft from where it stands.
void LookAtTheCraft(const craft* rec, camera_rec* camera)
{
    const Sight s = SightOf(rec, camera);
    const double along = std::hypot(s.east, s.north);
    if (!(s.distance > 0.0)) return;
    camera->rot_x = WrapToInt32(std::atan2(-s.up, along) * kAngleScale);
    // Heading 0 looks north and grows toward the west.
    if (along > 0.0) camera->rot_z = WrapToInt32(-std::atan2(-s.east, -s.north) * kAngleScale);
    camera->rot_y = 0;
}

// What every outside camera keeps wherever its own rule puts it: clear of a wreck's fire and
// smoke and of the ground, and looking at the craft when either moved it. Gives the distance to
// the craft the near plane follows.
double Settle(const craft* rec, camera_rec* camera, double distance)
{
    bool raised = KeepAboveGround(camera);
    const bool backed = StandBackFromTheWreck(rec, camera);
    if (backed) raised = KeepAboveGround(camera) || raised;
    if (!backed && !raised) return distance;
    LookAtTheCraft(rec, camera);
    return SightOf(rec, camera).distance;
}

// The step of the chase and orbit distance commands, chosen by the distance in feet.
double DistanceStep(double feet)
{
    if (feet > 1000.0) return 250.0;
    if (feet > 200.0) return 50.0;
    return 5.0;
}

double OrbitDistance() { return std::max(G.orbit_distance, kMinDistance); }

// Offsets and angles of the orbit camera from the current distance, azimuth and elevation.
void OrbitDerive()
{
    double sin_az = 0, cos_az = 0, sin_el = 0, cos_el = 0;
    zephro_sincos(G.orbit_azimuth, &sin_az, &cos_az);
    zephro_sincos(G.orbit_elevation, &sin_el, &cos_el);
    const double distance = OrbitDistance();
    g_state.offset[0] = sin_az * cos_el * distance;
    g_state.offset[1] = cos_az * cos_el * distance;
    g_state.offset[2] = sin_el * distance;
    g_state.orbit_heading = WrapToInt32((kPi - G.orbit_azimuth) * kAngleScale);
    g_state.orbit_pitch = WrapToInt32(-G.orbit_elevation * kAngleScale);
}

// Where the orbit camera should stand: at the offsets from the craft, at least 5 ft above the
// ground under it.
void OrbitTarget(const craft* rec, double target[3])
{
    target[0] = rec->Ipos_X + g_state.offset[0] * rec->coslat_inv;
    target[1] = rec->Ipos_Y + g_state.offset[1];
    target[2] = std::max(rec->Ipos_Z + g_state.offset[2], rec->ground_height + 135.0);
}

void TowerDefaultStart(const craft* rec)
{
    G.tower_init[0] = rec->Ipos_X;
    G.tower_init[1] = WrapToInt32(rec->Ipos_Y - kTowerStep);
    G.tower_init[2] = WrapToInt32(rec->Ipos_Z + 1345.760756);
}

void TowerScaleFromPosition() { g_state.tower_scale = 1.0 - std::abs(G.tower_y / 884736000.0 - 1.0); }

void TowerMove(double east, double north)
{
    G.tower_x = WrapToInt32(G.tower_x + east / g_state.tower_scale);
    G.tower_y = WrapToInt32(G.tower_y + north);
    TowerScaleFromPosition();
}

void DragHook(int, int) {}

}  // namespace

camera_state& zephro_camera_state() { return g_state; }

void zephro_camera_state_reset() { g_state = StartState(); }

void zephro_camera_install_hooks()
{
    EntityHooks& hooks = EntityDatabaseHooks();
    hooks.chase_place = [](craft* rec) { zephro_chase_place(rec, &G.eye); };
    hooks.chase_select = zephro_chase_select;
    hooks.orbit_select = zephro_orbit_select;
    hooks.tower_select = zephro_tower_select;
    // The Environment block steps the external camera after each of its steps; without these
    // the camera stays where it was placed and the craft flies out of sight.
    EnvironmentHooks& environment = CBEnvironmentHooks();
    environment.chase_update = zephro_chase_update;
    environment.orbit_update = zephro_orbit_update;
    environment.tower_update = zephro_tower_update;
    NetworkRemoteHooks().camera_update = [](craft* rec) { zephro_camera_update(rec, &G.eye, &G.hud_data); };
}

void zephro_camera_update(craft* rec, camera_rec* camera, hud_data_rec* hud)
{
    if (G.camera_type == 2 || G.camera_type == 3)
        zephro_orbit_update(rec, camera, hud);
    else if (G.camera_type == 4)
        zephro_tower_update(rec, camera, hud);
    else
        zephro_chase_update(rec, camera, hud);
}

// ---- Selecting ----

static void SelectCamera(void (*place)(craft*, camera_rec*))
{
    craft* viewed = G.view_craft;
    if (!viewed) return;
    G.eye.external = 1;
    G.eye.camera_type = G.camera_type;
    place(viewed, &G.eye);
    zephro_terrain_page_in(static_cast<uint32_t>(viewed->Ipos_X), static_cast<uint32_t>(viewed->Ipos_Y));
    G.view_craft = viewed;
}

void zephro_chase_select()
{
    if (!G.view_craft) return;
    G.camera_type = 1;
    SelectCamera(zephro_chase_place);
}

void zephro_orbit_select() { SelectCamera(zephro_orbit_place); }

void zephro_tower_select()
{
    if (!G.view_craft) return;
    G.camera_type = 4;
    SelectCamera(zephro_tower_place);
}

// ---- Trailview ----

void zephro_chase_place(craft* rec, camera_rec* camera)
{
    if (!rec || !camera) return;
    const double c = rec->coslat;
    const double v[3] = {rec->vel[0] * c, rec->vel[1], rec->vel[2]};
    const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const double chase = G.chase_distance;

    if (craft_kind(rec->status) == 0x8000 || speed < kSlowSpeed) {
        // Slow or a released section: due south of the craft, 50 ft higher, looking north.
        camera->x = rec->Ipos_X;
        camera->y = WrapToInt32(rec->Ipos_Y - chase);
        camera->z = WrapToInt32(rec->Ipos_Z + 1345.0);
        camera->rot_x = WrapToInt32(std::atan(-1345.0 / chase) * kAngleScale);
        camera->rot_y = 0;
        camera->rot_z = 0;
    } else {
        const double k = chase / speed;
        camera->x = WrapToInt32(rec->Ipos_X - (v[0] * k) / c);
        camera->y = WrapToInt32(rec->Ipos_Y - v[1] * k);
        // Never lower than 50 ft above the ground under the craft.
        camera->z = WrapToInt32(rec->Ipos_Z - std::min(v[2] * k, static_cast<double>(rec->Ipos_Z) - rec->ground_height - 1345.0));
        const int32_t pitch = rec->ang[0] & 0xFFFF;
        if (pitch <= 0x4000 || pitch >= 0xC000) {
            camera->rot_x = rec->ang[0];
            camera->rot_z = rec->ang[2];
        } else {  // past the vertical
            camera->rot_x = platform::WrapInt32(0x8000 - int64_t{rec->ang[0]});
            camera->rot_z = platform::WrapInt32(int64_t{rec->ang[2]} + 0x8000);
        }
        camera->rot_y = 0;
    }
    FinishCamera(camera, Settle(rec, camera, chase));
}

void zephro_chase_update(craft* rec, camera_rec* camera, hud_data_rec* hud)
{
    if (!rec || !camera) return;
    const double c = rec->coslat;
    const double chase = G.chase_distance;
    double d[3] = {Delta(rec->Ipos_X, camera->x) * c, Delta(rec->Ipos_Y, camera->y), Delta(rec->Ipos_Z, camera->z)};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0) {
        const double k = chase / length;
        for (double& component : d) component *= k;
    }

    const double up = std::min(d[2], static_cast<double>(rec->Ipos_Z) - rec->ground_height - 1345.0);
    camera->x = WrapToInt32(rec->Ipos_X - d[0] / c);
    camera->y = WrapToInt32(rec->Ipos_Y - d[1]);
    camera->z = WrapToInt32(rec->Ipos_Z - up);

    // Turn toward the craft by the fraction f of the angular error each step.
    const double period = hud ? hud->frame_msec : 0;
    const double f = std::min(G.chase_gain * period * 0.001, 1.0);
    const double seen[3] = {d[0], d[1], up};
    const float(*rows)[4] = camera->attitude;
    const double along_up = rows[2][0] * seen[0] + rows[2][1] * seen[1] + rows[2][2] * seen[2];
    const double along_right = rows[0][0] * seen[0] + rows[0][1] * seen[1] + rows[0][2] * seen[2];
    camera->rot_x = WrapToInt32(camera->rot_x + f * kAngleScale * along_up / chase);
    camera->rot_z = WrapToInt32(camera->rot_z - f * kAngleScale * along_right / chase);
    camera->rot_y = 0;
    FinishCamera(camera, Settle(rec, camera, chase));
}

void zephro_chase_nearer()
{
    const double feet = G.chase_distance / kUnitsPerFoot;
    G.chase_distance = WrapToInt32(std::max((feet - DistanceStep(feet)) * kUnitsPerFoot, kChaseMin));
}

void zephro_chase_farther()
{
    const double feet = G.chase_distance / kUnitsPerFoot;
    G.chase_distance = WrapToInt32(std::min((feet + DistanceStep(feet)) * kUnitsPerFoot, kChaseMax));
}

// ---- Orbitview ----

void zephro_orbit_place(craft* rec, camera_rec* camera)
{
    if (!rec || !camera) return;
    if (g_state.orbit_first) {
        g_state.orbit_first = 0;
        G.orbit_distance = g_state.saved_distance * kUnitsPerFoot;
        G.orbit_elevation = g_state.saved_elevation * 0.017453292;
        G.orbit_azimuth = g_state.saved_azimuth * 0.017453292;
        camera->rot_y = 0;
    }
    g_state.varying = G.camera_type == 2 ? 1 : 0;

    // The offsets follow the settings now, so the camera never starts inside the craft.
    OrbitDerive();
    double target[3];
    OrbitTarget(rec, target);
    camera->x = WrapToInt32(target[0]);
    camera->y = WrapToInt32(target[1]);
    camera->z = WrapToInt32(target[2]);
    camera->rot_x = g_state.orbit_pitch;
    camera->rot_z = g_state.orbit_heading;

    g_state.factor_h = std::pow(0.9, camera->smooth_n);
    g_state.factor_v = std::pow(0.9, camera->smooth_m);
    g_state.restart = 1;
    FinishCamera(camera, Settle(rec, camera, OrbitDistance()));
}

void zephro_orbit_update(craft* rec, camera_rec* camera, hud_data_rec*)
{
    if (!rec || !camera) return;
    if (G.camera_type == 3) g_state.varying = 0;
    if (g_state.varying == 1) {
        G.orbit_azimuth_set = G.orbit_azimuth;
        g_state.varying = 2;
    }
    // Armed: the camera keeps its bearing relative to the craft's nose.
    if (g_state.varying == 2) G.orbit_azimuth = G.orbit_azimuth_set - rec->ang[2] / 10430.37835;

    OrbitDerive();
    double target[3];
    OrbitTarget(rec, target);
    if (g_state.restart) {
        g_state.restart = 0;
        for (int i = 0; i < 3; ++i) g_state.smoothed[i] = WrapToInt32(target[i]);
    }
    const double factor[3] = {g_state.factor_h, g_state.factor_h, g_state.factor_v};
    for (int i = 0; i < 3; ++i) {
        const double step = Delta(WrapToInt32(target[i]), g_state.smoothed[i]);
        g_state.smoothed[i] = WrapToInt32(g_state.smoothed[i] + step * factor[i]);
    }
    camera->x = g_state.smoothed[0];
    camera->y = g_state.smoothed[1];
    camera->z = g_state.smoothed[2];
    camera->rot_x = g_state.orbit_pitch;
    camera->rot_z = g_state.orbit_heading;
    FinishCamera(camera, Settle(rec, camera, OrbitDistance()));
}

void zephro_orbit_left()
{
    double& azimuth = g_state.varying == 2 ? G.orbit_azimuth_set : G.orbit_azimuth;
    azimuth += 0.052359876;
}

void zephro_orbit_right()
{
    double& azimuth = g_state.varying == 2 ? G.orbit_azimuth_set : G.orbit_azimuth;
    azimuth -= 0.052359876;
}

void zephro_orbit_up() { G.orbit_elevation = std::min(G.orbit_elevation + 0.034906584, kPi / 2); }

void zephro_orbit_down() { G.orbit_elevation = std::max(G.orbit_elevation - 0.034906584, -kPi / 2); }

void zephro_orbit_nearer()
{
    const double feet = G.orbit_distance / kUnitsPerFoot;
    G.orbit_distance = std::max(feet - DistanceStep(feet), 1.0) * kUnitsPerFoot;
}

void zephro_orbit_farther()
{
    const double feet = G.orbit_distance / kUnitsPerFoot;
    G.orbit_distance = std::max(feet + DistanceStep(feet), 1.0) * kUnitsPerFoot;
}

void zephro_orbit_get()
{
    g_state.saved_distance = G.orbit_distance / kUnitsPerFoot;
    g_state.saved_elevation = G.orbit_elevation / 0.017453292;
    g_state.saved_azimuth = G.orbit_azimuth / 0.017453292;
}

// ---- Pylonview ----

void zephro_tower_place(craft* rec, camera_rec* camera)
{
    if (!rec || !camera) return;
    if (G.scripted_camera || g_state.tower_first) {
        // The camera script gives its tower as east, north, height; a north of 0 gives none.
        if (G.scripted_camera && G.scripted_tower[1] != 0) {
            G.tower_init[0] = G.scripted_tower[0];
            G.tower_init[1] = G.scripted_tower[1];
            G.tower_init[2] = G.scripted_tower[2];
        } else {
            TowerDefaultStart(rec);
        }
        g_state.tower_scale = rec->coslat;
        zephro_tower_reset();
        g_state.tower_first = 0;
    }
    zephro_tower_update(rec, camera, nullptr);
}

void zephro_tower_update(craft* rec, camera_rec* camera, hud_data_rec*)
{
    if (!rec || !camera) return;
    const double s = g_state.tower_scale;
    const double d[3] = {Delta(rec->Ipos_X, G.tower_x) * s, Delta(rec->Ipos_Y, G.tower_y), Delta(rec->Ipos_Z, G.tower_z)};
    const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);

    // A tower standing at the craft has no direction to it: the last angles stay.
    if (distance > 0) {
        double bearing = d[0] >= 0 ? kPi / 2 : -kPi / 2;
        if (d[1] != 0) bearing = std::atan(d[0] / d[1]) + (d[1] < 0 ? kPi : 0.0);
        g_state.tower_bearing = static_cast<float>(bearing);
        g_state.tower_elevation = static_cast<float>(std::asin(d[2] / distance));
    }
    g_state.tower_distance = std::max(distance, kMinDistance);

    const double zoom = G.tower_zoom;
    camera->z = WrapToInt32(std::max(G.tower_z + d[2] * zoom, rec->ground_height + 405.0));
    camera->x = WrapToInt32(G.tower_x + d[0] * zoom / s);
    camera->y = WrapToInt32(G.tower_y + d[1] * zoom);
    camera->rot_x = WrapToInt32(g_state.tower_elevation * kAngleScale);
    camera->rot_z = WrapToInt32(-g_state.tower_bearing * kAngleScale);
    // The near plane follows the zoomed camera's own distance: the tower's would lie beyond the
    // craft from a zoom of two thirds on and cut the craft out of the view.
    const double seen[3] = {Delta(rec->Ipos_X, camera->x) * s, Delta(rec->Ipos_Y, camera->y), Delta(rec->Ipos_Z, camera->z)};
    FinishCamera(camera, Settle(rec, camera, std::sqrt(seen[0] * seen[0] + seen[1] * seen[1] + seen[2] * seen[2])));
}

void zephro_tower_left()
{
    const double b = g_state.tower_bearing;
    TowerMove(-std::cos(b) * kTowerStep, std::sin(b) * kTowerStep);
}

void zephro_tower_right()
{
    const double b = g_state.tower_bearing;
    TowerMove(std::cos(b) * kTowerStep, -std::sin(b) * kTowerStep);
}

void zephro_tower_up() { G.tower_z = WrapToInt32(G.tower_z + 2691.0); }

void zephro_tower_down() { G.tower_z = std::max(WrapToInt32(G.tower_z - 2691.0), 0); }

void zephro_tower_nearer()
{
    const double b = g_state.tower_bearing, d = 0.3 * g_state.tower_distance;
    TowerMove(std::sin(b) * d, std::cos(b) * d);
}

void zephro_tower_farther()
{
    const double b = g_state.tower_bearing, d = 0.3 * g_state.tower_distance;
    TowerMove(-std::sin(b) * d, -std::cos(b) * d);
}

void zephro_tower_zoom_in()
{
    double zoom = G.tower_zoom + 0.1;
    if (zoom > 0.9) zoom *= 0.92;
    G.tower_zoom = std::min(zoom, 0.99);
}

void zephro_tower_zoom_out() { G.tower_zoom = std::max(G.tower_zoom - 0.1, 0.0); }

void zephro_tower_reset()
{
    G.tower_x = G.tower_init[0];
    G.tower_y = G.tower_init[1];
    G.tower_z = G.tower_init[2];
    G.tower_zoom = 0.0;
}

void zephro_tower_to_craft()
{
    const craft* viewed = G.view_craft;
    if (!viewed) return;
    zephro_tower_set_start(viewed->Ipos_X, viewed->Ipos_Y, viewed->Ipos_Z);
}

void zephro_tower_set_start(int32_t x, int32_t y, int32_t z)
{
    G.tower_init[0] = x;
    G.tower_init[1] = y;
    G.tower_init[2] = z;
    zephro_tower_reset();
}

void zephro_view_drag(int dx, int dy)
{
    if (G.view_craft) DragHook(dx, dy);
}
