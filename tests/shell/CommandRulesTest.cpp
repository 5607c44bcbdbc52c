/*
 * Drives CommandUpdate with hand-built CommandState values and checks whether each id is known,
 * enabled, checked or checkable. Idle and Running supply the two starting states. Their masks come
 * from the same start and stop functions whose bits the first test pins down. The later tests
 * change a copy of such a state, so a failure points at the field, mask bit, mode or feature that
 * was altered. Three smaller lookups are covered as well: the id list, the transport codes and the
 * observer poll result.
 */
#include "shell/CommandRules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

CommandState Idle(int mode = 2)
{
    CommandState s;
    // The mask passes through both steps, zero start-up errors and then a stop, so it stands for a
    // program ready for a run.
    s.commandMask = CommandMaskAtStop(CommandMaskAfterConstruction(0));
    s.mode = mode;
    return s;
}

CommandState Running(int mode = 2)
{
    CommandState s = Idle(mode);
    // The start mask is applied to the idle one, and running is set separately because rules look
    // at both. Setting only one of them gives a mixed state, which the video checks below use on
    // purpose.
    s.commandMask = CommandMaskAtStart(s.commandMask);
    s.running = 1;
    return s;
}

bool Enabled(int id, const CommandState& s) { return CommandUpdate(id, s).enabled; }
bool Checked(int id, const CommandState& s) { return CommandUpdate(id, s).checked; }

}  // namespace

TEST(CommandRules, MaskOverTheProgramLife)
{
    EXPECT_EQ(CommandMaskAfterConstruction(0), ~uint64_t{0});
    // With errors, the result is one single bit and not an error count: four errors leave just bit
    // 19 set.
    EXPECT_EQ(CommandMaskAfterConstruction(4), uint64_t{1} << 19);
    // Starting from all ones makes the result show exactly which bits a start lets through.
    const uint64_t started = CommandMaskAtStart(~uint64_t{0});
    for (int bit = 0; bit < 64; ++bit) {
        // Bits 0 to 18 survive plus four single ones, 23 in all. Bit 26 is cleared, for example,
        // which is why ID_HUD_PROPERTIES is closed during a run, while bit 22 stays and keeps
        // ID_VISIBILITY open.
        const bool kept = bit <= 18 || bit == 21 || bit == 22 || bit == 24 || bit == 29;
        EXPECT_EQ(((started >> bit) & 1u) != 0, kept) << "bit " << bit;
    }
    // A stop has to give back what the start took. Bits 0 to 39 are compared; the mask cuts off
    // the higher ones, so nothing is asserted about them.
    EXPECT_EQ(CommandMaskAtStop(started) & ((uint64_t{1} << 40) - 1), (uint64_t{1} << 40) - 1);
}

TEST(CommandRules, EveryIdHasARule)
{
    std::set<int> seen;
    for (int id : AllRuleIds()) {
        EXPECT_TRUE(CommandUpdate(id, Idle()).known) << id;
        // insert reports false in second when the id is already in the set, so a repeated entry in
        // the list fails with its number.
        EXPECT_TRUE(seen.insert(id).second) << "listed twice: " << id;
    }
    // An id without a rule must come back as not known, so a caller can tell it from a command
    // that is merely disabled.
    EXPECT_FALSE(CommandUpdate(12345, Idle()).known);
}

// After a start-up with errors only Properties is open; the camera steps follow the camera type
// and "Feet to Longitude Correction" never consults the mask.
TEST(CommandRules, StartUpErrorsLeaveOnlyProperties)
{
    CommandState s = Idle();
    s.commandMask = CommandMaskAfterConstruction(1);
    // Camera type 0 closes the direction and distance steps, so they fall under the closed ids in
    // the loop.
    s.cameraType = 0;
    for (int id : AllRuleIds()) {
        // The loop covers the whole rule list, so a new rule that stays enabled after start-up
        // errors fails here until its id is added to this expression.
        const bool expected = id == ID_PROPERTIES || id == ID_FEET_TO_LONGITUDE || id == ID_RELOAD_CRAFT ||
                              id == ID_LOAD_PLAYBACK_AT_STARTUP || id == ID_SAVE_SETTINGS_ON_EXIT;
        EXPECT_EQ(Enabled(id, s), expected) << id;
    }
    // The mask still has its error value here, so the camera type alone opens the steps.
    s.cameraType = 3;
    EXPECT_TRUE(Enabled(ID_CAMERA_UP, s));
    EXPECT_TRUE(Enabled(ID_CAMERA_FARTHER, s));
}

TEST(CommandRules, DuringARunTheFileAndModeCommandsAreClosed)
{
    const CommandState s = Running();
    // These ids are closed through the mask or the running flag although the mode stays 2, the one
    // Idle uses by default.
    for (int id : {ID_MODE_OBSERVER, ID_MODE_SIMULATION, ID_MODE_MODEL, ID_MODE_ZIROZUDBACK, ID_MODE_PLAYBACK,
                   ID_NETWORK, ID_PROPERTIES, ID_GLOBAL_OPEN, ID_SIM_SAVE_AS, ID_PLY_OPEN, ID_SIMPLY_SAVE,
                   ID_CONFIGURE_SIMULATION, ID_CONFIGURE_PLAYBACK, ID_CONFIGURE_CHARTS, ID_CONFIGURE_JOYSTICK,
                   ID_CONFIGURE_NETWORKING, ID_CONFIGURE_RENDERING, ID_CONFIGURE_VIDEO, ID_AIRCRAFT_STATE,
                   ID_HUD_PROPERTIES})
        EXPECT_FALSE(Enabled(id, s)) << id;
    for (int id : {ID_HELMVIEW, ID_TRAILVIEW, ID_ADJUST_CAMERAS, ID_HUD, ID_CHARTS, ID_BODY_AXES,
                   ID_VISIBILITY, ID_CLIP_NEAR, ID_RECORD, ID_PAUSE_SIMULATION, ID_GAUGES, ID_BAR_STATUS,
                   ID_PLAYBACK_TIME})
        EXPECT_TRUE(Enabled(id, s)) << id;
    // Start and Stop are both enabled during a run; the check mark tells them apart. Running gives
    // Start checked and Stop unchecked, and Idle gives Stop checked.
    EXPECT_TRUE(Enabled(ID_START, s));
    EXPECT_TRUE(Checked(ID_START, s));
    EXPECT_TRUE(Enabled(ID_STOP, s));
    EXPECT_FALSE(Checked(ID_STOP, s));
    EXPECT_TRUE(Checked(ID_STOP, Idle()));
}

TEST(CommandRules, CamerasCheckTheirType)
{
    const struct { int id; int type; } cases[] = {
        {ID_HELMVIEW, 0}, {ID_TRAILVIEW, 1}, {ID_ORBITVIEW_VARYING, 2}, {ID_ORBITVIEW_FIXED, 3}, {ID_PYLONVIEW, 4}};
    for (const auto& c : cases) {
        CommandState s = Idle();
        // Each id is tried against all five types, so a rule that checks two cameras at once, or
        // none, is caught.
        for (int type = 0; type <= 4; ++type) {
            s.cameraType = type;
            EXPECT_EQ(Checked(c.id, s), type == c.type) << c.id << " type " << type;
        }
    }
    // Direction steps for the two Orbitviews only; nearer and farther for every external camera.
    const struct { int type; bool direction; bool distance; } steps[] = {
        {0, false, false}, {1, false, true}, {2, true, true}, {3, true, true}, {4, false, true}};
    // Type 1, for example, must refuse all four direction ids but accept nearer and farther, while
    // type 0 refuses all six.
    for (const auto& c : steps) {
        CommandState s = Idle();
        s.cameraType = c.type;
        for (int id : {ID_CAMERA_UP, ID_CAMERA_DOWN, ID_CAMERA_LEFT, ID_CAMERA_RIGHT})
            EXPECT_EQ(Enabled(id, s), c.direction) << id << " type " << c.type;
        for (int id : {ID_CAMERA_NEARER, ID_CAMERA_FARTHER})
            EXPECT_EQ(Enabled(id, s), c.distance) << id << " type " << c.type;
        // A step has no on or off state, so its update must not offer a check mark.
        EXPECT_FALSE(CommandUpdate(ID_CAMERA_UP, s).checkable);
    }
}

TEST(CommandRules, IndicatorsFollowTheirFlagsAndBits)
{
    CommandState s = Idle();
    // The values 2 and -1 must also check their commands, so these two rules cannot compare with
    // 1.
    s.hudMode = 2;
    s.hudCrossHairs = -1;
    s.pathShown = 1;
    s.pathFrozen = 1;
    // Ribbons are neither shown nor frozen: ID_SHOW_RIBBONS is unchecked while ID_GENERATE_RIBBONS
    // is checked, so the two marks are independent.
    s.ribbonsFrozen = 0;
    s.earthAxes = 1;
    // The kShown constants are bit positions, not masks, so they have to be shifted before being
    // stored.
    s.shownDialogs = 1u << kShownCharts;
    EXPECT_TRUE(Checked(ID_HUD, s));
    EXPECT_TRUE(Checked(ID_HUD_CROSS_HAIRS, s));
    EXPECT_TRUE(Checked(ID_SHOW_FLIGHT_PATH, s));
    EXPECT_FALSE(Checked(ID_GENERATE_FLIGHT_PATH, s));  // frozen: not generating
    EXPECT_FALSE(Checked(ID_SHOW_RIBBONS, s));
    EXPECT_TRUE(Checked(ID_GENERATE_RIBBONS, s));
    EXPECT_TRUE(Checked(ID_EARTH_AXES, s));
    EXPECT_FALSE(Checked(ID_BODY_AXES, s));
    EXPECT_TRUE(Checked(ID_CHARTS, s));

    // Each indicator closes with its own group bit.
    const struct { int id; int bit; } bits[] = {
        {ID_BODY_AXES, 2}, {ID_EARTH_AXES, 3}, {ID_STABILITY_AXES, 4}, {ID_CHARTS, 5},
        {ID_SHOW_FLIGHT_PATH, 6}, {ID_GENERATE_FLIGHT_PATH, 6}, {ID_HUD, 7}, {ID_HUD_CROSS_HAIRS, 7},
        {ID_SHOW_RIBBONS, 8}, {ID_GENERATE_RIBBONS, 8}, {ID_VELOCITY_VECTOR, 9}, {ID_GAUGES, 29}};
    for (const auto& c : bits) {
        CommandState t = Idle();
        // Just one bit is removed from an otherwise open mask. For the flight path pair that is
        // bit 6, and clearing it closes both ids.
        t.commandMask &= ~(uint64_t{1} << c.bit);
        EXPECT_FALSE(Enabled(c.id, t)) << c.id;
        EXPECT_TRUE(Enabled(c.id, Idle())) << c.id;
    }
}

TEST(CommandRules, DialogsCheckTheirShownBit)
{
    // Two unrelated bits belong to each dialog: shown is a position in shownDialogs and drives the
    // check mark, bit is a position in commandMask and drives enabling. Six of the dialogs share
    // mask bit 22.
    const struct { int id; int shown; int bit; } cases[] = {
        {ID_ADJUST_CAMERAS, kShownCameraAdjust, 21}, {ID_VISIBILITY, kShownVisibility, 22},
        {ID_TERRAIN_DETAIL, kShownTerrainDetail, 22}, {ID_EXAGGERATION, kShownExaggeration, 22},
        {ID_LIGHTING, kShownLighting, 22}, {ID_CLIP_NEAR, kShownClipNear, 22},
        {ID_OBJECT_SCALE, kShownObjectScale, 22}, {ID_HUD_PROPERTIES, kShownHudProperties, 26}};
    for (const auto& c : cases) {
        CommandState s = Idle();
        EXPECT_FALSE(Checked(c.id, s));
        s.shownDialogs = 1u << c.shown;
        EXPECT_TRUE(Checked(c.id, s)) << c.id;
        s.commandMask &= ~(uint64_t{1} << c.bit);
        EXPECT_FALSE(Enabled(c.id, s)) << c.id;
    }
    // The identification dialog's command is never enabled.
    EXPECT_FALSE(Enabled(ID_SIMULATION_ID, Idle()));
}

TEST(CommandRules, TransportRecordAndVideoByMode)
{
    for (int mode = 0; mode <= 5; ++mode) {
        const CommandState s = Idle(mode);
        for (int code = 0; code < 10; ++code) {
            // The position in this array is the expected transport code, so the order matters:
            // ID_PB_BEGIN is 0 and ID_PB_PAUSE is 9.
            const int ids[10] = {ID_PB_BEGIN, ID_PB_END, ID_PB_FORWARD, ID_PB_FASTER, ID_PB_SLOWER,
                                 ID_PB_SLOWMO_UP, ID_PB_SLOWMO_DOWN, ID_PB_STEP_FORWARD, ID_PB_STEP_BACK,
                                 ID_PB_PAUSE};
            EXPECT_EQ(TransportCode(ids[code]), code);
            EXPECT_EQ(Enabled(ids[code], s), mode == 4 || mode == 5) << "mode " << mode;
        }
        EXPECT_EQ(Enabled(ID_PB_LOOP, s), mode == 4 || mode == 5);
        EXPECT_TRUE(Enabled(ID_PLAYBACK_TIME, s));
        EXPECT_EQ(Enabled(ID_RECORD, s), mode == 0 || mode == 2) << "mode " << mode;
        EXPECT_EQ(Enabled(ID_VIDEO_CAPTURE, s), mode == 5);
    }
    // Loop is open in the same modes as the transport commands but has no code, and -1 says so.
    EXPECT_EQ(TransportCode(ID_PB_LOOP), -1);

    // In mode 5 the capture switch is open, yet pause and the frame commands stay closed until
    // captureEnabled is set.
    CommandState s = Idle(5);
    EXPECT_FALSE(Enabled(ID_VIDEO_PAUSE, s));
    EXPECT_FALSE(Enabled(ID_VIDEO_ONE_FRAME, s));
    s.captureEnabled = 1;
    s.capturePaused = 1;
    EXPECT_TRUE(Checked(ID_VIDEO_CAPTURE, s));
    EXPECT_TRUE(Enabled(ID_VIDEO_PAUSE, s));
    EXPECT_TRUE(Checked(ID_VIDEO_PAUSE, s));
    EXPECT_TRUE(Enabled(ID_VIDEO_ONE_SECOND, s));
    s.running = 1;  // the capture switch only between runs
    EXPECT_FALSE(Enabled(ID_VIDEO_CAPTURE, s));
    EXPECT_TRUE(Enabled(ID_VIDEO_ONE_FRAME, s));

    s = Idle(4);
    s.playbackLoop = 1;
    s.paused = 1;
    s.shownDialogs = 1u << kShownPlaybackTime;
    EXPECT_TRUE(Checked(ID_PB_LOOP, s));
    EXPECT_TRUE(Checked(ID_PAUSE_SIMULATION, s));
    EXPECT_TRUE(Checked(ID_PLAYBACK_TIME, s));
    // Bit 17 closes the transport commands and the playback time dialog together, while pausing
    // depends on bit 24, cleared in the next test.
    s.commandMask &= ~(uint64_t{1} << 17);
    EXPECT_FALSE(Enabled(ID_PB_BEGIN, s));
    EXPECT_FALSE(Enabled(ID_PLAYBACK_TIME, s));
    EXPECT_TRUE(Enabled(ID_PAUSE_SIMULATION, s));
}

TEST(CommandRules, ModesNetworkAndBars)
{
    // Modes 0 and 2 share mask bit 34, so closing one of them closes the other.
    const struct { int id; int mode; int bit; } modes[] = {
        {ID_MODE_DISTRIBUTED, 0, 34}, {ID_MODE_OBSERVER, 1, 33}, {ID_MODE_SIMULATION, 2, 34},
        {ID_MODE_MODEL, 3, 35}, {ID_MODE_ZIROZUDBACK, 4, 36}, {ID_MODE_PLAYBACK, 5, 37}};
    for (const auto& c : modes) {
        CommandState s = Idle(c.mode);
        EXPECT_TRUE(Checked(c.id, s));
        // Moves to the next mode, wrapping 5 to 0, so the state is always a valid mode other than
        // the one under test.
        s.mode = (c.mode + 1) % 6;
        EXPECT_FALSE(Checked(c.id, s));
        // The 64-bit one is required: these positions reach 37, beyond what an int can be shifted
        // by.
        s.commandMask &= ~(uint64_t{1} << c.bit);
        EXPECT_FALSE(Enabled(c.id, s));
    }
    CommandState s = Idle();
    s.networking = 1;
    EXPECT_TRUE(Checked(ID_NETWORK, s));
    EXPECT_FALSE(Enabled(ID_NOTHING, s));

    s.shownBars = (1u << kBarCameras) | (1u << kBarStatus);
    EXPECT_TRUE(Checked(ID_BAR_CAMERAS, s));
    EXPECT_TRUE(Checked(ID_BAR_STATUS, s));
    EXPECT_FALSE(Checked(ID_BAR_START, s));
    // Bit 24 serves the six bar commands and ID_PAUSE_SIMULATION alike, so they close together.
    s.commandMask &= ~(uint64_t{1} << 24);
    for (int id : {ID_BAR_START, ID_BAR_CAMERAS, ID_BAR_INDICATORS, ID_BAR_PLAYBACK, ID_BAR_VIDEO, ID_BAR_STATUS,
                   ID_PAUSE_SIMULATION})
        EXPECT_FALSE(Enabled(id, s)) << id;
}

TEST(CommandRules, ObserverPollTimer)
{
    // The result is a change to make, not a state. First argument 1 gives 1 while the flag is
    // false and 0 once it is true; 2 gives -1 while it is true and 0 once it is false. Asking
    // again after the change therefore yields 0.
    EXPECT_EQ(ObserverPollAction(1, false), 1);
    EXPECT_EQ(ObserverPollAction(1, true), 0);
    EXPECT_EQ(ObserverPollAction(2, true), -1);
    EXPECT_EQ(ObserverPollAction(2, false), 0);
}

// A command whose dialog or block is not built in stays listed, disabled; its check still shows.
TEST(CommandRules, MissingPartsDisableTheirCommands)
{
    // Mode 5 would open the playback and video commands, so their closing below comes from the
    // empty feature set.
    CommandState s = Idle(5);
    s.features = 0;
    s.shownDialogs = 1u << kShownVisibility;
    for (int id : {ID_ADJUST_CAMERAS, ID_VISIBILITY, ID_HUD_PROPERTIES, ID_PB_BEGIN, ID_PB_LOOP, ID_PLAYBACK_TIME,
                   ID_VIDEO_CAPTURE, ID_CHARTS, ID_GAUGES, ID_NETWORK, ID_GLOBAL_OPEN, ID_PLY_SAVE, ID_PROPERTIES,
                   ID_CONFIGURE_SIMULATION, ID_CONFIGURE_PLAYBACK, ID_CONFIGURE_CHARTS, ID_CONFIGURE_JOYSTICK,
                   ID_CONFIGURE_NETWORKING, ID_CONFIGURE_RENDERING, ID_CONFIGURE_VIDEO, ID_AIRCRAFT_STATE}) {
        EXPECT_TRUE(CommandUpdate(id, s).known) << id;
        EXPECT_FALSE(Enabled(id, s)) << id;
    }
    EXPECT_TRUE(Checked(ID_VISIBILITY, s));
    for (int id : {ID_HELMVIEW, ID_HUD, ID_BODY_AXES, ID_START, ID_MODE_SIMULATION, ID_PAUSE_SIMULATION})
        EXPECT_TRUE(Enabled(id, s)) << id;
    // The mode has to change too, because ID_RECORD is closed in mode 5 whatever the features are.
    s.features = kFeatRecord;
    s.mode = 2;
    EXPECT_TRUE(Enabled(ID_RECORD, s));
}

TEST(CommandRules, OptionFlagsCheckAtOne)
{
    CommandState s = Idle();
    s.feetToLongitude = 1;
    s.saveSettingsOnExit = 1;
    EXPECT_TRUE(Checked(ID_FEET_TO_LONGITUDE, s));
    EXPECT_TRUE(Checked(ID_SAVE_SETTINGS_ON_EXIT, s));
    EXPECT_FALSE(Checked(ID_LOAD_PLAYBACK_AT_STARTUP, s));
    EXPECT_FALSE(Enabled(ID_AIRCRAFT_HEADING, s));
    EXPECT_TRUE(Enabled(ID_RELOAD_CRAFT, s));
}
