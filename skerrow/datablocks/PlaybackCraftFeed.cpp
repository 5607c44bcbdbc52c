// The playback entity's craft feed: binds a local craft record at run start and keeps it in step
// with the entity's current values once per rendered frame.
#include <algorithm>
#include <cmath>
#include <optional>

#include "datablocks/CBPlayBack.h"
#include "datablocks/PlaybackEntity.h"
#include "platform/WorldUnits.h"
#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "world/Atmosphere.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/Trigonometry.h"

namespace {


// Round half away from zero, then keep the 32-bit world unit.
int32_t RoundToUnits(double v) { return platform::WrapToInt32(v < 0 ? v - 0.5 : v + 0.5); }

craft_type_rec* CraftTypeRecord(int type)
{
    if (!G.craft_types || type < 0 || type >= G.n_craft_types) return nullptr;
    return G.craft_types[type];
}

void SetCoslat(craft* rec, double k)
{
    rec->coslat = static_cast<float>(k);
    rec->coslat_inv = k != 0.0 ? static_cast<float>(1.0 / k) : 0.0f;
}

void StationCheck(craft* rec)
{
    if (rec->station < 0 || rec->station > 9 || rec->station_count[rec->station] <= 0) rec->station = -1;
}

uint32_t WithTopByte(uint32_t color, uint32_t top) { return (color & 0x00FFFFFFu) | (top << 24); }

// The ground under the craft as the flown craft's ground test takes it: an airport's surface
// where one lies above the terrain. The HUD's height above ground then reads as it did in flight.
void GroundUnder(craft* rec)
{
    zephro_terrain_height(rec);
    const int32_t terrain = rec->ground_height;
    const uint8_t slopes[2] = {rec->state_pair[0], rec->state_pair[1]};
    const uint8_t surface = rec->surface;   // the ground test's business, not the feed's
    ports_surface(rec);
    rec->surface = surface;
    if (rec->ground_height < terrain) {
        rec->ground_height = terrain;
        rec->state_pair[0] = slopes[0];
        rec->state_pair[1] = slopes[1];
    }
}

}  // namespace

// Horizontal position of the current values (slots 1 and 2); returns k of the new position.
static double PlaceHorizontally(const CPlaybackEntity& e, const double* slots, craft* rec)
{
    if (e.Absolute) {
        rec->Ipos_Y = platform::WrapToInt32(slots[kSlotNorth]);
        rec->Ipos_X = platform::WrapToInt32(slots[kSlotEast]);
        return CPlaybackDataFile::LongitudeFactor(rec->Ipos_Y);
    }
    rec->Ipos_Y = platform::WrapToInt32(static_cast<double>(RoundToUnits(slots[kSlotNorth] * kHeightUnitsPerFoot)) +
                                        e.RefLatitude);
    const double k = CPlaybackDataFile::LongitudeFactor(rec->Ipos_Y);
    // East offsets in longitude feet need no correction; true feet widen with the latitude.
    const bool longitudeFeet = G.feet_to_longitude && !e.TrueEastFeet;
    double east = longitudeFeet ? slots[kSlotEast] * kHeightUnitsPerFoot
                                : (k != 0.0 ? slots[kSlotEast] / k * kHeightUnitsPerFoot : 0.0);
    rec->Ipos_X = platform::WrapToInt32(static_cast<double>(RoundToUnits(east)) + e.RefLongitude);
    return k;
}

void CPlaybackEntity::Attach(craft* record, int craftType)
{
    Craft = record;
    if (!record) return;
    craft* rec = record;
    const double* first = Rows.empty() ? Current.data() : Rows.front().Values.data();

    rec->craft_type = CraftTypeMapped ? platform::WrapToInt32(first[kSlotCraftType]) : craftType;
    rec->geom = CraftTypeRecord(rec->craft_type);
    rec->status = static_cast<int16_t>(rec->status | 0x1000);
    rec->system_bits = 0x7FFFFFFF;
    rec->system_bits2 = 0xFFFFFFFF;
    if (EntityDatabaseHooks().thrust_init) EntityDatabaseHooks().thrust_init(rec);
    rec->setup_word = 0;
    rec->damage = 0;
    rec->release = 0;
    rec->gear_command = 0;
    rec->gear_step = 0;

    // The landing limits the ground test and a crash read, as for a flown craft: a token fuel load
    // and the craft type's store weight; and the radius the collision and gun-round tests use. A
    // reused record keeps the last craft's values otherwise.
    rec->fuel_weight = 1.0f;
    rec->store_weight = rec->geom ? rec->geom->wh : 0.0f;
    rec->radius = rec->geom ? EntityDatabaseHooks().geometry_radius(rec->geom) : 0.0f;
    if (rec->geom)
        for (int i = 0; i < 3; ++i)
            rec->center_offset[i] = static_cast<int16_t>(platform::WrapToInt32(rec->geom->centre[i] * kHeightUnitsPerFoot));
    if (EntityDatabaseHooks().stations_init) EntityDatabaseHooks().stations_init(rec, G.craft_types, &G.mode);

    rec->ang[0] = platform::WrapToInt32(first[kSlotPitch] * kAngleUnitsPerDegree);
    rec->ang[1] = platform::WrapToInt32(first[kSlotRoll] * kAngleUnitsPerDegree);
    rec->ang[2] = platform::WrapToInt32(first[kSlotHeading] * kAngleUnitsPerDegree);
    for (float& r : rec->ang_rate) r = 0.0f;
    for (int i = 3; i < 12; ++i) rec->initial_state[i] = 0.0f;
    zephro_rotation_matrix(rec->ang[0], rec->ang[1], rec->ang[2], rec->axes);
    LastSelect = 0;
    Exploded = 0;

    const double k = PlaceHorizontally(*this, first, rec);
    SetCoslat(rec, k);   // the airport surface lookup measures along the latitude
    GroundUnder(rec);
    if (rec->ground_height < -9999) rec->ground_height = -9999;
    rec->Ipos_Z = platform::WrapToInt32(first[kSlotHeight] * kHeightUnitsPerFoot + rec->ground_height);
    rec->prev_pos[0] = rec->Ipos_X;
    rec->prev_pos[1] = rec->Ipos_Y;
    rec->prev_pos[2] = rec->Ipos_Z;

    SetCoslat(rec, k);
    for (float& v : rec->vel) v = 0.0f;
    for (float& c : rec->contact_state) c = 0.0f;
    rec->sent_status = static_cast<int16_t>(rec->status & 0xFE3F);
    rec->collision_interval = 50;
    rec->draw_arrays = draw_arrays_rec{};

    LastUpdateTime = 0.0;
    Cursor = FirstRow = 0;
    LastRow = Rows.empty() ? 0 : static_cast<int>(Rows.size()) - 1;

    const double scale = AllowGlobalScaling ? G.object_scale : 1.0;
    for (double& s : rec->scale) s = scale;
    for (uint32_t& c : rec->colors) c = 0xFF000000u;
    for (double& h : rec->hud_entries) h = 0.0;
    rec->caption = &Caption;
    rec->play_time = 0.0;
}

// The climb at the time being played, in feet per second: the files hold no vertical speed, and the
// difference of two frames' truncated heights would jitter by a height unit a frame. Each row's climb
// is the mean of the spans on either side of it (a span's own slope is the climb half a span later),
// and between two rows it goes from one to the other.
double CPlaybackEntity::ClimbRate() const
{
    const auto slope = [this](long i) {
        if (i < 0 || static_cast<size_t>(i) + 1 >= Rows.size()) return std::optional<double>();
        const CPlaybackRow& row = Rows[static_cast<size_t>(i)];
        const double span = Rows[static_cast<size_t>(i) + 1].Values[kSlotTime] - row.Values[kSlotTime];
        return span > 0.0 ? std::optional<double>(row.Deltas[kSlotHeight] / span) : std::optional<double>();
    };
    const auto atRow = [&slope](long i) {
        const std::optional<double> before = slope(i - 1), after = slope(i);
        if (before && after) return (*before + *after) / 2.0;
        return before ? *before : after.value_or(0.0);
    };
    const long i = Cursor;
    const std::optional<double> span = slope(i);
    if (!span) return 0.0;
    const double t0 = Rows[static_cast<size_t>(i)].Values[kSlotTime];
    const double width = Rows[static_cast<size_t>(i) + 1].Values[kSlotTime] - t0;
    const double fraction = std::clamp((Current[kSlotTime] - t0) / width, 0.0, 1.0);
    return atRow(i) + fraction * (atRow(i + 1) - atRow(i));
}

void CPlaybackEntity::UpdateCraft(double t, CBPlayBack* block)
{
    if (!Craft) {
        Report(2, 3, 0, "Playback error in dynamics play..", "");
        return;
    }
    craft* rec = Craft;
    const double* v = Current.data();

    GroundUnder(rec);
    rec->prev_pos[0] = rec->Ipos_X;
    rec->prev_pos[1] = rec->Ipos_Y;
    rec->prev_pos[2] = rec->Ipos_Z;
    rec->prev_ground_height = rec->ground_height;

    const double k = PlaceHorizontally(*this, v, rec);
    rec->Ipos_Z = platform::WrapToInt32(v[kSlotHeight] * kHeightUnitsPerFoot);
    if (AddAGLToAltitude) rec->Ipos_Z += rec->ground_height;
    if (SolidGround && rec->Ipos_Z - rec->ground_height <= 0) rec->Ipos_Z = rec->ground_height;

    const double dt = t - LastUpdateTime;
    LastUpdateTime = t;
    if (dt != 0.0) {
        rec->vel[0] = static_cast<float>((static_cast<double>(rec->Ipos_X) - rec->prev_pos[0]) / dt);
        rec->vel[1] = static_cast<float>((static_cast<double>(rec->Ipos_Y) - rec->prev_pos[1]) / dt);
        rec->vel[2] = static_cast<float>((static_cast<double>(rec->Ipos_Z) - rec->prev_pos[2]) / dt);
    }

    rec->ang[0] = platform::WrapToInt32(v[kSlotPitch] * kAngleUnitsPerDegree);
    rec->ang[1] = platform::WrapToInt32(v[kSlotRoll] * kAngleUnitsPerDegree);
    rec->ang[2] = platform::WrapToInt32(v[kSlotHeading] * kAngleUnitsPerDegree);
    rec->thrust = static_cast<uint8_t>(platform::WrapToInt32(v[kSlotEngine]) & 0xFF);
    rec->system_bits = static_cast<uint32_t>(platform::WrapToInt32(v[kSlotCraftMask]));
    rec->system_bits2 = static_cast<uint32_t>(platform::WrapToInt32(v[kSlotCraftMask2]));
    if (CraftTypeMapped) rec->craft_type = platform::WrapToInt32(v[kSlotCraftType]);
    // Straight up or down: nudge the pitch off the singular attitude.
    if ((rec->ang[0] & 0x7FFF) == 16384) rec->ang[0] += rec->ang_rate[0] >= 0.0f ? -1 : 1;
    zephro_rotation_matrix(rec->ang[0], rec->ang[1], rec->ang[2], rec->axes);

    for (int i = 0; i < 15; ++i) rec->surfaces[i] = v[kSlotSurface01 + i];

    hud_data_rec& hud = rec->hud_values;
    hud.speed = static_cast<float>(v[kSlotVelocity]);
    hud.mach = static_cast<float>(v[kSlotMach]);
    if (v[kSlotMach] == 0.0 && zephro_atm_sound_speed != 0.0f) hud.mach = static_cast<float>(v[kSlotVelocity] / zephro_atm_sound_speed);
    hud.alpha_deg = static_cast<float>(v[kSlotAlpha]);
    hud.alpha = static_cast<float>(v[kSlotAlpha] * 0.017453292);
    hud.beta_deg = static_cast<float>(v[kSlotBeta]);
    hud.beta = static_cast<float>(v[kSlotBeta] * 0.017453292);
    hud.load_factor = static_cast<float>(v[kSlotLoadFactor]);
    hud.altitude = platform::WrapToInt32(rec->Ipos_Z * 0.037153706);
    hud.vertical_speed = platform::WrapToInt32(ClimbRate() * 60.0);
    hud.pitch = rec->ang[0];
    hud.roll = rec->ang[1];
    hud.heading = rec->ang[2];
    zephro_atmosphere(hud.altitude);
    if (rec == G.view_craft) {
        G.hud_data.speed = hud.speed;
        G.hud_data.mach = hud.mach;
        G.hud_data.alpha = hud.alpha;
        G.hud_data.alpha_deg = hud.alpha_deg;
        G.hud_data.beta = hud.beta;
        G.hud_data.beta_deg = hud.beta_deg;
        G.hud_data.altitude = hud.altitude;
        G.hud_data.vertical_speed = hud.vertical_speed;
        G.hud_data.load_factor = hud.load_factor;
        G.hud_data.pitch = hud.pitch;
        G.hud_data.roll = hud.roll;
        G.hud_data.heading = hud.heading;
    }
    SetCoslat(rec, k);

    if (v[kSlotSelect] != LastSelect) {
        rec->station = platform::WrapToInt32(v[kSlotSelect]);
        StationCheck(rec);
        LastSelect = platform::WrapToInt32(v[kSlotSelect]);
    }
    if (v[kSlotLaunch] != 0.0) zephro_dbm_launch_from(rec);
    if (v[kSlotExplode] != 0.0 && !Exploded) {
        if (block) block->CrashCraft(rec);
        Exploded = 1;
    }

    const double scale = AllowGlobalScaling ? G.object_scale : 1.0;
    for (int i = 0; i < 3; ++i) rec->scale[i] = v[kSlotScaleX + i] * scale;

    const uint32_t top = static_cast<uint32_t>(255 - static_cast<int>(Transparency * 255.0)) & 0xFFu;
    if (ColorOffsetEntityEnable) {
        rec->colors[0] = WithTopByte(OffsetEntityColor, top);
    } else if (Transparency > 0.0) {
        rec->colors[0] = WithTopByte(0, top);
    } else {
        uint32_t c = static_cast<uint32_t>(platform::WrapToInt32(v[kSlotColorOffset]));
        rec->colors[0] = c == 0 ? 0xFF000000u : c;
    }
    const int enables[3] = {ColorFlightPathEnable, ColorRibbonPortEnable, ColorRibbonStarboardEnable};
    const uint32_t fixed[3] = {FlightPathColor, RibbonPortColor, RibbonStarboardColor};
    for (int i = 0; i < 3; ++i) {
        uint32_t c = enables[i] ? fixed[i] : static_cast<uint32_t>(platform::WrapToInt32(v[kSlotColorFlightPath + i]));
        rec->colors[1 + i] = WithTopByte(c, 0xFF);
    }
    rec->show_path = VisibleFlightPath;
    rec->want_path = VisibleFlightPath;
    rec->want_ribbons = VisibleRibbons;
    rec->want_shadow = VisibleShadow;
    rec->show_shadow = VisibleShadow;
    for (int i = 0; i < 4; ++i) rec->hud_entries[i] = v[kSlotHudEntry01 + i];
    rec->play_time = t;
}
