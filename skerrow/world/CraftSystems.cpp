/*
 * Runs the onboard systems of craft records: store stations, ground service, component releases,
 * landing gear and gun rounds. zephro_craft_systems_record steps one craft's gear and gun, then
 * zephro_craft_systems_world moves the rounds held in G and works off releases for the whole list.
 * Launches and reloads keep station_count, store_weight and weight in step, and ground service
 * repairs damage before it reloads. Records are added and deleted through the entity database,
 * which relinks them, so walks that may do either take the next pointer first.
 */
#include "world/CraftSystems.h"

#include <cmath>

#include "engine/MessageReporter.h"
#include "platform/WorldUnits.h"
#include "world/Collisions.h"
#include "world/EntityDatabase.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"
#include "world/LaunchModels.h"
#include "world/PilotControls.h"

namespace {

constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kFeetPerUnit = 0.037153706;
constexpr double kGravityUnits = 865.9701313;  // 32.174 ft/s2 in height units
constexpr uint32_t kCanopyBit = 0x1u;
constexpr uint32_t kEngineBit = 0x2u;
constexpr int kGunFiring = 0x2;
constexpr int kKindSection = 0x8000;

bool IsLocal(const craft* rec) { return (rec->status & kStatusLocal) != 0; }
bool IsExploding(const craft* rec) { return (rec->status & kStatusExploding) != 0; }

// Subtracts as unsigned so that a clock that wraps past the int32 range still gives the true span:
// 0x80000005 minus 0x7FFFFFFB is 10. A clock that was set back gives a negative result, which
// callers have to handle.
int32_t Elapsed(int32_t now, int32_t then)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// The store type of a station, or null for a gun station or a type outside the table.
const craft_type_rec* StoreOf(craft_type_rec** types, const craft_station_rec& station)
{
    return station.store_type == -1 ? nullptr : zephro_craft_type(types, station.store_type);
}

// Weight of one salvo of a station's stores, 0 for stores too heavy to count.
float SalvoWeight(craft_type_rec** types, const craft_station_rec& station)
{
    const craft_type_rec* store = StoreOf(types, station);
    if (!store || store->wh >= kUncountedStoreWeight) return 0.0f;
    return store->wh * station.salvo;
}

bool CanLaunch(const craft* rec, int s)
{
    return rec->geom && rec->geom->stations[s].salvo >= 1 && rec->station_count[s] != 0;
}

// Reloads the first station whose count differs from the craft type's, testing stations from
// both ends alternately (0, 9, 1, 8, ...). Returns whether one was reloaded.
bool ReloadOne(craft* rec, craft_type_rec** types)
{
    if (!rec->geom) return false;
    for (int i = 0; i < 10; ++i) {
        for (const int s : {i, 9 - i}) {
            const craft_station_rec& station = rec->geom->stations[s];
            if (rec->station_count[s] == station.count) continue;
            rec->station_count[s] = station.count;
            rec->store_weight += SalvoWeight(types, station);
            return true;
        }
    }
    return false;
}

// Counts off one launch from the selected station. A salvo of several stores lowers the count by
// one, and a gun station changes no weight because it carries no store. The selection is read
// here, so zephro_station_next may run only afterwards.
void Launched(craft* rec, craft_type_rec** types)
{
    const int s = rec->station;
    if (s < 0 || s > 9 || !rec->geom) return;
    rec->station_count[s] -= 1;
    const craft_station_rec& station = rec->geom->stations[s];
    if (station.store_type != -1) {
        zephro_weight_update(rec);
        rec->store_weight -= SalvoWeight(types, station);
    }
}

// Deletes every released section that shows the given component.
void DeleteSections(uint32_t bit)
{
    for (craft* c = G.craft_list; c;) {
        craft* next = c->next;
        if (craft_kind(c->status) == kKindSection && (c->system_bits & bit)) zephro_dbm_delete(c);
        c = next;
    }
}

// Repairs the lowest destroyed component of a craft standing on the ground.
void RepairOne(craft* rec)
{
    rec->ang[0] = rec->ang[1] = 0;
    // Isolates the lowest set bit by two's complement: damage 0x1802 gives 0x2 and leaves 0x1800
    // for later calls, where 0x800 comes next. The caller makes sure that damage is not zero.
    const uint32_t bit = rec->damage & (~rec->damage + 1u);
    rec->damage &= ~bit;
    rec->system_bits |= bit;
    if (bit & kGearLegBits) rec->Ipos_Z = platform::WrapToInt32(static_cast<double>(rec->Ipos_Z) + 60.0);
    if (bit == kCanopyBit) rec->status = static_cast<int16_t>(rec->status & ~kStatusEjected);
    if (bit == kEngineBit) zephro_controls_reset();
    DeleteSections(bit);
    if (rec->damage == 0) rec->status = static_cast<int16_t>(static_cast<uint16_t>(rec->status) & ~0x8040u);
}

void CountSortie()
{
    const int slot = G.mode == 0 ? 0 : G.mode == 2 ? 1 : G.mode == 6 ? 2 : -1;
    if (slot >= 0) G.sortie_count[slot] += 1;
}

// One release request bit of a craft; bits and damage are the craft's words being built up.
void ReleaseOne(craft* rec, int bit, uint32_t& bits, uint32_t& damage)
{
    const uint32_t m = 1u << bit;
    if (bit == 0) {
        rec->status = static_cast<int16_t>(rec->status | kStatusEjected);
        damage |= kCanopyBit | kEngineBit;
        bits &= ~kCanopyBit;
    } else if (bit == 10) {
        // Doors that are not showing at this moment count as lost: with only 0x4000 showing,
        // damage gains 0x18000. Doors that are showing stay undamaged.
        damage |= kGearDoorBits & ~bits;
    } else if (m & kGearLegBits) {
        if (craft* section = zephro_dbm_add(1)) zephro_spawn_section(section, rec, m);
        damage |= m;
        bits &= ~m;
    }
}

// Earth offset (world units, east already scaled) of a body offset in feet.
void BodyToEarth(const craft* rec, const double body[3], double out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = (rec->axes[0][c] * body[0] + rec->axes[1][c] * body[1] + rec->axes[2][c] * body[2]) * kUnitsPerFoot;
    out[0] *= rec->coslat_inv;
}

// A remote craft near enough to the viewed craft for its rounds to matter here.
bool NearViewedCraft(const craft* rec)
{
    const craft* view = G.view_craft;
    if (!view) return false;
    const double dz = std::fabs(static_cast<double>(rec->Ipos_Z) - view->Ipos_Z);
    const double dy = std::fabs(static_cast<double>(rec->Ipos_Y) - view->Ipos_Y);
    const double dx = std::fabs(static_cast<double>(rec->Ipos_X) - view->Ipos_X);
    // A box test, with 710561 units being about 26,400 feet on each axis. East distances are
    // larger by coslat_inv in world units, so their bound is widened by the same factor.
    return dz <= 710561.0 && dy <= 710561.0 && dx <= 710562.0 * rec->coslat_inv;
}

void LaunchRound(const craft* rec, int s)
{
    double offset[3] = {0.0, 0.0, 0.0};
    if (rec->geom) {
        const craft_station_rec& station = rec->geom->stations[s];
        const double body[3] = {station.offset_x[0], station.offset_y[0], station.offset_z[0]};
        BodyToEarth(rec, body, offset);
    }
    double v[3];
    for (int c = 0; c < 3; ++c) v[c] = rec->axes[1][c] * kRoundSpeed;
    v[0] *= rec->coslat_inv;
    for (int c = 0; c < 3; ++c) v[c] += rec->vel[c];

    // The rounds form a ring of 64 slots, so a new round takes over the slot that comes up even if
    // its old round still flies. The double remainder keeps a negative counter in range: -1 gives
    // 63.
    const int n = ((G.rounds_next % 64) + 64) % 64;
    gun_round_rec& round = G.rounds[n];
    const int32_t position[3] = {rec->Ipos_X, rec->Ipos_Y, rec->Ipos_Z};
    int32_t* out[3] = {&round.x, &round.y, &round.z};
    // Starts the round half an interval back along its velocity. At an interval of 0.1 s and from
    // a craft standing still, that is 4737 units, or 176 feet, behind the station's offset.
    const double half = 0.5 * rec->collision_interval_s;
    for (int c = 0; c < 3; ++c)
        *out[c] = platform::WrapToInt32(static_cast<double>(position[c]) + offset[c] - half * v[c]);
    round.vx = static_cast<float>(v[0]);
    round.vy = static_cast<float>(v[1]);
    round.vz = static_cast<float>(v[2]);
    round.state = 1;
    round.fired_at = G.sim_clock;
    G.rounds_shooter[n] = rec->entity_number;
    // With no round in flight the clock is set to now, so the first move does not charge the round
    // for idle time. While others fly it must stay, or they would lose the time since their last
    // move.
    if (!G.rounds_active) G.rounds_clock = G.sim_clock;
    G.rounds_active = 1;
    G.rounds_next = (n + 1) % 64;
}

// Distance in feet from a craft to the path a round took this step (a to b, world units).
double DistanceToPath(const craft* c, const double a[3], const double b[3])
{
    const double scale[3] = {c->coslat * kFeetPerUnit, kFeetPerUnit, kFeetPerUnit};
    const double p[3] = {static_cast<double>(c->Ipos_X), static_cast<double>(c->Ipos_Y), static_cast<double>(c->Ipos_Z)};
    double d[3], w[3], dd = 0.0, dw = 0.0;
    for (int i = 0; i < 3; ++i) {
        d[i] = (b[i] - a[i]) * scale[i];
        w[i] = (p[i] - a[i]) * scale[i];
        dd += d[i] * d[i];
        dw += d[i] * w[i];
    }
    // Clamping t to 0..1 keeps the nearest point between a and b. For a 350 foot step with the
    // craft 100 feet along and 20 feet aside, t is 35000 / 122500 = 0.286 and the distance is 20.
    // A round that did not move has dd 0 and is measured from a.
    const double t = dd > 0.0 ? std::fmin(1.0, std::fmax(0.0, dw / dd)) : 0.0;
    double r2 = 0.0;
    for (int i = 0; i < 3; ++i) r2 += (w[i] - t * d[i]) * (w[i] - t * d[i]);
    return std::sqrt(r2);
}

// The local craft a round's path passes through this step, if any (never its shooter).
craft* RoundTarget(int n, const double a[3], const double b[3])
{
    if (G.mode == 4 || G.mode == 5) return nullptr;
    for (craft* c = G.craft_list; c; c = c->next) {
        if (!IsLocal(c) || !(c->status & kStatusAlive) || IsExploding(c)) continue;
        if ((craft_kind(c->status) & 0x1000) || c->entity_number == G.rounds_shooter[n]) continue;
        // Takes the first match in list order, not the nearest. The whole step is tested because a
        // round at 3,520 ft/s covers 352 feet in 0.1 s and could jump over a craft if only its end
        // points counted. A craft of radius 0 cannot be hit.
        if (c->radius > 0.0f && DistanceToPath(c, a, b) < c->radius) return c;
    }
    return nullptr;
}

void MoveRound(int n, double dt)
{
    gun_round_rec& round = G.rounds[n];
    if (static_cast<int64_t>(Elapsed(G.sim_clock, round.fired_at)) > kRoundLifeMs) {
        round.state = 2;
        return;
    }
    const double a[3] = {static_cast<double>(round.x), static_cast<double>(round.y), static_cast<double>(round.z)};
    round.vz = static_cast<float>(round.vz - dt * kGravityUnits);
    round.x = platform::WrapToInt32(round.x + std::trunc(dt * round.vx));
    round.y = platform::WrapToInt32(round.y + std::trunc(dt * round.vy));
    round.z = platform::WrapToInt32(round.z + std::trunc(dt * round.vz));
    const double b[3] = {static_cast<double>(round.x), static_cast<double>(round.y), static_cast<double>(round.z)};
    if (craft* hit = RoundTarget(n, a, b)) {
        round.state = 2;
        zephro_craft_hit(hit);
    }
}

}  // namespace

craft_type_rec* zephro_craft_type(craft_type_rec** types, int index)
{
    if (!types || index < 0 || index >= G.n_craft_types) return nullptr;
    return types[index];
}

void zephro_thrust_init(craft* rec)
{
    switch (craft_kind(rec->status)) {
    case 0: rec->thrust = 127; break;
    case 0x2000:
    case 0x4000: rec->thrust = 255; break;
    case 0x3000:
    case 0x6000:
    case 0x8000: rec->thrust = 0; break;
    default: break;
    }
}

void zephro_appearance(craft* rec)
{
    if (rec && IsLocal(rec)) zephro_thrust_init(rec);
}

void zephro_stations_init(craft* rec, craft_type_rec** types, int32_t* mode)
{
    if (!rec) return;
    rec->station = -1;
    const int32_t m = mode ? *mode : G.mode;
    // Modes 2 to 5 fill the store stations at once; in other modes they begin empty. Gun stations
    // of a local craft are loaded in every mode.
    const bool storesAtStart = m >= 2 && m <= 5;
    for (int s = 0; s < 10; ++s) {
        rec->station_count[s] = 0;
        if (!rec->geom || !IsLocal(rec)) continue;
        const craft_station_rec& station = rec->geom->stations[s];
        if (station.store_type != -1 && !storesAtStart) continue;
        rec->station_count[s] = station.count;
        // Adds to store_weight without resetting it, so the record must come in with none of its
        // stores counted yet.
        rec->store_weight += SalvoWeight(types, station);
    }
    rec->service_last = 0;
    rec->service_standing = 0;
    zephro_weight_update(rec);
}

void zephro_station_next(craft* rec)
{
    if (!rec) return;
    // The search does not wrap: with launchable stations 2 and 5, repeated calls give 2, 5, -1 and
    // then 2 again, so "no selection" is one of the stops.
    const int from = rec->station < 0 || rec->station > 9 ? 0 : rec->station + 1;
    for (int s = from; s < 10; ++s) {
        if (CanLaunch(rec, s)) {
            rec->station = s;
            return;
        }
    }
    rec->station = -1;
}

void zephro_station_check(craft* rec)
{
    if (!rec) return;
    const int s = rec->station;
    if (s > 9 || (s >= 0 && !CanLaunch(rec, s))) rec->station = -1;
}

void zephro_station_clear(craft* rec)
{
    if (rec) rec->station = -1;
}

void zephro_station_launched(craft* rec, craft_type_rec** types)
{
    if (!rec) return;
    Launched(rec, types);
    zephro_station_next(rec);
}

void zephro_station_launched_from(craft* rec, craft_type_rec** types)
{
    if (rec) Launched(rec, types);
}

void zephro_stations_refill(craft* rec, craft_type_rec** types)
{
    if (!rec || IsExploding(rec)) return;
    if (ReloadOne(rec, types)) zephro_weight_update(rec);
}

void zephro_ground_service(craft* rec, craft_type_rec** types, int32_t now)
{
    if (!rec || !types || G.n_craft_types <= 0) return;
    if ((rec->surface != 3 && rec->surface != 4) || IsExploding(rec)) return;
    const float* v = rec->dynamics.env.state_pub;
    if (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f) return;
    const int32_t since = Elapsed(now, rec->service_last);
    rec->service_last = now;
    // service_last has already moved to now, so after a gap of over 2 s, or a clock that was set
    // back, standing time restarts from this call.
    if (since > 2000 || since < 0) {
        rec->service_standing = 0;
        return;
    }
    rec->service_standing += since;
    const bool runway = rec->surface == 3;
    bool changed = false;
    if (rec->damage) {
        // Damage goes first, one component at a time. On surface 4 with two damaged components,
        // each takes more than 4 s of standing, and only then do reloads begin, one station after
        // each further wait of more than 1 s. Surface 3 uses 10 s and 4 s.
        if (rec->service_standing > (runway ? 10000 : 4000)) {
            RepairOne(rec);
            rec->service_standing = 0;
            changed = true;
        }
    } else if (rec->service_standing > (runway ? 4000 : 1000)) {
        changed = ReloadOne(rec, types);
        rec->service_standing = 0;
        // A pending altitude_event is used up by the first completed wait of an undamaged craft,
        // whether or not a station needed reloading, so it counts at most one sortie.
        if (G.altitude_event) {
            G.altitude_event = 0;
            CountSortie();
        }
    }
    if (changed) zephro_weight_update(rec);
}

void zephro_release_components(craft* list)
{
    for (craft* c = list; c;) {
        craft* next = c->next;
        if (IsLocal(c) && !IsExploding(c) && c->release && (c->system_bits & kReleaseEnableBit)) {
            // ReleaseOne works on copies, so the record keeps its old words while sections are
            // spawned. New sections enter at the head of G.craft_list, which this walk has already
            // passed, and are not visited.
            uint32_t bits = c->system_bits, damage = c->damage;
            for (int bit = 0; bit < 32; ++bit)
                if (c->release & (1u << bit)) ReleaseOne(c, bit, bits, damage);
            c->system_bits = bits;
            c->damage = damage;
            c->release = 0;
            zephro_craft_hook(c);
        }
        c = next;
    }
}

void zephro_gear_init(craft* rec)
{
    if (!rec || !IsLocal(rec) || craft_kind(rec->status) == 0xF000) return;
    rec->gear_command = 1;
    rec->gear_step = 4;
    rec->gear_fraction = 1.0f;
    rec->system_bits |= kGearBits;
}

void zephro_gear_toggle(craft* rec)
{
    // A wreck's gear moves no more, nor does that of an airframe broken up in the air.
    if (!rec || !IsLocal(rec) || IsExploding(rec)) return;
    if (rec == G.own_craft && rec->dynamics.env.broken_up) return;
    // A gear whose wheels carry the craft's weight stays down: retracted under load, it would drop
    // the craft on its belly.
    if (rec->gear_command == 1 && rec->gear_on_ground) {
        if (rec == G.own_craft) LogLine("Gear up refused: the wheels carry the craft's weight.");
        return;
    }
    if (rec->gear_command != 1) {
        rec->gear_command = 1;
        if (G.own_craft) G.own_craft->station = -1;
    } else {
        rec->gear_command = 0;
    }
}

void zephro_gear_step(craft* rec)
{
    if (!rec || !IsLocal(rec)) return;
    // Each step moves one pair of gear parts; a destroyed part neither shows nor adds its share,
    // but the step still counts. Pairs: nose door and leg (0x4800), port (0x9000), starboard (0x12000).
    struct part {
        uint32_t bit, blocked;
        float share;
    };
    static const part kDown[4][2] = {
        {{0x4000, 0x4800, 0.1f}, {0, 0, 0.0f}},
        {{0x8000, 0x9000, 0.1f}, {0x10000, 0x12000, 0.1f}},
        {{0x800, 0x4800, 0.3f}, {0, 0, 0.0f}},
        {{0x1000, 0x9000, 0.2f}, {0x2000, 0x12000, 0.2f}},
    };
    // Going up, the nose leg goes first and the main legs after it.
    static const int kUp[4] = {0, 1, 3, 2};
    const bool down = rec->gear_command == 1;
    if (down ? rec->gear_step >= 4 : rec->gear_step <= 0) return;
    if (rec->gear_step < 0 || rec->gear_step > 4) return;
    // Extension follows kDown and brings gear_fraction to 0.1, 0.3, 0.6 and 1.0. Full retraction
    // from step 4 starts with kUp[3], the nose leg, and goes to 0.7, 0.3, 0.1 and 0.
    const int moving = down ? rec->gear_step : kUp[rec->gear_step - 1];
    rec->gear_step += down ? 1 : -1;
    for (const part& p : kDown[moving]) {
        if (!p.bit || (rec->damage & p.blocked)) continue;
        if (down) {
            rec->system_bits |= p.bit;
            rec->gear_fraction += p.share;
        } else {
            rec->system_bits &= ~p.bit;
            rec->gear_fraction -= p.share;
        }
    }
}

void zephro_rounds_move()
{
    // The rounds fly on the simulation clock, so every caller of a frame may move them: only the
    // first finds time passed.
    const double dt = Elapsed(G.sim_clock, G.rounds_clock) * 0.001;
    // Moved on even with no rounds in flight. dt is negative after the clock was set back, and the
    // rounds then stand still for this call.
    G.rounds_clock = G.sim_clock;
    if (!G.rounds_active) return;
    bool moved = false;
    for (int n = 0; n < 64; ++n) {
        if (G.rounds[n].state != 1) continue;
        if (dt > 0.0) MoveRound(n, dt);
        moved = moved || G.rounds[n].state == 1;
    }
    G.rounds_active = moved ? 1 : 0;
}

void zephro_gun_fire(craft* rec, int firing)
{
    if (!rec) return;
    int s = 0;
    if (firing) {
        s = rec->station;
        const bool gun = s >= 0 && s <= 9 && rec->geom && rec->geom->stations[s].store_type == -1;
        if (!G.trigger || !gun || rec->station_count[s] == 0) {
            rec->status = static_cast<int16_t>(rec->status & ~kGunFiring);
            return;
        }
        rec->status = static_cast<int16_t>(rec->status | kGunFiring);
        // One round record stands for the whole burst: at an interval of 0.1 s, 0.1 * 66.666 is
        // cut to 6 rounds taken off the count, which stops at 0.
        const int32_t burst = static_cast<int32_t>(rec->collision_interval_s * 66.666);
        rec->station_count[s] = rec->station_count[s] > burst ? rec->station_count[s] - burst : 0;
        zephro_sound("20mm_burst");
    } else {
        // A craft of another station leaves a round for each call in which its status shows both
        // bits. No count is kept for it here, and the round starts from the offset of station 0.
        if ((rec->status & (kGunFiring | kStatusFromStation)) != (kGunFiring | kStatusFromStation)) return;
        if (!NearViewedCraft(rec)) return;
    }
    LaunchRound(rec, s);
}

void zephro_craft_systems_record(craft* rec)
{
    if (!rec) return;
    zephro_gear_step(rec);
    if (IsLocal(rec) && rec == G.own_craft) {
        zephro_gun_fire(rec, 1);
        // A trigger pull (Enter, or the joystick's fire button at a gun station) fires one burst.
        G.trigger = 0;
    } else if (!IsLocal(rec)) {
        zephro_gun_fire(rec, 0);
    }
}

void zephro_craft_systems_frame(craft* rec)
{
    // The craft goes first, so a round it fires is already in G when the rounds move. If it is the
    // only one in flight, its clock was just set and it stays put until the next frame.
    zephro_craft_systems_record(rec);
    zephro_craft_systems_world();
}

void zephro_craft_systems_world()
{
    zephro_rounds_move();
    zephro_stores_fly();
    zephro_release_components(G.craft_list);
}
