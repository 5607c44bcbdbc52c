/*
 * Turns the raw input fields of G into stick, rudder and throttle values, the cursor into head
 * angles, and pending requests into launch and station calls. The centres and limits must be set
 * by zephro_input_init and zephro_stick_calibrate before zephro_read_controls uses them, and each
 * reading can widen the limits further. When the joystick flies, the read step leaves the
 * deflections and requests alone and updates just the head angles.
 */
#include "world/PilotControls.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

bool JoystickFlies() { return G.input_device == 2; }

// The cursor's offset from the view centre as a head angle, -32768..32768 (0 without a centre).
int32_t HeadAngle(int32_t center, int32_t cursor)
{
    if (center == 0) return 0;
    // Widened to 64 bits because the product can pass the int32_t range. With a centre of 400, a
    // cursor at 200 gives 16384 and one at 800 gives -32768.
    const int64_t angle = (static_cast<int64_t>(center) - cursor) * 32768 / center;
    return static_cast<int32_t>(std::clamp<int64_t>(angle, -32768, 32768));
}

void NoCraft(craft*) {}
void NoAction() {}

// Each hook points at a function from the start, so callers need no null test.
PilotControlHooks StandInHooks() { return PilotControlHooks{NoCraft, NoCraft, NoCraft, NoAction}; }

PilotControlHooks g_hooks = StandInHooks();

}  // namespace

PilotControlHooks& PilotControlsHooks() { return g_hooks; }
void zephro_controls_reset_hooks() { g_hooks = StandInHooks(); }

void zephro_input_init()
{
    G.stick_roll = G.stick_pitch = G.stick_yaw = 0.0f;
    if (JoystickFlies()) {
        G.stick_x_center = G.stick_y_center = 0;
        G.stick_source = 2;
        G.rudder_source = 1;
        G.throttle_source = 2;
    } else {
        G.stick_x_center = G.view_center_x;
        G.stick_y_center = G.view_center_y;
        G.stick_source = G.rudder_source = G.throttle_source = 0;
    }
    G.throttle = 0.05f;
    // The seen range starts crossed, maximum 0 and minimum 255, and zephro_read_controls widens it
    // with each throttle reading.
    G.throttle_max_seen = 0;
    G.throttle_min_seen = 255;
    G.flap = G.brake = 0.0f;
    G.fire_count = G.select_count = 0;
}

void zephro_controls_reset()
{
    G.stick_roll = G.stick_pitch = G.stick_yaw = 0.0f;
    G.throttle_input = 0;
    G.throttle = G.init_state.engine + 0.001f;
    G.flap = G.brake = 0.0f;
}

void zephro_stick_calibrate()
{
    if (JoystickFlies()) {
        // The present reading becomes the neutral point, so the stick should be at rest now. A
        // reading of 1500 gives limits of 1000 and 2000.
        G.stick_x_center = G.stick_x_input;
        G.stick_x_min = G.stick_x_center - 500;
        G.stick_x_max = G.stick_x_center + 500;
        G.stick_y_center = G.stick_y_input;
        G.stick_y_min = G.stick_y_center - 500;
        G.stick_y_max = G.stick_y_center + 500;
    } else {
        G.stick_x_center = G.view_center_x;
        G.stick_x_min = 0;
        G.stick_x_max = 2 * G.view_center_x;
        G.stick_y_center = G.view_center_y;
        G.stick_y_min = 0;
        G.stick_y_max = 2 * G.view_center_y;
    }
}

void zephro_mouse_center()
{
    // The joystick's centre came from its own reading, not from the view, and must survive a
    // resize.
    if (JoystickFlies()) return;
    G.stick_x_center = G.view_center_x;
    G.stick_y_center = G.view_center_y;
}

float zephro_stick_deflection(int32_t input, int32_t* minimum, int32_t center, int32_t* maximum)
{
    *minimum = std::min(*minimum, input);
    *maximum = std::max(*maximum, input);
    const double d = static_cast<double>(input) - center;
    // Each side is scaled by its own width, so an off-centre neutral point still reaches full
    // deflection both ways.
    const double width = d < 0 ? static_cast<double>(center) - *minimum : static_cast<double>(*maximum) - center;
    if (width == 0) return 0.0f;
    const double l = d / width;
    if (l < -1) return -1.0f;
    if (l > 1) return 1.0f;
    // Multiplying by the absolute value squares the size but keeps the sign: with limits 0 and 800
    // and centre 400, an input of 600 gives 0.25 and 200 gives -0.25.
    return static_cast<float>(l * std::abs(l));
}

void zephro_read_controls()
{
    const bool joystick = JoystickFlies();
    if (!joystick) {
        // Until the pointer moves, the stick rests wherever a resize has put the centre since START.
        G.stick_x_input = G.mouse_unmoved ? G.stick_x_center : G.mouse_x;
        G.stick_y_input = G.mouse_unmoved ? G.stick_y_center : G.mouse_y;
        G.stick_roll = zephro_stick_deflection(G.stick_x_input, &G.stick_x_min, G.stick_x_center, &G.stick_x_max);
        G.stick_pitch = zephro_stick_deflection(G.stick_y_input, &G.stick_y_min, G.stick_y_center, &G.stick_y_max);
        if (G.rudder_source == 1)
            G.stick_yaw = zephro_stick_deflection(G.rudder_input, &G.rudder_min, G.rudder_center, &G.rudder_max);
        if (G.throttle_source == 2) {
            G.throttle_max_seen = std::max(G.throttle_max_seen, G.throttle_input);
            G.throttle_min_seen = std::min(G.throttle_min_seen, G.throttle_input);
            // The largest reading seen means no throttle. With 0 and 1000 seen, an input of 400
            // gives 0.6, and 980 gives 0.02, which is replaced by 0.001. The floor of 1000 keeps a
            // narrow early range from exaggerating small movements.
            const double span = std::abs(static_cast<double>(G.throttle_min_seen) - G.throttle_max_seen);
            const double throttle =
                std::abs(static_cast<double>(G.throttle_input) - G.throttle_max_seen) / (span > 999 ? span : 1000.0);
            G.throttle = throttle < 0.025 ? 0.001f : static_cast<float>(throttle);
        }
    }

    // Averaging with the last angle smooths the cursor; the offset tips the resting head down.
    const int32_t azimuth = HeadAngle(G.view_center_x, G.hud_cursor_x);
    const int32_t elevation = HeadAngle(G.view_center_y, G.hud_cursor_y);
    G.head_azimuth = (azimuth + G.head_azimuth) / 2;
    G.head_elevation = (elevation + G.head_elevation) / 2;
    // Taken off after the averaging, so it builds up over calls: with a centred cursor the angle
    // goes from 0 to -491, -736, -859 and settles at -981.
    G.head_elevation -= 491;

    // With the joystick, its own step handles fire and select.
    if (joystick) return;
    // The counts act as flags: several fire requests between two steps give one launch. A select
    // request without an own craft is dropped, as both counts are cleared below.
    if (G.fire_count || G.select_count) {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        if (G.fire_count) zephro_dbm_launch();
        if (G.select_count && G.own_craft) PilotControlsHooks().station_next(G.own_craft);
    }
    G.fire_count = 0;
    G.select_count = 0;
}
