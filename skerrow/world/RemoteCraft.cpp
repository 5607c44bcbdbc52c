/*
 * Moves the craft that lack the local status bit and derives their flight display. A network step
 * fills the smoothing record from an image or by extrapolation, then applies the height floor and
 * computes the longitude scale and attitude matrix, which the display code reads and so must
 * follow. The frame pass lends that state to the record's working fields, runs the hooks on them
 * and takes the result back, so changes made by the hooks carry into the next step.
 */
#include "world/RemoteCraft.h"

#include "platform/WorldUnits.h"
#include "world/Atmosphere.h"
#include "world/Trigonometry.h"

#include <cmath>
#include <cstdint>

using platform::WrapToInt32;

namespace {

constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kFeetPerUnit = 0.037153706;
constexpr double kGravity = 32.174;
constexpr double kPi = 3.141592654;
constexpr double kDegreesPerRadian = 57.29577951;
// The smoothed height never sinks below this many height units above the terrain reference.
constexpr int64_t kMinimumClearance = 161;
// Acceleration gain toward the image position for images that carry their own flight values.
constexpr double kFollowGain = 10000.0;

// Splits a into its whole part (wrapped into a 32-bit word) and the fraction left over.
void SplitWhole(double a, int32_t& whole, double& fraction)
{
    // The remainder takes the sign of a: 5.75 leaves 0.75 and -5.75 leaves -0.75. Carrying it into
    // the next step keeps motion of less than one unit a step from being lost.
    fraction = std::fmod(a, 1.0);
    whole = WrapToInt32(a);
}

// Position uses the velocity from the start of the step, so velocity is updated last. From
// position 1000 with velocity 100, acceleration 10 and dt 0.1, the sum is 1010.05: 1010 is stored,
// 0.05 is carried, and the velocity becomes 101.
void Extrapolate(remote_smoothing_rec& s, double dt)
{
    for (int i = 0; i < 3; ++i) {
        double a = static_cast<double>(s.ang[i]) + s.ang_rate[i] * dt + s.ang_frac[i];
        SplitWhole(a, s.ang[i], s.ang_frac[i]);
    }
    // Keep the pitch off the exact vertical, where the attitude has no heading.
    if ((s.ang[0] & 0x7fff) == 0x4000) s.ang[0] += 1;
    for (int i = 0; i < 3; ++i) {
        double b = static_cast<double>(s.pos[i]) + s.vel[i] * dt + 0.5 * dt * dt * s.acc[i] + s.pos_frac[i];
        SplitWhole(b, s.pos[i], s.pos_frac[i]);
    }
    for (int i = 0; i < 3; ++i) s.vel[i] = static_cast<float>(s.vel[i] + s.acc[i] * dt);
}

void TakeImage(craft* rec, double dt)
{
    remote_smoothing_rec& s = rec->dynamics.remote;
    const td_image& td = rec->td;
    // Turns an offset into the velocity that closes it in one step; a zero dt gives zero instead
    // of a division by zero.
    const double g = dt > 0.0 ? 1.0 / dt : 0.0;
    const bool ownValues = (rec->status & kStatusOwnFlightValues) != 0;
    // Image triples stand in reverse order: position Z, Y, X; velocity up, north, east; ...
    for (int i = 0; i < 3; ++i) {
        const int j = 2 - i;
        const double image = td.pos[j];
        const double f = td.blend[i];
        // Zero counts as a position not yet set, so the image is taken whole rather than blended
        // with it.
        if (s.pos[i] == 0) {
            s.pos[i] = td.pos[j];
        } else {
            // The factor f weighs the old position: with f 0.25, image 1000 and old position 2000,
            // the result is 1250. The offset below is then -250, the distance still to be made up.
            s.pos[i] = WrapToInt32((1.0 - f) * image + f * static_cast<double>(s.pos[i]));
        }
        s.pos_frac[i] = 0.0;
        const double offset = image - static_cast<double>(s.pos[i]);
        if (td.vel[j] == 0.0f && s.pos[i] != 0)
            s.vel[i] = static_cast<float>(offset * g);
        else
            s.vel[i] = td.vel[j];
        s.acc[i] = static_cast<float>(td.acc[j] + offset * (ownValues ? kFollowGain : f));
        s.ang[i] = td.ang[j];
        s.ang_frac[i] = 0.0;
        s.ang_rate[i] = td.ang_rate[j];
    }
    for (int k = 0; k < 8; ++k) rec->draw_arrays.hinge_angle[17 + k] = td.hinge[k];
    // Later steps extrapolate until unpacked is set again, except for records with
    // kStatusOwnFlightValues, which come through here each step.
    rec->unpacked = 0;
    rec->image_age = 0.0;
}

RemoteCraftHooks g_hooks;

}  // namespace

RemoteCraftHooks& NetworkRemoteHooks()
{
    return g_hooks;
}

void zephro_net_remote_step(craft* rec, double dt)
{
    remote_smoothing_rec& s = rec->dynamics.remote;
    rec->collision_interval_s = static_cast<float>(dt);
    if (!rec->unpacked && !(rec->status & kStatusOwnFlightValues)) {
        rec->image_age += dt;
        Extrapolate(s, dt);
    } else {
        TakeImage(rec, dt);
    }

    s.ref_height_copy = s.ref_height;
    // The clearance is a 64-bit constant, so the sum cannot overflow near the 32-bit limits. It
    // amounts to about 6 feet: over a reference of 1000, a height of 900 is raised to 1161.
    if (static_cast<int64_t>(s.pos[2]) < s.ref_height + kMinimumClearance)
        s.pos[2] = WrapToInt32(static_cast<double>(s.ref_height + kMinimumClearance));

    // The scale is 1 at a north position of about 884.7 million and falls in a straight line to 0
    // at position 0 and at twice that value. Half of it, 442.4 million, gives 0.5.
    s.lon_scale = static_cast<float>(1.0 - std::fabs(s.pos[1] * 1.130280671e-9 - 1.0));
    s.lon_scale_inv = s.lon_scale != 0.0f ? 1.0f / s.lon_scale : 0.0f;
    zephro_rotation_matrix(s.ang[0], s.ang[1], s.ang[2], s.axes);
}

void zephro_net_remote_hud(craft* rec, hud_data_rec& hud)
{
    remote_smoothing_rec& s = rec->dynamics.remote;
    const double east = s.vel[0] * s.lon_scale;
    double body[3];
    double speed2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        body[i] = (s.axes[i][0] * east + s.axes[i][1] * s.vel[1] + s.axes[i][2] * s.vel[2]) / kUnitsPerFoot;
        s.vel_body[i] = static_cast<float>(body[i]);
        speed2 += body[i] * body[i];
    }
    const double speed = std::sqrt(speed2);
    double n[3] = {0.0, 0.0, 0.0};
    if (speed != 0.0)
        for (int i = 0; i < 3; ++i) n[i] = body[i] / speed;

    hud.pitch = s.ang[0];
    hud.roll = s.ang[1];
    hud.heading = s.ang[2];
    double load, alpha, beta, shownSpeed;
    if (rec->status & kStatusOwnFlightValues) {
        shownSpeed = rec->td.flight[0];
        load = rec->td.flight[1];
        alpha = rec->td.flight[2];
        beta = rec->td.flight[3];
    } else {
        // Gravity is added to the upward acceleration before projecting onto the body's third
        // axis, so level, unaccelerated flight gives 1.
        load = ((s.acc[2] / kUnitsPerFoot + kGravity) * s.axes[2][2] + s.acc[1] / kUnitsPerFoot * s.axes[2][1] +
                s.acc[0] * s.lon_scale / kUnitsPerFoot * s.axes[2][0]) /
               kGravity;
        // The arcsine takes its sine scaled by 65536: a component of -0.5 is passed as -32768 and
        // gives an alpha of about 0.524 radians, or 30 degrees.
        alpha = -zephro_asin(WrapToInt32(n[2] * 65536.0));
        // An arcsine spans only a quarter turn either way, so backward motion is mirrored: 0.5
        // becomes about 2.64, and -0.5 becomes -2.64.
        if (n[1] < 0.0) alpha = alpha > 0.0 ? kPi - alpha : -kPi - alpha;
        beta = zephro_asin(WrapToInt32(n[0] * 65536.0));
        shownSpeed = speed;
    }
    hud.speed = static_cast<float>(shownSpeed);
    hud.load_factor = static_cast<float>(load);
    hud.alpha = static_cast<float>(alpha);
    hud.alpha_deg = static_cast<float>(alpha * kDegreesPerRadian);
    hud.beta = static_cast<float>(beta);
    hud.beta_deg = static_cast<float>(beta * kDegreesPerRadian);
    hud.altitude = WrapToInt32(s.pos[2] * kFeetPerUnit);
    // The factor is kFeetPerUnit times 60, giving feet per minute: a velocity of 100 shows as 223.
    hud.vertical_speed = WrapToInt32(std::round(s.vel[2] * 2.22922236));
    zephro_atmosphere(hud.altitude);
    const double sound = zephro_atm_sound_speed;
    hud.mach = sound > 0.0 ? static_cast<float>(shownSpeed / sound) : 0.0f;
}

void zephro_net_remote_pass(double dt)
{
    for (craft* rec = G.craft_list; rec; rec = rec->next) {
        if (rec->status & kStatusLocal) continue;
        zephro_net_remote_step(rec, dt);
        if (rec == G.view_craft) {
            zephro_net_remote_hud(rec, G.hud_data);
        }
    }
    // Runs after the walk, so the tests see all remote craft at the same step.
    if (g_hooks.collision_tests) g_hooks.collision_tests();
}

void zephro_net_frame_update(double dt)
{
    for (craft* rec = G.craft_list; rec; rec = rec->next) {
        if (rec->status & kStatusLocal) continue;
        remote_smoothing_rec& s = rec->dynamics.remote;
        // Fields that are not copied back below, such as pos_frac and ref_height, are restored
        // from this copy.
        const remote_smoothing_rec kept = s;
        rec->Ipos_X = s.pos[0];
        rec->Ipos_Y = s.pos[1];
        rec->Ipos_Z = s.pos[2];
        for (int i = 0; i < 3; ++i) {
            rec->vel[i] = s.vel[i];
            rec->acc[i] = s.acc[i];
            rec->ang[i] = s.ang[i];
            rec->ang_rate[i] = s.ang_rate[i];
            for (int j = 0; j < 4; ++j) rec->axes[i][j] = s.axes[i][j];
        }
        rec->coslat = s.lon_scale;
        rec->coslat_inv = s.lon_scale_inv;

        if (g_hooks.craft_systems_frame) g_hooks.craft_systems_frame(rec);
        if (rec == G.view_craft && G.eye.external == 1) {
            G.hud_data.frame_msec = WrapToInt32(dt * 1000.0);
            if (g_hooks.camera_update) g_hooks.camera_update(rec);
        }

        if (rec->status & kStatusExploding) continue;
        // The restore must precede the copies below, or it would wipe out what the hooks changed
        // in the working fields.
        s = kept;
        s.pos[0] = rec->Ipos_X;
        s.pos[1] = rec->Ipos_Y;
        s.pos[2] = rec->Ipos_Z;
        for (int i = 0; i < 3; ++i) {
            s.vel[i] = rec->vel[i];
            s.acc[i] = rec->acc[i];
            s.ang[i] = rec->ang[i];
            s.ang_frac[i] = 0.0;
            s.ang_rate[i] = rec->ang_rate[i];
            for (int j = 0; j < 4; ++j) s.axes[i][j] = rec->axes[i][j];
        }
        s.lon_scale = rec->coslat;
        s.lon_scale_inv = rec->coslat_inv;
    }
    // Rounds can strike and delete a record, so they move only once the walk is over.
    if (g_hooks.craft_systems_world) g_hooks.craft_systems_world();
}
