/*
 * Works out from a command id and a CommandState whether the command is enabled and, where it has
 * a check mark, whether it is checked. CommandUpdate looks through the tables first and leaves the
 * remaining ids to a switch; most answers join a bit of commandMask with the features present and
 * the current mode. The mask functions compute that mask for construction, start and stop, and
 * keep nothing themselves, so the caller must store the result. AllRuleIds lists the ids from the
 * same tables, but repeats those of the switch by hand, so a new case there has to be added in
 * both places.
 */
#include "shell/CommandRules.h"

#include <algorithm>

namespace {

bool Bit(uint64_t mask, int bit) { return ((mask >> bit) & 1u) != 0; }
bool Shown(uint32_t mask, int bit) { return ((mask >> bit) & 1u) != 0; }
// Every bit of the feature value must be present, not just one of them.
bool Has(const CommandState& s, uint32_t feature) { return (s.features & feature) == feature; }

// The one-argument form is for plain commands and leaves both check flags false. The other passes
// the check state and sets the last flag even when the command is unchecked.
CommandUi Rule(bool enabled) { return CommandUi{true, enabled, false, false}; }
CommandUi Rule(bool enabled, bool checked) { return CommandUi{true, enabled, checked, true}; }

// Transport ids in code order 0 to 9.
constexpr int kTransport[10] = {ID_PB_BEGIN, ID_PB_END, ID_PB_FORWARD, ID_PB_FASTER, ID_PB_SLOWER,
                                ID_PB_SLOWMO_UP, ID_PB_SLOWMO_DOWN, ID_PB_STEP_FORWARD,
                                ID_PB_STEP_BACK, ID_PB_PAUSE};

// The type is what the check mark compares with and does not follow the row order:
// ID_ORBITVIEW_FIXED is checked at cameraType 3 and enabled by bit 11.
struct CameraRule { int id; int maskBit; int cameraType; };
constexpr CameraRule kCameras[] = {
    {ID_HELMVIEW, 13, 0}, {ID_ORBITVIEW_FIXED, 11, 3}, {ID_ORBITVIEW_VARYING, 12, 2},
    {ID_TRAILVIEW, 10, 1}, {ID_PYLONVIEW, 14, 4},
};

// The two bit numbers belong to different masks: maskBit to commandMask, shownBit to shownDialogs.
struct DialogRule { int id; int maskBit; int shownBit; uint32_t feature; };
constexpr DialogRule kDialogs[] = {
    {ID_ADJUST_CAMERAS, 21, kShownCameraAdjust, kFeatCameraDialog},
    {ID_VISIBILITY, 22, kShownVisibility, kFeatSceneDialogs},
    {ID_TERRAIN_DETAIL, 22, kShownTerrainDetail, kFeatSceneDialogs},
    {ID_EXAGGERATION, 22, kShownExaggeration, kFeatSceneDialogs},
    {ID_LIGHTING, 22, kShownLighting, kFeatSceneDialogs},
    {ID_CLIP_NEAR, 22, kShownClipNear, kFeatSceneDialogs},
    {ID_OBJECT_SCALE, 22, kShownObjectScale, kFeatSceneDialogs},
    {ID_HUD_PROPERTIES, 26, kShownHudProperties, kFeatHudDialogs},
};

// Modes 0 and 2 share bit 34, so they can only be enabled or disabled together.
struct ModeRule { int id; int maskBit; int mode; };
constexpr ModeRule kModes[] = {
    {ID_MODE_DISTRIBUTED, 34, 0}, {ID_MODE_OBSERVER, 33, 1}, {ID_MODE_SIMULATION, 34, 2},
    {ID_MODE_MODEL, 35, 3}, {ID_MODE_ZIROZUDBACK, 36, 4}, {ID_MODE_PLAYBACK, 37, 5},
};

// The bar is a bit number in shownBars. There is no mask bit here because CommandUpdate uses bit
// 24 for all bars.
struct BarRule { int id; int bar; };
constexpr BarRule kBars[] = {
    {ID_BAR_START, kBarStart}, {ID_BAR_CAMERAS, kBarCameras}, {ID_BAR_INDICATORS, kBarIndicators},
    {ID_BAR_PLAYBACK, kBarPlayback}, {ID_BAR_VIDEO, kBarVideo}, {ID_BAR_STATUS, kBarStatus},
};

// File and configuration commands: a mask bit and the part that does the work.
struct ConfigRule { int id; int maskBit; uint32_t feature; };
// None of the mask bits in this table survives CommandMaskAtStart, so these commands are disabled
// from start until the mask is widened again.
constexpr ConfigRule kConfig[] = {
    {ID_GLOBAL_OPEN, 31, kFeatSettingsFiles}, {ID_GLOBAL_SAVE, 31, kFeatSettingsFiles},
    {ID_GLOBAL_SAVE_AS, 31, kFeatSettingsFiles}, {ID_SIM_OPEN, 31, kFeatSettingsFiles},
    {ID_SIM_SAVE, 31, kFeatSettingsFiles}, {ID_SIM_SAVE_AS, 31, kFeatSettingsFiles},
    {ID_PLY_OPEN, 31, kFeatSettingsFiles}, {ID_PLY_SAVE, 31, kFeatSettingsFiles},
    {ID_PLY_SAVE_AS, 31, kFeatSettingsFiles}, {ID_SIMPLY_OPEN, 31, kFeatSettingsFiles},
    {ID_SIMPLY_SAVE, 31, kFeatSettingsFiles}, {ID_SIMPLY_SAVE_AS, 31, kFeatSettingsFiles},
    {ID_CONFIGURE_SIMULATION, 28, kFeatSimConfigDialog},
    {ID_CONFIGURE_PLAYBACK, 27, kFeatConfigurePlayback},
    {ID_CONFIGURE_CHARTS, 38, kFeatConfigureCharts},
    {ID_CONFIGURE_JOYSTICK, 25, kFeatJoystickDialog},
    {ID_CONFIGURE_NETWORKING, 39, kFeatConfigureNetwork},
    {ID_CONFIGURE_RENDERING, 31, kFeatRenderDialog},
    {ID_CONFIGURE_VIDEO, 31, kFeatConfigureVideo},
    {ID_AIRCRAFT_STATE, 30, kFeatAircraftStateDialog},
};

}  // namespace

uint64_t CommandMaskAfterConstruction(int errorBits)
{
    // After errors only bit 19 is left, which CommandUpdate accepts for ID_PROPERTIES alone.
    // Commands whose rule reads no mask bit are not affected.
    return errorBits != 0 ? (uint64_t{1} << 19) : ~uint64_t{0};
}

uint64_t CommandMaskAtStart(uint64_t mask)
{
    uint64_t keep = (uint64_t{1} << 19) - 1;  // bits 0 to 18
    // Besides bits 0 to 18 these stay on for the camera dialog, the scene dialogs, the bars with
    // ID_PAUSE_SIMULATION, and the gauges. The mask is only narrowed: a bit that was off before
    // stays off.
    for (int bit : {21, 22, 24, 29}) keep |= uint64_t{1} << bit;
    return mask & keep;
}

// Sets bits 0 to 39, enough for the highest bit used in the rules, whatever they were before;
// higher bits are kept. The 64-bit one is needed because a plain int cannot be shifted that far.
uint64_t CommandMaskAtStop(uint64_t mask) { return mask | ((uint64_t{1} << 40) - 1); }

int TransportCode(int id)
{
    // The position in kTransport is the code, so reordering that table changes the result:
    // ID_PB_BEGIN is 0 and ID_PB_PAUSE 9. ID_PB_LOOP is not in it and gives -1.
    for (int code = 0; code < 10; ++code)
        if (kTransport[code] == id) return code;
    return -1;
}

int ObserverPollAction(int mode, bool timerRunning)
{
    // Mode 1 is the one of ID_MODE_OBSERVER. The answer is 1 when the timer is missing there, -1
    // when it still runs in another mode, and 0 when both already agree, so repeated calls ask for
    // nothing new.
    if (mode == 1 && !timerRunning) return 1;
    if (mode != 1 && timerRunning) return -1;
    return 0;
}

CommandUi CommandUpdate(int id, const CommandState& s)
{
    const uint64_t m = s.commandMask;
    // Modes 4 and 5 both count for the transport and loop commands, while the video commands below
    // require mode 5.
    const bool playbackMode = s.mode == 4 || s.mode == 5;

    for (const CameraRule& r : kCameras)
        if (r.id == id) return Rule(Bit(m, r.maskBit), s.cameraType == r.cameraType);
    for (const DialogRule& r : kDialogs)
        if (r.id == id) return Rule(Bit(m, r.maskBit) && Has(s, r.feature), Shown(s.shownDialogs, r.shownBit));
    for (const ModeRule& r : kModes)
        if (r.id == id) return Rule(Bit(m, r.maskBit), s.mode == r.mode);
    for (const BarRule& r : kBars)
        if (r.id == id) return Rule(Bit(m, 24), ((s.shownBars >> r.bar) & 1u) != 0);
    for (const ConfigRule& r : kConfig)
        if (r.id == id) return Rule(Bit(m, r.maskBit) && Has(s, r.feature));
    if (TransportCode(id) >= 0) return Rule(playbackMode && Bit(m, 17) && Has(s, kFeatPlayback));

    switch (id) {
    // The camera steps follow the camera type, never the mask.
    case ID_CAMERA_UP: case ID_CAMERA_DOWN: case ID_CAMERA_LEFT: case ID_CAMERA_RIGHT:
        return Rule(s.cameraType == 2 || s.cameraType == 3);
    case ID_CAMERA_NEARER: case ID_CAMERA_FARTHER:
        // A wider set than for the four directions: with camera type 1 nearer and farther work but
        // up and down do not, and type 0 has neither.
        return Rule(s.cameraType >= 1 && s.cameraType <= 4);

    case ID_HUD: return Rule(Bit(m, 7), s.hudMode == 2);
    case ID_CHARTS: return Rule(Bit(m, 5) && Has(s, kFeatCharts), Shown(s.shownDialogs, kShownCharts));
    case ID_VELOCITY_VECTOR: return Rule(Bit(m, 9), s.velocityVector != 0);
    case ID_SHOW_FLIGHT_PATH: return Rule(Bit(m, 6), s.pathShown != 0);
    // The check is inverted: it is on while the path is not frozen. ID_GENERATE_RIBBONS works the
    // same way.
    case ID_GENERATE_FLIGHT_PATH: return Rule(Bit(m, 6), s.pathFrozen == 0);
    case ID_SHOW_RIBBONS: return Rule(Bit(m, 8), s.ribbonsShown != 0);
    case ID_GENERATE_RIBBONS: return Rule(Bit(m, 8), s.ribbonsFrozen == 0);
    case ID_BODY_AXES: return Rule(Bit(m, 2), s.bodyAxes != 0);
    case ID_STABILITY_AXES: return Rule(Bit(m, 4), s.stabilityAxes != 0);
    case ID_EARTH_AXES: return Rule(Bit(m, 3), s.earthAxes != 0);
    case ID_GAUGES: return Rule(Bit(m, 29) && Has(s, kFeatGauges), s.gaugesVisible != 0);
    case ID_HUD_CROSS_HAIRS: return Rule(Bit(m, 7), s.hudCrossHairs != 0);

    // Never enabled, yet its check mark still follows the dialog.
    case ID_SIMULATION_ID: return Rule(false, Shown(s.shownDialogs, kShownSimulationId));
    case ID_NOTHING: return Rule(false);

    case ID_PB_LOOP: return Rule(playbackMode && Bit(m, 17) && Has(s, kFeatPlayback), s.playbackLoop != 0);
    case ID_PLAYBACK_TIME:
        // Unlike the loop command, this one does not depend on the mode.
        return Rule(Bit(m, 17) && Has(s, kFeatPlayback), Shown(s.shownDialogs, kShownPlaybackTime));
    case ID_RECORD:
        return Rule((s.mode == 2 || s.mode == 0) && Bit(m, 16) && Has(s, kFeatRecord), s.recording != 0);
    case ID_PAUSE_SIMULATION: return Rule(Bit(m, 24), s.paused != 0);

    case ID_VIDEO_CAPTURE:
        // Capture can be switched only while nothing runs; pausing it and the single steps need it
        // switched on already, running or not.
        return Rule(s.mode == 5 && Bit(m, 17) && s.running == 0 && Has(s, kFeatVideo), s.captureEnabled != 0);
    case ID_VIDEO_PAUSE:
        return Rule(s.mode == 5 && Bit(m, 17) && s.captureEnabled != 0 && Has(s, kFeatVideo),
                    s.capturePaused != 0);
    case ID_VIDEO_ONE_FRAME: case ID_VIDEO_ONE_SECOND:
        return Rule(s.mode == 5 && Bit(m, 17) && s.captureEnabled != 0 && Has(s, kFeatVideo));

    // Start and stop act as a pair showing the running state. Both stay enabled by the mask after
    // a start, since bits 0 and 1 are kept.
    case ID_START: return Rule(Bit(m, 0), s.running == 1);
    case ID_STOP: return Rule(Bit(m, 1), s.running == 0);
    case ID_NETWORK: return Rule(Bit(m, 32) && Has(s, kFeatNetwork), s.networking == 1);

    // Properties: bit 19 alone keeps it open after a start-up with errors.
    case ID_PROPERTIES: return Rule((Bit(m, 19) || Bit(m, 31)) && Has(s, kFeatPropertiesDialog));
    case ID_FEET_TO_LONGITUDE: return Rule(true, s.feetToLongitude == 1);
    case ID_LOAD_PLAYBACK_AT_STARTUP: return Rule(true, s.loadPlaybackAtStartup == 1);
    case ID_SAVE_SETTINGS_ON_EXIT: return Rule(true, s.saveSettingsOnExit == 1);

    case ID_RELOAD_CRAFT: return Rule(true);
    case ID_AIRPORT_HEADING: case ID_AIRCRAFT_HEADING: return Rule(false);
    // An id without a rule gets a default CommandUi and not one made by Rule, which sets the first
    // flag.
    default: return CommandUi{};
    }
}

const std::vector<int>& AllRuleIds()
{
    // Built once, at the first call, so the returned reference stays valid. The order is that of
    // the blocks below and not sorted by id.
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (const CameraRule& r : kCameras) v.push_back(r.id);
        for (int id : {ID_CAMERA_UP, ID_CAMERA_DOWN, ID_CAMERA_LEFT, ID_CAMERA_RIGHT, ID_CAMERA_NEARER,
                       ID_CAMERA_FARTHER})
            v.push_back(id);
        for (const DialogRule& r : kDialogs) v.push_back(r.id);
        for (int id : {ID_HUD, ID_CHARTS, ID_VELOCITY_VECTOR, ID_SHOW_FLIGHT_PATH, ID_GENERATE_FLIGHT_PATH,
                       ID_SHOW_RIBBONS, ID_GENERATE_RIBBONS, ID_BODY_AXES, ID_STABILITY_AXES,
                       ID_EARTH_AXES, ID_GAUGES, ID_HUD_CROSS_HAIRS, ID_SIMULATION_ID, ID_NOTHING})
            v.push_back(id);
        for (int id : kTransport) v.push_back(id);
        for (int id : {ID_PB_LOOP, ID_PLAYBACK_TIME, ID_RECORD, ID_PAUSE_SIMULATION, ID_VIDEO_CAPTURE,
                       ID_VIDEO_PAUSE, ID_VIDEO_ONE_FRAME, ID_VIDEO_ONE_SECOND, ID_START, ID_STOP,
                       ID_NETWORK})
            v.push_back(id);
        for (const ModeRule& r : kModes) v.push_back(r.id);
        for (const BarRule& r : kBars) v.push_back(r.id);
        for (const ConfigRule& r : kConfig) v.push_back(r.id);
        for (int id : {ID_PROPERTIES, ID_FEET_TO_LONGITUDE, ID_LOAD_PLAYBACK_AT_STARTUP,
                       ID_SAVE_SETTINGS_ON_EXIT, ID_RELOAD_CRAFT, ID_AIRPORT_HEADING, ID_AIRCRAFT_HEADING})
            v.push_back(id);
        return v;
    }();
    return ids;
}
