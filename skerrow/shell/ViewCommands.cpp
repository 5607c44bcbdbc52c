/*
 * Carries out the menu commands that change the global state: camera choice and steps, HUD,
 * overlays, trails and playback loop. Commands that select or move a camera or clear a trail try
 * the world lock without waiting; false means it was taken and nothing changed, so the same
 * command can be repeated. True can also mean there was nothing to do. FillCommandStateFromGlobals
 * copies the resulting flags out for the rules that update menus and buttons.
 */
#include "shell/ViewCommands.h"

#include <mutex>

#include "scene/Cameras.h"
#include "scene/Overlays.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/Trails.h"

namespace {

// The members are references, so writing through this struct changes the globals themselves, and
// one toggle routine serves both the path and the ribbons.
struct TrailFlags {
    int32_t& shown;
    int32_t& frozen;
    int32_t& newRun;
    int32_t& gFlag;
    void (*resetAll)();
};

TrailFlags Trail(bool path)
{
    if (path) return {path_shown, path_hold, path_rearm, G.flight_path_flag, zephro_path_reset_all};
    return {ribbons_shown, ribbons_hold, ribbons_rearm, G.ribbons_flag, zephro_ribbons_reset_all};
}

}  // namespace

bool SelectCameraCommand(int id)
{
    // Trying instead of waiting keeps the caller from stalling while another thread holds the
    // world. The mutex is recursive, so a thread already holding it may enter again; the lock is
    // released on return.
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) return false;
    switch (id) {
    case ID_HELMVIEW:
        zephro_view_select(1, 9999);
        G.camera_type = 0;
        break;
    case ID_TRAILVIEW:
        G.camera_type = 1;
        zephro_chase_select();
        break;
    case ID_ORBITVIEW_FIXED:
        // Both orbit commands make the same select call; only camera_type, 3 here and 2 for
        // varying, tells them apart.
        G.camera_type = 3;
        zephro_orbit_select();
        break;
    case ID_ORBITVIEW_VARYING:
        G.camera_type = 2;
        zephro_orbit_select();
        break;
    case ID_PYLONVIEW:
        // Set here directly, because CameraStepCommand ignores steps while this is 0.
        G.eye.external = 1;
        G.camera_type = 4;
        zephro_tower_select();
        break;
    default: break;
    }
    return true;
}

bool CameraStepCommand(int id)
{
    // Tested before the lock and answered with true: there is nothing to move, so a repeat would
    // be pointless.
    if (G.eye.external == 0) return true;
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) return false;
    const int type = G.camera_type;
    // Type 0 matches none of these, so its steps do nothing. The chase camera answers only to
    // nearer and farther.
    const bool orbit = type == 2 || type == 3, tower = type == 4, chase = type == 1;
    switch (id) {
    case ID_CAMERA_UP: if (orbit) zephro_orbit_up(); else if (tower) zephro_tower_up(); break;
    case ID_CAMERA_DOWN: if (orbit) zephro_orbit_down(); else if (tower) zephro_tower_down(); break;
    case ID_CAMERA_LEFT: if (orbit) zephro_orbit_left(); else if (tower) zephro_tower_left(); break;
    case ID_CAMERA_RIGHT: if (orbit) zephro_orbit_right(); else if (tower) zephro_tower_right(); break;
    case ID_CAMERA_NEARER:
        if (chase) zephro_chase_nearer(); else if (orbit) zephro_orbit_nearer(); else if (tower) zephro_tower_zoom_in();
        break;
    case ID_CAMERA_FARTHER:
        if (chase) zephro_chase_farther(); else if (orbit) zephro_orbit_farther(); else if (tower) zephro_tower_zoom_out();
        break;
    default: break;
    }
    return true;
}

void ToggleHud()
{
    // Any mode other than 2 goes to 2, so a value of 1 turns the HUD on first and the next toggle
    // gives 0.
    if (G.hud_mode == 2) {
        G.hud_mode = 0;
        G.hud_flag = 0;
    } else {
        G.hud_mode = 2;
        G.hud_flag = 1;
    }
}

void ToggleHudCrossHairs() { G.hud_cross_hairs = ~G.hud_cross_hairs; }

void ToggleOverlay(int id)
{
    switch (id) {
    case ID_BODY_AXES: zephro_toggle_body_axes(); break;
    case ID_STABILITY_AXES: zephro_toggle_stability_axes(); break;
    case ID_EARTH_AXES: zephro_toggle_earth_axes(); break;
    case ID_VELOCITY_VECTOR: zephro_toggle_velocity_vector(); break;
    default: break;
    }
}

bool TrailShowToggle(int id)
{
    TrailFlags t = Trail(id == ID_SHOW_FLIGHT_PATH);
    if (t.shown == 1) {
        t.shown = 0;
    } else {
        // Only a held trail with newRun set is cleared and released before showing, and only that
        // needs the lock. With the hold at 1 and newRun at 0, the old trail simply reappears,
        // still held.
        if (t.frozen == 1 && t.newRun == 1) {
            std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
            if (!lock.owns_lock()) return false;
            t.resetAll();
            t.frozen = 0;
            t.newRun = 0;
        }
        t.shown = 1;
    }
    t.gFlag = t.shown;
    return true;
}

bool TrailGenerateToggle(int id)
{
    TrailFlags t = Trail(id == ID_GENERATE_FLIGHT_PATH);
    // Releasing the hold discards the old trail, so generation starts from an empty one. Setting
    // the hold keeps the points and needs no lock.
    if (t.frozen == 1) {
        std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
        if (!lock.owns_lock()) return false;
        t.resetAll();
        t.frozen = 0;
    } else {
        t.frozen = 1;
    }
    return true;
}

void TogglePlaybackLoop()
{
    // Outside modes 4 and 5 the setting stays as it is.
    if (G.mode == 4 || G.mode == 5) G.playback_loop = G.playback_loop ? 0 : 1;
}

void ToggleFeetToLongitude() { G.feet_to_longitude = G.feet_to_longitude == 0 ? 1 : 0; }

void FillCommandStateFromGlobals(CommandState& s)
{
    s.mode = G.mode;
    s.cameraType = G.camera_type;
    s.hudMode = G.hud_mode;
    s.hudCrossHairs = G.hud_cross_hairs;
    s.velocityVector = G.velocity_vector;
    s.bodyAxes = G.body_axes;
    s.stabilityAxes = G.stability_axes;
    s.earthAxes = G.earth_axes;
    s.pathShown = path_shown;
    s.pathFrozen = path_hold;
    s.ribbonsShown = ribbons_shown;
    s.ribbonsFrozen = ribbons_hold;
    s.playbackLoop = G.playback_loop;
    s.networking = G.networking;
    s.feetToLongitude = G.feet_to_longitude;
    s.loadPlaybackAtStartup = G.load_playback_at_startup;
    s.saveSettingsOnExit = G.save_settings_on_exit;
}
