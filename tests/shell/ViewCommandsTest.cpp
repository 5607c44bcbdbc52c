/*
 * Drives the view's toggle and camera commands directly, with no window, and checks what they
 * leave in G and in the path and ribbon trail flags. That state is shared by the whole program, so
 * the fixture clears it around each test. The trail and camera commands answer true when they are
 * finished and false when the world lock is taken; after false the state must be as before,
 * because the caller queues the command again. The dialog toggle reaches its window through
 * callbacks, so local variables can play the window here.
 */
#include "shell/ViewCommands.h"

#include <gtest/gtest.h>

#include "support/TickHoldsTheLock.h"
#include "world/GlobalState.h"
#include "world/Trails.h"

namespace {

class ViewCommandsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        path_shown = path_hold = path_rearm = 0;
        ribbons_shown = ribbons_hold = ribbons_rearm = 0;
    }
    // The same reset again, so that flags set here do not leak into tests that run later in the
    // same process.
    void TearDown() override { SetUp(); }
};

using testsupport::TickHoldsTheLock;

}  // namespace

TEST_F(ViewCommandsFixture, HudAndCrossHairs)
{
    G.hud_mode = 2;
    G.hud_flag = 1;
    ToggleHud();
    EXPECT_EQ(G.hud_mode, 0);
    EXPECT_EQ(G.hud_flag, 0);
    ToggleHud();
    EXPECT_EQ(G.hud_mode, 2);
    EXPECT_EQ(G.hud_flag, 1);

    ToggleHudCrossHairs();
    // The flag flips between 0 and -1, so code that reads it must test for non-zero and not for 1.
    EXPECT_EQ(G.hud_cross_hairs, -1);
    ToggleHudCrossHairs();
    EXPECT_EQ(G.hud_cross_hairs, 0);
}

TEST_F(ViewCommandsFixture, FirstShowAfterARunRestartsTheTrails)
{
    // Held with a rearm pending: the first show must clear both flags, otherwise the trail would
    // appear but stay frozen.
    path_hold = 1;
    path_rearm = 1;
    ASSERT_TRUE(TrailShowToggle(ID_SHOW_FLIGHT_PATH));
    EXPECT_EQ(path_shown, 1);
    EXPECT_EQ(path_hold, 0);
    EXPECT_EQ(path_rearm, 0);
    EXPECT_EQ(G.flight_path_flag, 1);
    ASSERT_TRUE(TrailShowToggle(ID_SHOW_FLIGHT_PATH));
    EXPECT_EQ(path_shown, 0);
    EXPECT_EQ(G.flight_path_flag, 0);

    // Ribbons keep their own flags; frozen without a new run: shown, still frozen.
    ribbons_hold = 1;
    // With ribbons_rearm at 0 the show leaves the hold alone; the generate command below is what
    // releases it.
    ASSERT_TRUE(TrailShowToggle(ID_SHOW_RIBBONS));
    EXPECT_EQ(ribbons_shown, 1);
    EXPECT_EQ(ribbons_hold, 1);
    EXPECT_EQ(G.ribbons_flag, 1);
    EXPECT_EQ(path_shown, 0);

    ASSERT_TRUE(TrailGenerateToggle(ID_GENERATE_RIBBONS));
    EXPECT_EQ(ribbons_hold, 0);
    ASSERT_TRUE(TrailGenerateToggle(ID_GENERATE_RIBBONS));
    EXPECT_EQ(ribbons_hold, 1);
}

TEST_F(ViewCommandsFixture, CommandsThatWalkTheCraftListWaitForNothing)
{
    path_hold = 1;
    path_rearm = 1;
    G.camera_type = 0;
    G.eye.external = 1;
    G.camera_type = 3;
    {
        // The lock is held until the end of this block, so the commands have to give up at once
        // instead of blocking.
        TickHoldsTheLock tick;
        EXPECT_FALSE(TrailShowToggle(ID_SHOW_FLIGHT_PATH));
        EXPECT_FALSE(TrailGenerateToggle(ID_GENERATE_FLIGHT_PATH));
        EXPECT_FALSE(SelectCameraCommand(ID_TRAILVIEW));
        EXPECT_FALSE(CameraStepCommand(ID_CAMERA_UP));
        // Nothing changed, so the re-queued command finds the same state.
        EXPECT_EQ(path_shown, 0);
        EXPECT_EQ(path_hold, 1);
        EXPECT_EQ(G.camera_type, 3);
        // Hiding needs no restart and goes through.
        ToggleHud();
    }
    EXPECT_TRUE(TrailShowToggle(ID_SHOW_FLIGHT_PATH));
    EXPECT_EQ(path_hold, 0);
    EXPECT_TRUE(SelectCameraCommand(ID_PYLONVIEW));
    EXPECT_EQ(G.camera_type, 4);
    EXPECT_EQ(G.eye.external, 1);
}

TEST_F(ViewCommandsFixture, CameraStepsNeedAnExternalCamera)
{
    G.eye.external = 0;
    G.camera_type = 3;
    const double distance = G.orbit_distance;
    // True although the lock is held: the external-camera check comes first, and a step with
    // nothing to do counts as finished, so it is not queued again.
    TickHoldsTheLock tick;  // not even the lock is tried in the pilot's view
    EXPECT_TRUE(CameraStepCommand(ID_CAMERA_NEARER));
    EXPECT_EQ(G.orbit_distance, distance);
}

TEST_F(ViewCommandsFixture, LoopOnlyInPlaybackModesAndOptionFlags)
{
    for (int mode = 0; mode <= 5; ++mode) {
        G.mode = mode;
        G.playback_loop = 0;
        TogglePlaybackLoop();
        EXPECT_EQ(G.playback_loop, (mode == 4 || mode == 5) ? 1 : 0) << mode;
    }
    ToggleFeetToLongitude();
    EXPECT_EQ(G.feet_to_longitude, 1);
    ToggleFeetToLongitude();
    EXPECT_EQ(G.feet_to_longitude, 0);

    ToggleOverlay(ID_EARTH_AXES);
    CommandState s;
    FillCommandStateFromGlobals(s);
    EXPECT_EQ(s.earthAxes, 1);
    EXPECT_EQ(s.bodyAxes, 0);
}

TEST_F(ViewCommandsFixture, DialogToggleFollowsTheWindow)
{
    uint32_t shown = 0;
    bool window = false;
    int created = 0, destroyed = 0;
    auto toggle = [&] {
        ToggleDialog(shown, kShownLighting, [&] { return window; }, [&] { window = false; ++destroyed; },
                     [&] { ++created; /* creation fails: no window */ });
    };
    // The toggle goes by the window and not by the bit: with the bit set but no window it creates
    // again, and it destroys and clears the bit once a window exists.
    toggle();
    EXPECT_EQ(shown, 1u << kShownLighting);  // set whatever creation answered
    toggle();                                // no window: created again
    EXPECT_EQ(created, 2);
    window = true;
    toggle();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(shown, 0u);
}
