/*
 * Checks how remote craft move between network images, how they take in a new image, and what they
 * show on the HUD and in the craft record. Most tests fill the smoothing state in dynamics.remote,
 * run a step or a pass of 1/200 s and compare the result with figures worked out by hand. An image
 * arrives in td with its axes in reverse order to the smoothing state. The craft database, G and
 * the hooks are shared by the whole process, so the fixture holds the world lock and resets them
 * around each test.
 */
#include "world/RemoteCraft.h"

#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

class RemoteCraftTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held in a member, the lock outlasts TearDown, so the cleanup there is still covered. It
        // is recursive, so the same thread can take it again inside the calls under test.
        lock = std::unique_lock<std::recursive_mutex>(WorldLock());
        zephro_global_clear();
        zephro_init_defaults();
        zephro_dbm_init();
        NetworkRemoteHooks() = RemoteCraftHooks{};
    }
    void TearDown() override
    {
        // A hook left installed would run in later tests that step remote craft.
        NetworkRemoteHooks() = RemoteCraftHooks{};
        zephro_dbm_init();
    }

    craft* Remote()
    {
        craft* rec = zephro_dbm_add(0);
        rec->status = kStatusFromStation | kStatusAlive;
        // Starts from zero motion, so a test sets just the values it is about.
        rec->dynamics.remote = remote_smoothing_rec{};
        return rec;
    }

    std::unique_lock<std::recursive_mutex> lock;
    static constexpr double kDt = 1.0 / 200.0;
};

}  // namespace

TEST_F(RemoteCraftTest, ExtrapolatesAlongVelocityAndAccelerationWithoutImages)
{
    craft* rec = Remote();
    auto& s = rec->dynamics.remote;
    s.pos[0] = 1000;
    // The Y axis counts from the south pole at 9830400 units a degree, so 90 degrees gives the
    // equator, where longitude needs no scaling.
    s.pos[1] = 884736000;
    s.pos[2] = 5000;
    s.vel[0] = 200.0f;
    s.acc[2] = 10.0f;
    s.ang_rate[2] = 100.0f;
    // 200 steps of 1/200 s make one second. Z gains half of 10 x 1 squared, which is 5. Adding
    // just the updated velocity at each step would give 5.025 and fail. The first Z move is far
    // below one unit, so it has to collect in pos_frac.
    for (int i = 0; i < 200; ++i) zephro_net_remote_step(rec, kDt);
    EXPECT_NEAR(s.pos[0] + s.pos_frac[0], 1200.0, 1e-4);
    EXPECT_NEAR(s.pos[2] + s.pos_frac[2], 5005.0, 1e-4);
    EXPECT_NEAR(s.vel[2], 10.0f, 1e-4);
    EXPECT_NEAR(s.ang[2] + s.ang_frac[2], 100.0, 1e-4);
    EXPECT_NEAR(rec->image_age, 1.0, 1e-9);
    EXPECT_FLOAT_EQ(rec->collision_interval_s, static_cast<float>(kDt));
    EXPECT_NEAR(s.lon_scale, 1.0f, 1e-6);  // at the equator
}

TEST_F(RemoteCraftTest, KeepsPitchOffTheVerticalAndHeightAboveTheReference)
{
    // These pitches point straight up or down; 0xC000 and -0x4000 are 0x10000 apart. The step
    // moves each by one unit, off the exact vertical.
    for (int32_t pitch : {0x4000, 0xC000, -0x4000}) {
        craft* rec = Remote();
        auto& s = rec->dynamics.remote;
        s.ang[0] = pitch;
        s.pos[2] = 100;
        zephro_net_remote_step(rec, kDt);
        EXPECT_EQ(s.ang[0], pitch + 1) << pitch;
        // The lowest height allowed is 161 units above ref_height: 100 is lifted to 161 while the
        // reference is 0, and to 1161 once it is 1000.
        EXPECT_EQ(s.pos[2], 161) << pitch;
        s.ref_height = 1000;
        zephro_net_remote_step(rec, kDt);
        EXPECT_EQ(s.pos[2], 1161);
        EXPECT_EQ(s.ref_height_copy, 1000);
    }
}

TEST_F(RemoteCraftTest, TakesANewImageWithItsBlendFactors)
{
    craft* rec = Remote();
    auto& s = rec->dynamics.remote;
    s.pos[0] = 1000;
    s.pos[1] = 0;  // first image on this axis: taken as it stands
    s.pos[2] = 3000;
    td_image& td = rec->td;
    td.pos[2] = 2000;  // X
    td.pos[1] = 7000;  // Y
    td.pos[0] = 3000;  // Z
    td.blend[0] = 0.25;
    td.vel[1] = 55.0f;     // north
    td.acc[0] = 2.0f;      // up
    td.ang[2] = 111;       // pitch
    td.ang[0] = 333;       // heading
    td.ang_rate[2] = 4.0f;
    for (int k = 0; k < 8; ++k) td.hinge[k] = k + 0.5;
    // Marks the image as new. The step takes it in, clears the mark and sets the image age back to
    // 0.
    rec->unpacked = 1;
    rec->image_age = 3.0;
    zephro_net_remote_step(rec, kDt);

    EXPECT_EQ(s.pos[0], 1750);  // 0.75 x 2000 + 0.25 x 1000
    EXPECT_EQ(s.pos[1], 7000);
    EXPECT_EQ(s.pos[2], 3000);
    // No image velocity on X: the step toward the image position in one network step.
    EXPECT_FLOAT_EQ(s.vel[0], 250.0f * 200.0f);
    EXPECT_FLOAT_EQ(s.vel[1], 55.0f);
    EXPECT_FLOAT_EQ(s.acc[0], 250.0f * 0.25f);
    EXPECT_FLOAT_EQ(s.acc[2], 2.0f);
    EXPECT_EQ(s.ang[0], 111);
    EXPECT_EQ(s.ang[2], 333);
    EXPECT_FLOAT_EQ(s.ang_rate[0], 4.0f);
    // The eight hinge values go to drawing slots 17 to 24.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(rec->draw_arrays.hinge_angle[17 + k], k + 0.5);
    EXPECT_EQ(rec->unpacked, 0);
    EXPECT_EQ(rec->image_age, 0.0);

    // An image with its own flight values is followed at every step, with the strong gain.
    rec->status |= kStatusOwnFlightValues;
    td.blend[0] = 0.5;
    zephro_net_remote_step(rec, kDt);
    // Blended from the 1750 already reached: 0.5 x 2000 + 0.5 x 1750 = 1875. This happens although
    // unpacked is 0 by now. The 125 units left then give an acceleration of 1250000, against 62.5
    // before.
    EXPECT_EQ(s.pos[0], 1875);
    EXPECT_FLOAT_EQ(s.acc[0], 125.0f * 10000.0f);
}

TEST_F(RemoteCraftTest, HudValuesOfTheViewedRemoteCraft)
{
    craft* rec = Remote();
    auto& s = rec->dynamics.remote;
    s.pos[1] = 884736000;                                   // equator
    // 10,000 ft is 269152.15 units, so 269152 would fall just short of the altitude expected
    // below.
    s.pos[2] = 269153;                                      // 10,000 ft
    s.vel[1] = static_cast<float>(500.0 * 26.91521512);     // 500 ft/s north
    s.vel[2] = static_cast<float>(10.0 * 26.91521512);      // climbing 600 ft/min
    G.view_craft = rec;
    zephro_net_remote_pass(kDt);
    hud_data_rec& hud = G.hud_data;
    EXPECT_NEAR(hud.speed, std::sqrt(500.0 * 500.0 + 100.0), 0.1);
    EXPECT_EQ(hud.altitude, 10000);
    EXPECT_NEAR(hud.vertical_speed, 599, 1);
    EXPECT_NEAR(hud.load_factor, 1.0, 1e-5);
    // The nose is level while the craft climbs, so the air meets it from above and alpha is
    // negative, about -0.02 rad.
    EXPECT_NEAR(hud.alpha, -std::asin(10.0 / hud.speed), 2e-3);
    EXPECT_NEAR(hud.beta, 0.0, 1e-6);
    EXPECT_NEAR(hud.mach, hud.speed / 1077.4, 1e-3);

    // Flying backwards: the angle of attack wraps past the vertical.
    s.vel[1] = -s.vel[1];
    // With no vertical speed left the motion is exactly opposite to the nose, which makes the
    // angle half a turn.
    s.vel[2] = 0.0f;
    zephro_net_remote_pass(kDt);
    EXPECT_NEAR(hud.alpha, -3.141592654, 1e-6);

    // An image with its own flight values shows them as sent.
    rec->status |= kStatusOwnFlightValues;
    // The four values are speed, load factor, alpha and beta. They differ from what the motion
    // would give, a speed of 500 for one, so a computed value would show.
    rec->td.flight[0] = 321.0;
    rec->td.flight[1] = 2.5;
    rec->td.flight[2] = 0.1;
    rec->td.flight[3] = -0.05;
    zephro_net_remote_pass(kDt);
    EXPECT_FLOAT_EQ(hud.speed, 321.0f);
    EXPECT_FLOAT_EQ(hud.load_factor, 2.5f);
    EXPECT_FLOAT_EQ(hud.alpha, 0.1f);
    EXPECT_FLOAT_EQ(hud.beta, -0.05f);
}

TEST_F(RemoteCraftTest, FramePublishesTheSmoothedStateAndTakesChangesBack)
{
    static int calls;
    // A static keeps its value when the test is repeated in one process, so it is reset here.
    calls = 0;
    NetworkRemoteHooks().craft_systems_frame = [](craft* rec) {
        ++calls;
        rec->Ipos_X += 5;
    };
    craft* rec = Remote();
    craft* exploding = Remote();
    exploding->status |= kStatusExploding;
    craft* local = zephro_dbm_add(1);
    local->Ipos_X = 42;
    for (craft* c : {rec, exploding}) {
        c->dynamics.remote.pos[0] = 100;
        c->dynamics.remote.ang_frac[0] = 0.5;
        c->dynamics.remote.ang[1] = 77;
    }
    // The smoothed X of 100 goes into Ipos_X and the hook makes it 105. That is copied back for
    // the live craft, dropping its angle fraction, while the exploding one keeps 100 in its
    // smoothing state. The local craft gets no hook call.
    zephro_net_frame_update(kDt);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(local->Ipos_X, 42);
    EXPECT_EQ(rec->ang[1], 77);
    EXPECT_EQ(rec->dynamics.remote.pos[0], 105);
    EXPECT_EQ(rec->dynamics.remote.ang_frac[0], 0.0);
    EXPECT_EQ(exploding->Ipos_X, 105);
    EXPECT_EQ(exploding->dynamics.remote.pos[0], 100);
}
