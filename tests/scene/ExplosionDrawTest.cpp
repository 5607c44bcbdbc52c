// The explosion drawing: what it draws while an explosion lives, and nothing once it is over.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "scene/ExplosionDraw.h"
#include "support/OffscreenGL.h"
#include "world/Collisions.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

constexpr double kUnitsPerFoot = 26.91521512;

class ExplosionDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        zephro_dbm_reset_hooks();
        zephro_collision_reset_hooks();
        zephro_dbm_init();
        viewed_ = zephro_dbm_add(1);
        viewed_->status = static_cast<int16_t>(kStatusLocal | kStatusAlive);
        viewed_->Ipos_X = 100 * 9830400;
        viewed_->Ipos_Y = 120 * 9830400;
        viewed_->Ipos_Z = static_cast<int32_t>(3000 * kUnitsPerFoot);
        viewed_->coslat = 1.0f;
        G.view_craft = viewed_;
        for (int i = 0; i < 16; ++i) G.view_matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        G.frame_msec = 20;
    }

    // A craft that crashed right under the viewed craft, on water or on land with fuel aboard.
    craft* Crashed(bool water)
    {
        craft* c = zephro_dbm_add(1);
        c->status = static_cast<int16_t>(kStatusLocal | kStatusAlive);
        c->Ipos_X = viewed_->Ipos_X;
        c->Ipos_Y = viewed_->Ipos_Y;
        c->Ipos_Z = water ? 0 : static_cast<int32_t>(500 * kUnitsPerFoot);
        c->ground_height = c->Ipos_Z;
        c->surface = water ? 2 : 3;
        c->fuel_weight = water ? 0.0f : 100.0f;
        c->prev_pos[0] = c->Ipos_X;
        c->prev_pos[1] = c->Ipos_Y;
        c->prev_pos[2] = c->Ipos_Z;
        zephro_explosion_start(c);
        return c;
    }

    // Looking straight down on the viewed craft's position, over +-8,000 units.
    int DrawAndCount(OffscreenGL& gl, float clear)
    {
        glClearColor(clear, clear, clear, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-8000, 8000, -8000, 8000, -1e6, 1e6);
        G.triangle_count = 0;
        zephro_explosions_draw();
        glFinish();
        (void)gl;
        return G.triangle_count;
    }

    craft* viewed_ = nullptr;
};

TEST_F(ExplosionDrawTest, WaterExplosionDrawsWhileAliveAndNothingAfter)
{
    OffscreenGL gl(32, 32);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    Crashed(true);
    zephro_explosions_step();
    ASSERT_EQ(G.explosion_effects, kExplosionBlast | kExplosionFlash);
    // Two fires of four bands each; on water they are white.
    EXPECT_EQ(DrawAndCount(gl, 0.0f), 128);
    EXPECT_GT(gl.Pixel(16, 16)[0], 200);

    for (int frame = 1; frame < 2048; ++frame) zephro_explosions_step();
    ASSERT_EQ(G.explosion_effects, 0);
    EXPECT_EQ(DrawAndCount(gl, 0.0f), 0);
    EXPECT_EQ(gl.Pixel(16, 16)[0], 0);
}

TEST_F(ExplosionDrawTest, LandExplosionDrawsFireSmokeDebrisAndFlash)
{
    OffscreenGL gl(32, 32);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    craft* c = Crashed(false);
    ASSERT_EQ(c->explosion.effects, 0x1d);
    zephro_explosions_step();
    // Fire 64, one smoke ring 4, debris 12, flash 128; the flash, drawn last, is white.
    EXPECT_EQ(DrawAndCount(gl, 0.0f), 64 + 4 + 12 + 128);
    EXPECT_GT(gl.Pixel(16, 16)[0], 200);

    // Only exploding craft of this or another station are drawn.
    c->status = static_cast<int16_t>(c->status & ~kStatusLocal);
    EXPECT_EQ(DrawAndCount(gl, 1.0f), 0);
}

// A camera inside the fire or the smoke column, or over the fire once it has settled flat on the
// ground, would see nothing but black for as long as they last (hours for a fuelled craft): around
// the eye they are left out, from outside drawn.
TEST_F(ExplosionDrawTest, FireAndSmokeAroundTheEyeAreLeftOut)
{
    OffscreenGL gl(32, 32);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    craft* c = Crashed(false);
    c->fuel_weight = 5000.0f;
    zephro_explosion_start(c);
    for (int frame : {20, 100, 600}) {
        while (c->explosion.frame < frame) zephro_explosions_step();
        // The eye 50 feet above the crash: debris (12) and perhaps the flash (128); no fire, no smoke.
        viewed_->Ipos_X = c->explosion.x;
        viewed_->Ipos_Z = c->explosion.z + static_cast<int32_t>(50 * kUnitsPerFoot);
        EXPECT_EQ(DrawAndCount(gl, 1.0f) % 128, 12) << "frame " << frame;
        // As high but a mile away, outside them: debris, flash, fire (64) and smoke rings (4 each).
        viewed_->Ipos_X = c->explosion.x + static_cast<int32_t>(5280 * kUnitsPerFoot);
        EXPECT_GE(DrawAndCount(gl, 1.0f) - 12 - 128, 68) << "frame " << frame;
        // Two miles up over it, the fire and the smoke rings are drawn too.
        viewed_->Ipos_X = c->explosion.x;
        viewed_->Ipos_Z = c->explosion.z + static_cast<int32_t>(10560 * kUnitsPerFoot);
        EXPECT_GE(DrawAndCount(gl, 1.0f) - 12 - 128, 68) << "frame " << frame;
    }
}

TEST(ExplosionTables, FollowTheirFormulas)
{
    EXPECT_EQ(kFlashRadius[0], 0);
    EXPECT_EQ(kFlashRadius[32], 200);
    EXPECT_EQ(kFlashRadius[16], 141);
    EXPECT_EQ(kFlashHeight[0], 200);
    EXPECT_EQ(kFlashHeight[8], 193);
    EXPECT_EQ(kFlashHeight[32], 100);
    EXPECT_EQ(kFlashHeight[55], 9);
    EXPECT_EQ(kFlashHeight[56], 0);
    for (int f = 0; f < 32; ++f) EXPECT_EQ(kFireRise2[f + 8], kFireRise[f]);
    EXPECT_EQ(kFireRise2[7], 0);
}

}  // namespace
