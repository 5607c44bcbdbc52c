/*
 * Turns the state of the viewed craft into the numbers, texts and positions that the drawing reads
 * from G. Each frame zephro_hud_update first decides which parts show; with none, it sets the
 * weapon mode to 0 and stops. Otherwise AimingMode picks the weapon mode and runs
 * zephro_hud_target, which leaves the target and the aim point as view ratios. The viewport, the
 * model matrix and zephro_hud_reference must follow in that order, because their result gives the
 * scale from ratios to HUD units that the later symbols use. A seeker's call of zephro_hud_target
 * writes the same targeting fields of G.
 */
#include "scene/Hud.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/WorldUnits.h"
#include "scene/SceneTransforms.h"
#include "world/Trigonometry.h"

// Ladder writes these three; when the update stops early they keep the values of an earlier frame.
float hud_ladder_shift_x = 0.0f;
float hud_ladder_shift_y = 0.0f;
float hud_ladder_roll = 0.0f;

namespace {

constexpr double kPi = 3.14159265358979323846;

template <size_t N>
void Format7(int32_t value, char (&out)[N])
{
    hud_format_int7(value, out, N);
}

// Saturates, because casting a double outside the int32 range is undefined. The comparisons are
// negated so that a NaN fails the first one and gives INT32_MIN.
int32_t Trunc(double v)
{
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// A figure shown on the HUD is rounded to the precision it is shown in, halves away from zero.
int32_t Nearest(double v) { return Trunc(std::round(v)); }

// Rounded to the nearest multiple of ten.
int32_t NearestTen(double v) { return Trunc(std::round(v / 10.0) * 10.0); }

// The shift makes the kind a small number, 0x2000 becoming 2. zephro_hud_target compares the
// unshifted value, so the two forms must not be mixed.
int CraftKindNibble(const craft* rec) { return craft_kind(rec->status) >> 12; }

// Forward body velocity of the published state, feet per second.
float ForwardSpeed(const craft* rec)
{
    return (rec->status & kStatusLocal) ? rec->dynamics.env.vel_body[1] : rec->dynamics.remote.vel_body[1];
}

// Null for an index outside the table or before the table exists; callers have to check.
const craft_type_rec* TypeOf(int32_t index)
{
    if (!G.craft_types || index < 0 || index >= G.n_craft_types) return nullptr;
    return G.craft_types[index];
}

// Projects a world offset (east part already scaled) through G.target_projection.
void Project(const float r[3], float out[4])
{
    // Column-major matrix, as in OpenGL. The result is not divided by its fourth component, which
    // the target search uses to rank distance.
    const float* m = G.target_projection;
    for (int i = 0; i < 4; ++i) out[i] = m[i] * r[0] + m[4 + i] * r[1] + m[8 + i] * r[2] + m[12 + i];
}

// Clip volume test with depth running from 0 to w. A point with negative w fails, since -w would
// then exceed w.
bool Inside(const float p[4])
{
    const float w = p[3];
    return -w <= p[0] && p[0] <= w && -w <= p[1] && p[1] <= w && 0.0f <= p[2] && p[2] <= w;
}

// Clamps v into lo..hi; false when it had to.
bool Clamp(int32_t& v, int32_t lo, int32_t hi)
{
    if (v < lo) {
        v = lo;
        return false;
    }
    if (v > hi) {
        v = hi;
        return false;
    }
    return true;
}

void ToScreen(int32_t x, int32_t y, float out[2])
{
    const float* m = G.hud_to_screen;
    out[0] = static_cast<float>(x) * m[0] + static_cast<float>(y) * m[4] + m[12];
    out[1] = static_cast<float>(x) * m[1] + static_cast<float>(y) * m[5] + m[13];
}

// Aiming mode and targeting of step two of the update.
void AimingMode(craft* rec)
{
    // A station outside 0..9 means no weapon is selected. In the paired modes the even number
    // means a craft is locked and the odd one that none is; a lock of 2, the fixed direction,
    // counts as none. Mode 3 runs no targeting, so the target fields keep their earlier values.
    if (rec->station < 0 || rec->station >= 10) {
        if (rec->gear_command) {
            G.weapon_mode = 3;
            return;
        }
        zephro_hud_target(rec, 0);
        G.weapon_mode = G.target_lock == 1 ? 2 : 1;
        return;
    }
    const craft_type_rec* type = rec->geom ? rec->geom : TypeOf(rec->craft_type);
    if (!type) return;
    const int32_t storeType = type->stations[rec->station].store_type;
    // A store type of -1 marks the gun, which has no entry in the type table.
    if (storeType == -1) {
        zephro_hud_target(rec, 1);
        G.weapon_mode = G.target_lock == 1 ? 8 : 7;
        return;
    }
    const craft_type_rec* store = TypeOf(storeType);
    if (!store) return;
    switch (store->kind) {
    case 1:
        zephro_hud_target(rec, 2);
        G.weapon_mode = G.target_lock == 1 ? 10 : 9;
        break;
    case 2:
        zephro_hud_target(rec, 3);
        G.weapon_mode = G.target_lock == 1 ? 12 : 11;
        break;
    case 3:
    case 4:
        // The bomb branch of zephro_hud_target does not write G.target_lock, so mode 4 has no
        // locked twin.
        zephro_hud_target(rec, store->kind == 3 ? 4 : 5);
        G.weapon_mode = 4;
        break;
    default:
        break;   // a store of kind 0 leaves the mode as it was
    }
}

// Builds "mm:ss" at characters 2 to 6, where the drawing starts reading. 754 seconds: 34 is
// formatted to the right end, the colon goes to 4 and the last two digits of 12 to 2 and 3, giving
// "  12:34".
void Clock()
{
    int32_t seconds = 0;
    if (G.mode == 5) {
        seconds = Trunc(G.play_time);
    } else if (G.mode == 1) {
        const char obs[6] = {' ', ' ', 'O', 'b', 's', ' '};
        std::memcpy(G.hud_clock_text, obs, sizeof obs);
        return;
    } else {
        if (!G.own_craft) return;
        // The clock counts milliseconds; the subtraction is done in 64 bits so that it can't
        // overflow.
        seconds = static_cast<int32_t>((static_cast<int64_t>(G.sim_clock) - G.own_craft->created_at) / 1000);
    }
    const int32_t minutes = seconds / 60;
    seconds %= 60;
    Format7(seconds, G.hud_clock_text);
    if (G.hud_clock_text[5] == ' ') G.hud_clock_text[5] = '0';
    G.hud_clock_text[4] = ':';
    char m[8];
    Format7(minutes, m);
    G.hud_clock_text[2] = m[5];
    G.hud_clock_text[3] = m[6];
}

// One text field serves three layouts. Station 3 with a store named "bomb" gives "BOMB  3" in mode
// 4; station 5 gives "  SW  5" in modes 9 and 10 and "  SP  5" in 11 and 12; the gun modes show
// the station's count instead.
void StationLabel(const craft* rec)
{
    const int mode = G.weapon_mode;
    if (rec->station < 0 || rec->station >= 10) return;
    if (mode == 4) {
        Format7(rec->station, G.hud_station_text);
        const craft_type_rec* type = rec->geom ? rec->geom : TypeOf(rec->craft_type);
        const craft_type_rec* store = type ? TypeOf(type->stations[rec->station].store_type) : nullptr;
        if (store)
            for (int i = 0; i < 4 && store->name[i]; ++i)
                G.hud_station_text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(store->name[i])));
    } else if (mode >= 9 && mode <= 12) {
        Format7(rec->station, G.hud_station_text);
        G.hud_station_text[2] = 'S';
        G.hud_station_text[3] = mode >= 11 ? 'P' : 'W';
    } else if (mode == 7 || mode == 8) {
        Format7(rec->station_count[rec->station], G.hud_station_text);
    }
}

// The pointer is a small triangle whose tip runs on a circle of radius 2900 about (0, 760), turned
// against the roll. At roll 0 the tip is (0, -2140), where the middle tick of the bank scale
// starts, and the base lies at y -2070. Past 7281 units it stays at the end of its travel and
// blinks.
void BankPointer()
{
    const int32_t r = G.hud_data.roll;
    int32_t angle;
    if (r < -7281) {
        angle = 7281;
        G.hud_bank_visible = G.blink_slow;
    } else if (r > 7281) {
        angle = -7281;
        G.hud_bank_visible = G.blink_slow;
    } else {
        angle = -r;
        G.hud_bank_visible = 1;
    }
    // In the dark phase of the blink the corners keep their old values; the drawing skips them.
    if (!G.hud_bank_visible) return;
    const double s = zephro_sin(angle);
    const double c = zephro_cos(angle);
    int32_t* p = G.hud_bank_pointer;
    p[0] = Trunc(-2900 * s);
    p[1] = Trunc(-2900 * c + 760);
    p[2] = Trunc(30 * c - 2830 * s);
    p[3] = Trunc(-30 * s - 2830 * c + 760);
    p[4] = Trunc(-30 * c - 2830 * s);
    p[5] = Trunc(30 * s - 2830 * c + 760);
}

void Ladder(const craft* rec)
{
    // 65536 angle units make a full turn, hence 360 / 65536 degrees and 2 pi / 65536 radians per
    // unit.
    double p = rec->ang[0] * 0.005493164;
    p = std::fmod(p, 360.0);
    if (p > 180.0) p -= 360.0;
    if (p < -180.0) p += 360.0;
    double roll = rec->ang[1] * 0.0000958738;
    // Past the vertical the same attitude is expressed as a pitch within 90 degrees and half a
    // turn of roll: 100 degrees becomes 80 with the ladder upside down.
    if (p > 90.0) {
        p = 180.0 - p;
        roll += kPi;
    } else if (p < -90.0) {
        p = -180.0 - p;
        roll += kPi;
    }
    G.hud_ladder_pitch = Trunc(p * 182.0444444);
    roll = std::fmod(roll, 2 * kPi);
    if (roll < 0) roll += 2 * kPi;
    hud_ladder_roll = static_cast<float>(roll * 57.29577951);
    // The ladder is drawn rotated, so it has to slide along its own turned axis. With no roll and
    // a pitch of 10 degrees the shift is -2000 - 500, which puts the 10-degree rung (y 2000) at
    // -500 plus the ladder offset.
    const double d = -200.0 * p;
    hud_ladder_shift_x = static_cast<float>(d * std::sin(-roll));
    hud_ladder_shift_y = static_cast<float>(d * std::cos(-roll) - 500.0 + G.ladder_offset);
}

}  // namespace

void hud_format_int6(int32_t value, char* out, size_t size)
{
    if (!out || size == 0) return;
    // -99,999 and 999,999 are the widest figures that fit six characters; 1,234,567 becomes "
    // 1e+06".
    if (value < -99999 || value >= 1000000)
        std::snprintf(out, size, "%6.0e", static_cast<double>(value));
    else
        std::snprintf(out, size, "%6d", value);
}

void hud_format_int7(int32_t value, char* out, size_t size)
{
    if (!out || size == 0) return;
    if (value < -999999 || value >= 10000000)
        std::snprintf(out, size, "%7.1e", static_cast<double>(value));
    else
        std::snprintf(out, size, "%7d", value);
}

void hud_format_fixed1(double x, char* out, size_t size)
{
    if (!out || size == 0) return;
    char b[8];
    // Printed as a whole number of tenths, then moved left to make room for the point: 12.34 gives
    // "    123", then "   12.3". The shift drops the first character, so the tenths must fit in
    // six.
    hud_format_int7(Nearest(x * 10.0), b, sizeof b);
    const char moved = b[5];
    for (int i = 0; i < 5; ++i) b[i] = b[i + 1];
    b[5] = '.';
    // Below one there is no units digit to move: -0.5 prints as "     -5", and the sign goes one
    // place further left to make room for the zero.
    if (moved == ' ' || moved == '-') {
        b[4] = '0';
        if (moved == '-') b[3] = '-';
    }
    std::snprintf(out, size, "%s", b);
}

void hud_format_fixed2(double x, char* out, size_t size)
{
    if (!out || size == 0) return;
    char b[8];
    hud_format_int7(Nearest(x * 100.0), b, sizeof b);
    for (int i = 0; i < 4; ++i) b[i] = b[i + 1];
    b[4] = '.';
    // A lone digit needs zeros for both the tenths and the units: 0.05 prints as "      5" and
    // ends as "   0.05". Two digits need only the units zero, as -50 becomes "  -0.50".
    if (b[5] == ' ' || b[5] == '-') {
        const bool negative = b[5] == '-';
        b[5] = '0';
        b[3] = '0';
        if (negative) b[2] = '-';
    } else if (b[3] == ' ' || b[3] == '-') {
        if (b[3] == '-') b[2] = '-';
        b[3] = '0';
    }
    std::snprintf(out, size, "%s", b);
}

bool hud_shoot_cue(int32_t pipperX, int32_t pipperY, int32_t targetX, int32_t targetY)
{
    // Positions may have been saturated by Trunc, so their differences are taken in 64 bits.
    const int64_t dx = static_cast<int64_t>(pipperX) - targetX;
    const int64_t dy = static_cast<int64_t>(pipperY) - targetY;
    return pipperX >= -649 && pipperX <= 649 && pipperY >= -649 && pipperY <= 649 && dx >= -149 && dx <= 149 &&
           dy >= -149 && dy <= 149;
}

// Measures the HUD scale by projecting three points: one 2 units ahead of the pilot's eye, which
// is the HUD centre, one beside it and one above or below. The 0.34 between them counts as 2000
// HUD units. yPlus and yMinus have no effect.
void zephro_hud_reference(const craft_type_rec* type, int32_t xMinus, int32_t xPlus, int32_t yPlus, int32_t yMinus)
{
    (void)yPlus;
    (void)yMinus;
    const float* m = G.model_matrix;
    const float* vp = G.hud_viewport;
    auto pixels = [&](const float p[3], double& px, double& py) {
        float q[4];
        for (int i = 0; i < 4; ++i) q[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
        // A zero w is replaced by 1 to avoid dividing by zero.
        const double w = q[3] != 0.0f ? q[3] : 1.0;
        px = q[0] / w * vp[0] + vp[1];
        py = q[1] / w * vp[2] + vp[3];
    };
    const float eye[3] = {type ? type->pilot_point[0] : 0.0f, (type ? type->pilot_point[1] : 0.0f) + 2.0f,
                          type ? type->pilot_point[2] : 0.0f};
    double S, Y;
    pixels(eye, S, Y);
    const bool left = S <= G.view_width / 2.0;
    const float side[3] = {eye[0] + (left ? 0.34f : -0.34f), eye[1], eye[2]};
    const bool low = Y <= G.view_height / 2.0;
    const float vert[3] = {eye[0], eye[1], eye[2] + (low ? -0.34f : 0.34f)};
    double sx, sy, vx, vy;
    pixels(side, sx, sy);
    pixels(vert, vx, vy);
    float* h = G.hud_to_screen;
    std::fill(h, h + 16, 0.0f);
    // The difference is reversed along with the side the sample was taken on, so one HUD unit
    // points the same way in both cases.
    h[0] = static_cast<float>((left ? sx - S : S - sx) / 2000.0);
    h[1] = static_cast<float>((left ? sy - Y : Y - sy) / 2000.0);
    // The vertical point lies below the centre when the centre is in the lower half: one unit up is
    // then the centre minus that point.
    h[4] = static_cast<float>((low ? S - vx : vx - S) / 2000.0);
    h[5] = static_cast<float>((low ? Y - vy : vy - Y) / 2000.0);
    h[10] = 1.0f;
    h[12] = static_cast<float>(S);
    h[13] = static_cast<float>(Y);
    h[15] = 1.0f;
    // With limits of -2000 and 2000 the span between the two values is the width of 4000 HUD units
    // in pixels.
    G.hud_span[0] = Trunc(xMinus * h[0] + S);
    G.hud_span[1] = Trunc(xPlus * h[0] + S);
}

// For the bomb types the returned lock is whatever an earlier call left.
int zephro_hud_seeker(craft* rec, int type)
{
    zephro_hud_target(rec, type);
    return G.target_lock;
}

// The bomb types aim at the point where a falling store would land; the others take the nearest
// craft inside the projection and predict where it will be. Either way the aim point is an offset
// from rec, projected at the end into G.aim_ratio_x and G.aim_ratio_y.
void zephro_hud_target(craft* rec, int type)
{
    if (!rec) return;
    zephro_target_projection(rec);
    rec->td.target_hostid = 0;
    float aim[3];
    if (type == 4 || type == 5) {
        const double h = static_cast<double>(rec->Ipos_Z) - rec->ground_height;
        const double up = rec->vel[2];
        // Solves the fall h = -up t + g t² / 2, with g = 865.97015 world units per second squared
        // and 2g under the root. In level flight at h = 1731.9403 the time is 1731.9403 /
        // 865.97015 = 2 seconds. The maximum keeps the root real below ground.
        const double t = (up + std::sqrt(std::max(0.0, up * up + 1731.9403 * h))) / 865.97015;
        // East-west units shrink with latitude, so coslat turns them into true distances.
        aim[0] = static_cast<float>(rec->vel[0] * t * rec->coslat);
        aim[1] = static_cast<float>(rec->vel[1] * t);
        aim[2] = static_cast<float>(-h);
    } else {
        const int kind = craft_kind(rec->status);
        craft* best = nullptr;
        float bestPoint[4] = {};
        for (craft* c = G.craft_list; c; c = c->next) {
            if (c == rec) continue;
            if (c->status & kStatusExploding) continue;
            if (craft_kind(c->status) != 0) continue;
            if (!(c->status & (kStatusLocal | kStatusFromStation))) continue;
            if (kind == 0x2000 && c->thrust == 0) continue;
            // A craft of kind 0 refreshes in_view on the candidates it examines; a searcher of
            // kind 0x4000 accepts only those already marked 1, so it depends on such an earlier
            // pass.
            if (kind == 0) c->in_view = 0;
            // Subtracting in double keeps the small offset between two large positions exact
            // before it is narrowed to float.
            const float r[3] = {static_cast<float>((static_cast<double>(c->Ipos_X) - rec->Ipos_X) * rec->coslat),
                                static_cast<float>(static_cast<double>(c->Ipos_Y) - rec->Ipos_Y),
                                static_cast<float>(static_cast<double>(c->Ipos_Z) - rec->Ipos_Z)};
            float p[4];
            Project(r, p);
            if (!Inside(p)) continue;
            const int32_t seenBefore = c->in_view;
            if (kind == 0) c->in_view = 1;
            if (kind == 0x4000 && seenBefore != 1) continue;
            if (!best || p[3] < bestPoint[3]) {
                best = c;
                std::memcpy(bestPoint, p, sizeof p);
            }
        }
        int lock = best ? 1 : 0;
        // With no craft found, kind 0x2000 falls back on one fixed direction in the east-up plane
        // and reports it as lock 2.
        if (!best && kind == 0x2000) {
            const float r[3] = {G.fixed_aim_cos * 249036.796875f, 0.0f, G.fixed_aim_sin * 249036.796875f};
            Project(r, bestPoint);
            if (Inside(bestPoint)) lock = 2;
        }
        G.target_lock = lock;
        if (lock == 0) return;
        if (bestPoint[3] != 0.0f) {
            // Despite their names, target_el holds the sideways ratio and target_az the upward
            // one.
            G.target_el = bestPoint[0] / bestPoint[3];
            G.target_az = bestPoint[1] / bestPoint[3];
        }
        // Lock 2 sets nothing beyond the two ratios; range, closure, target craft and aim ratios
        // keep their earlier values.
        if (lock == 2) return;

        G.target_range = Trunc(2.0 * bestPoint[3]);
        G.target_craft = best;
        const float* fwd = rec->axes[1];
        const double tv = best->vel[0] * rec->coslat * fwd[0] + best->vel[1] * fwd[1] + best->vel[2] * fwd[2];
        // Own forward speed is converted from feet to world units, then the target's speed along
        // the same axis is taken off: positive means the gap is closing.
        G.target_closure = static_cast<float>(ForwardSpeed(rec) * 26.91521512 - tv);
        double acc[3] = {best->acc[0], best->acc[1], best->acc[2]};
        double t;
        if (type == 1) {
            // 94741.5572224 units per second is 3520 feet per second, added to the closure.
            // Gravity joins the target's acceleration so that the aim is raised by the drop: one
            // second of flight adds about 433 units.
            const double closing = G.target_closure + 94741.5572224;
            t = closing != 0.0 ? G.target_range / closing : 0.0;
            acc[2] += 865.9701313;
        } else {
            t = G.target_closure != 0.0f ? std::min(10.0, G.target_range / static_cast<double>(G.target_closure)) : 10.0;
        }
        const double pos[3] = {static_cast<double>(best->Ipos_X), static_cast<double>(best->Ipos_Y),
                               static_cast<double>(best->Ipos_Z)};
        const double own[3] = {static_cast<double>(rec->Ipos_X), static_cast<double>(rec->Ipos_Y),
                               static_cast<double>(rec->Ipos_Z)};
        for (int i = 0; i < 3; ++i) {
            const double v = pos[i] + best->vel[i] * t + acc[i] * t * t / 2.0 - own[i];
            aim[i] = static_cast<float>(i == 0 ? v * rec->coslat : v);
        }
        rec->td.target_hostid = best->td.hostid;
    }
    float p[4];
    Project(aim, p);
    if (p[3] != 0.0f) {
        G.aim_ratio_x = p[0] / p[3];
        G.aim_ratio_y = p[1] / p[3];
    }
}

void zephro_hud_update()
{
    craft* rec = G.view_craft;
    if (!rec) return;
    const int kind = CraftKindNibble(rec);
    const bool kindOk = kind == 0 || kind == 1;
    const int32_t az = std::abs(G.head_azimuth);
    const int32_t el = G.head_elevation;
    G.hud_parts = 7;
    // 8192 angle units are 45 degrees and 4096 are 22.5. Bit 1 is the one that lets
    // zephro_hud_draw show the symbology.
    if (az > 8192 || !kindOk || (rec->damage & 1)) G.hud_parts &= ~1;
    if (az > 8192 || std::abs(el) > 4096 || G.eye.external || !kindOk) G.hud_parts &= ~2;
    if (az > 8192 || el < -32768 || el > 8192 || G.eye.external || !kindOk) G.hud_parts &= ~4;
    if (G.hud_parts == 0) {
        G.weapon_mode = 0;
        return;
    }

    AimingMode(rec);
    const int mode = G.weapon_mode;

    // The window transform of this frame, then the HUD reference and scale.
    zephro_hud_viewport();
    zephro_model_matrix(G.eye.external ? G.eye.attitude : rec->axes, 0, 0, 0);
    zephro_hud_reference(TypeOf(rec->craft_type), -2000, 2000, 1405, -2400);
    const int32_t span = G.hud_span[1] - G.hud_span[0];
    // Without a window transform (no span) the aim symbols sit at the centre.
    const double s = span != 0 ? static_cast<double>(G.view_width) * 2000.0 / span : 0.0;

    double alpha, beta;
    // In these modes the values come from the craft's own record, which carries both angles in
    // degrees as well; otherwise they are converted from radians.
    if (G.mode == 5 || (G.mode == 4 && rec->entity_number != 0)) {
        G.hud_data = rec->hud_values;
        alpha = G.hud_data.alpha_deg;
        beta = G.hud_data.beta_deg;
    } else {
        alpha = G.hud_data.alpha * 57.29578;
        beta = G.hud_data.beta * 57.29578;
    }
    Format7(Nearest(G.hud_data.speed), G.hud_speed_text);

    if (mode == 3 && alpha > 6.0 && alpha < 8.0) {
        G.hud_alpha_shown = 0;
    } else {
        hud_format_fixed1(alpha, G.hud_alpha_text, sizeof G.hud_alpha_text);
        G.hud_alpha_shown = 1;
    }
    if (mode == 3 && beta > 6.0 && beta < 8.0) {
        G.hud_beta_shown = 0;
    } else {
        hud_format_fixed1(beta, G.hud_beta_text, sizeof G.hud_beta_text);
        G.hud_beta_shown = 1;
    }

    // The HUD record keeps whole feet; the craft's own height gives the fraction, as long as the
    // two agree (a block may put a height of its own into the record).
    double altitude = G.hud_data.altitude;
    const double own = rec->Ipos_Z * 0.037153706;
    if (std::fabs(own - altitude) < 1.0) altitude = own;
    const double above = altitude - rec->ground_height * 0.037153706;
    // Height above ground to the foot within 100 feet, in tens beyond that, and altitude instead
    // once the height passes 5000. At 5200 feet over ground lying at 1300 the readout is 6500.
    int32_t h = Nearest(above);
    if (h > 5000)
        h = Nearest(altitude);
    else if (h <= -100 || h >= 100)
        h = NearestTen(above);
    G.hud_agl = h;
    hud_format_int6(h, G.hud_alt_text, sizeof G.hud_alt_text);
    if (h > 1000) G.altitude_event = 1;

    if (mode >= 1 && mode <= 3) {
        int32_t v = G.hud_data.vertical_speed;
        if (h > 100) v = NearestTen(v);
        hud_format_int6(v, G.hud_vs_text, sizeof G.hud_vs_text);
    }
    if (mode != 3) {
        hud_format_fixed2(G.hud_data.mach, G.hud_mach_text, sizeof G.hud_mach_text);
        // The blank front characters hold the letter: 0.85 becomes "M  0.85".
        G.hud_mach_text[0] = 'M';
    }
    hud_format_fixed1(G.hud_data.load_factor, G.hud_g_text, sizeof G.hud_g_text);
    G.hud_g_text[1] = 'G';
    for (int i = 0; i < 4; ++i) hud_format_fixed1(rec->hud_entries[i], rec->hud_entry_text[i], sizeof rec->hud_entry_text[i]);

    Clock();

    if (mode == 8 || mode == 10 || mode == 12) {
        const double knots = G.target_closure * 0.022115301;
        int32_t n = Nearest(knots);
        if (n < -10 || n > 10) n = NearestTen(knots);
        Format7(n, G.hud_closure_text);
        if (n < -10 || n > 10) G.hud_closure_text[6] = '0';
        hud_format_fixed1(G.target_range * 7.037e-6, G.hud_range_text, sizeof G.hud_range_text);
    }
    G.hud_heading_offset =
        platform::WrapInt32(-int64_t{G.hud_data.heading} + Trunc(G.magnetic_correction * 182.0444444));
    StationLabel(rec);

    // For bombs the pipper is the projected impact point itself; modes 8 and 10 place it relative
    // to the target further down.
    if (mode == 4) {
        G.hud_pipper_x = Trunc(s * G.aim_ratio_x);
        G.hud_pipper_y = Trunc(s * G.aim_ratio_y);
    }

    G.hud_fpm_x = Trunc(G.hud_data.beta * 10504.2265625);
    G.hud_fpm_y = Trunc(G.hud_data.alpha * -10504.2265625);
    {
        // Both clamps are run before the test, since && between the calls would leave y unclamped
        // whenever x was out of range.
        const bool inX = Clamp(G.hud_fpm_x, -1900, 1900);
        const bool inY = Clamp(G.hud_fpm_y, -2300, 1305);
        G.hud_fpm_visible = inX && inY ? 1 : 0;
    }

    if (mode == 2 || mode == 8 || mode == 10 || mode == 12) {
        G.hud_target_x = Trunc(s * G.target_el);
        G.hud_target_y = Trunc(s * G.target_az);
        const bool inX = Clamp(G.hud_target_x, -1900, 1900);
        const bool inY = Clamp(G.hud_target_y, -2300, 1305);
        G.hud_target_visible = inX && inY ? 1 : 0;
        if (G.hud_target_visible || G.blink_slow) ToScreen(G.hud_target_x, G.hud_target_y, G.hud_target_screen);
    }
    if (mode == 8 || mode == 10) {
        // The pipper shows how far the aim point is off the centre, measured back from the target.
        // When the nose points at the aim point the ratios are 0 and the pipper sits on the
        // target.
        G.hud_pipper_x = Trunc(G.hud_target_x - s * G.aim_ratio_x);
        G.hud_pipper_y = Trunc(G.hud_target_y - s * G.aim_ratio_y);
        ToScreen(G.hud_pipper_x, G.hud_pipper_y, G.hud_pipper_screen);
        G.hud_shoot = hud_shoot_cue(G.hud_pipper_x, G.hud_pipper_y, G.hud_target_x, G.hud_target_y) ? 1 : 0;
        // 7.037e-6 turns world units into statute miles, and 5461 units are 30 degrees, so the
        // tick goes round like a clock hand with twelve miles to a turn. At 3 miles it points
        // right.
        const int32_t angle = Trunc(G.target_range * 7.037e-6 * 5461);
        const double r1 = mode == 8 ? 275 : 600;
        const double r2 = mode == 8 ? 350 : 700;
        const double sa = zephro_sin(angle);
        const double ca = zephro_cos(angle);
        G.hud_range_tick[0] = Trunc(r1 * sa);
        G.hud_range_tick[1] = Trunc(r1 * ca);
        G.hud_range_tick[2] = Trunc(r2 * sa);
        G.hud_range_tick[3] = Trunc(r2 * ca);
    }
    if (mode >= 1 && mode <= 3) BankPointer();
    Ladder(rec);
    if (mode == 4) {
        // Ladder must have run, as this uses its pitch. The factor turns angle units into 200 HUD
        // units per degree, so the cue lies 800 units, or 4 degrees, below the current pitch on
        // the ladder.
        const int32_t byPitch = Trunc(G.hud_ladder_pitch * 1.0986328125 - 800);
        const double forward = ForwardSpeed(rec);
        // A craft at rest has no fall line: the cue then follows the ladder alone.
        int32_t cue = byPitch;
        if (forward != 0.0) {
            // The angle down to the ground over three seconds of flight, at 200 units per degree:
            // 600 feet up at 800 feet per second is 600 / 2400 = 0.25 radian, or -2864. The higher
            // of the two cues is kept.
            const int32_t byHeight =
                Trunc((static_cast<double>(rec->Ipos_Z) - rec->ground_height) * 0.037153706 * -11459.155902 / (3 * forward));
            cue = std::max(byPitch, byHeight);
        }
        G.hud_release_cue_y = cue;
    }
}
