#pragma once
// The enable and check rules of every menu item and tool-bar button, as a pure function of the
// view's state. The view gathers a CommandState on the window thread; the frame asks
// CommandUpdate for each item when a menu opens and for each button on every idle pass.
// Nothing here touches a widget.
#include <cstdint>
#include <vector>

// Command ids (the menu and tool-bar commands of the view and the frame).
enum CommandId : int {
    // Mode, START, STOP, network
    ID_MODE_DISTRIBUTED = 32784, ID_MODE_OBSERVER = 32785, ID_MODE_SIMULATION = 32786,
    ID_MODE_MODEL = 32787, ID_MODE_ZIROZUDBACK = 32788, ID_MODE_PLAYBACK = 32789,
    ID_START = 32775, ID_STOP = 32792, ID_NETWORK = 32905, ID_NOTHING = 32904,
    // Cameras
    ID_HELMVIEW = 32855, ID_ORBITVIEW_FIXED = 32856, ID_ORBITVIEW_VARYING = 32857,
    ID_TRAILVIEW = 32858, ID_PYLONVIEW = 32859, ID_ADJUST_CAMERAS = 32860,
    ID_CAMERA_UP = 32883, ID_CAMERA_DOWN = 32884, ID_CAMERA_LEFT = 32885, ID_CAMERA_RIGHT = 32886,
    ID_CAMERA_NEARER = 32887, ID_CAMERA_FARTHER = 32888,
    // Indicators
    ID_HUD = 32842, ID_CHARTS = 32843, ID_VELOCITY_VECTOR = 32844, ID_SHOW_FLIGHT_PATH = 32845,
    ID_GENERATE_FLIGHT_PATH = 32890, ID_SHOW_RIBBONS = 32846, ID_GENERATE_RIBBONS = 32889,
    ID_BODY_AXES = 32847, ID_STABILITY_AXES = 32848, ID_EARTH_AXES = 32849, ID_GAUGES = 32902,
    ID_HUD_CROSS_HAIRS = 32912,
    // Scene and HUD dialogs
    ID_VISIBILITY = 32776, ID_TERRAIN_DETAIL = 32777, ID_EXAGGERATION = 32778, ID_LIGHTING = 32779,
    ID_CLIP_NEAR = 32940, ID_OBJECT_SCALE = 32941, ID_HUD_PROPERTIES = 32836, ID_SIMULATION_ID = 32783,
    // Playback transport (codes 0 to 9 in this order), loop, time bar, record, pause
    ID_PB_BEGIN = 32820, ID_PB_END = 32866, ID_PB_FORWARD = 32823, ID_PB_FASTER = 32865,
    ID_PB_SLOWER = 32864, ID_PB_SLOWMO_UP = 32832, ID_PB_SLOWMO_DOWN = 32833,
    ID_PB_STEP_FORWARD = 32897, ID_PB_STEP_BACK = 32898, ID_PB_PAUSE = 32822,
    ID_PB_LOOP = 32920, ID_PLAYBACK_TIME = 32903, ID_RECORD = 32894, ID_PAUSE_SIMULATION = 32933,
    // Video capture
    ID_VIDEO_CAPTURE = 32935, ID_VIDEO_PAUSE = 32936, ID_VIDEO_ONE_FRAME = 32937,
    ID_VIDEO_ONE_SECOND = 32938,
    // Toolbars menu
    ID_BAR_START = 32837, ID_BAR_CAMERAS = 32851, ID_BAR_INDICATORS = 32867, ID_BAR_PLAYBACK = 32817,
    ID_BAR_VIDEO = 32939, ID_BAR_STATUS = 32854,
    // Files and configuration
    ID_GLOBAL_OPEN = 32870, ID_GLOBAL_SAVE = 32871, ID_GLOBAL_SAVE_AS = 32872,
    ID_SIM_OPEN = 32873, ID_SIM_SAVE = 32874, ID_SIM_SAVE_AS = 32879,
    ID_PLY_OPEN = 32876, ID_PLY_SAVE = 32877, ID_PLY_SAVE_AS = 32878,
    ID_SIMPLY_OPEN = 32930, ID_SIMPLY_SAVE = 32931, ID_SIMPLY_SAVE_AS = 32932,
    ID_PROPERTIES = 32881, ID_CONFIGURE_SIMULATION = 32834, ID_CONFIGURE_PLAYBACK = 32835,
    ID_CONFIGURE_CHARTS = 32895, ID_CONFIGURE_JOYSTICK = 32896, ID_CONFIGURE_NETWORKING = 32906,
    ID_CONFIGURE_RENDERING = 32928, ID_CONFIGURE_VIDEO = 32934, ID_FEET_TO_LONGITUDE = 32918,
    ID_AIRCRAFT_STATE = 32782, ID_LOAD_PLAYBACK_AT_STARTUP = 32910, ID_SAVE_SETTINGS_ON_EXIT = 32911,
    // Frame: dynamic menus
    ID_AIRPORT_HEADING = 32790, ID_AIRCRAFT_HEADING = 32791, ID_RELOAD_CRAFT = 32929,
};

// Shown-dialog mask bits.
enum ShownDialogBit : int {
    kShownCameraAdjust = 0, kShownTerrainDetail = 2, kShownExaggeration = 3, kShownLighting = 4,
    kShownVisibility = 5, kShownHudProperties = 6, kShownSimulationId = 7, kShownPlaybackTime = 10,
    kShownCharts = 11, kShownGauges = 17, kShownClipNear = 20, kShownObjectScale = 21,
};

// Parts of the program a command needs beyond its rule. A command whose part is not built in
// (a dialog or block that is not there) stays in its menu, disabled.
enum CommandFeature : uint32_t {
    kFeatCameraDialog = 1u << 0,      // camera adjustment dialog
    kFeatSceneDialogs = 1u << 1,      // the six scene dialogs
    kFeatHudDialogs = 1u << 2,        // HUD properties and identification dialogs
    kFeatPlayback = 1u << 3,          // playback block: transport, loop, time bar
    kFeatRecord = 1u << 4,            // "Record Data To File" block
    kFeatVideo = 1u << 5,             // "Save Video Block"
    kFeatCharts = 1u << 6,            // "Display Charts" block and chart bar
    kFeatGauges = 1u << 7,            // "Gauges" block window
    kFeatNetwork = 1u << 8,           // "Network Block"
    kFeatSettingsFiles = 1u << 9,     // global and per-mode file operations of the manager
    kFeatPropertiesDialog = 1u << 10,
    kFeatSimConfigDialog = 1u << 11,
    kFeatJoystickDialog = 1u << 12,
    kFeatRenderDialog = 1u << 13,
    kFeatAircraftStateDialog = 1u << 14,
    kFeatConfigurePlayback = 1u << 15,
    kFeatConfigureCharts = 1u << 16,
    kFeatConfigureVideo = 1u << 17,
    kFeatConfigureNetwork = 1u << 18,
    kFeatAll = 0xffffffffu,
};

// Bars of the Toolbars menu, one bit each in CommandState::shownBars.
enum BarBit : int { kBarStart = 0, kBarCameras, kBarIndicators, kBarPlayback, kBarVideo, kBarStatus };

// Everything the rules read.
struct CommandState {
    uint64_t commandMask = 0;
    uint32_t shownDialogs = 0;
    uint32_t features = kFeatAll;
    uint32_t shownBars = 0;
    int running = 0;
    int mode = 2;                 // G.mode
    int cameraType = 0;           // G.camera_type
    int hudMode = 0;
    int hudCrossHairs = 0;
    int velocityVector = 0, bodyAxes = 0, stabilityAxes = 0, earthAxes = 0;
    int pathShown = 0, pathFrozen = 0, ribbonsShown = 0, ribbonsFrozen = 0;
    int playbackLoop = 0;
    int networking = 0;           // G.networking
    int recording = 0;            // CCodeBlocks::IsRecording
    int paused = 0;               // CCodeBlocks::GetPaused
    int gaugesVisible = 0;        // CCodeBlocks::AreGaugesVisible
    int captureEnabled = 0, capturePaused = 0;
    int feetToLongitude = 0, loadPlaybackAtStartup = 0, saveSettingsOnExit = 0;
};

struct CommandUi {
    bool known = false;           // the id has a rule here
    bool enabled = false;
    bool checked = false;
    bool checkable = false;       // the rule sets a check mark
};

CommandUi CommandUpdate(int id, const CommandState& s);

// The command-enable mask over the program's life.
uint64_t CommandMaskAfterConstruction(int errorBits);
uint64_t CommandMaskAtStart(uint64_t mask);
uint64_t CommandMaskAtStop(uint64_t mask);

// Transport code of a playback button, or -1.
int TransportCode(int id);

// What the observer poll timer must do on an idle pass: +1 start it, -1 kill it, 0 nothing.
int ObserverPollAction(int mode, bool timerRunning);

// Every id CommandUpdate knows, in table order.
const std::vector<int>& AllRuleIds();
