/*
 * Checks the OpenGL state that the lighting, texturing and view setup helpers leave behind, by
 * reading it back from a live offscreen context. The fixture resets the world globals before each
 * test; a test then sets the globals a helper depends on, calls it and queries GL.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "scene/SceneTransforms.h"
#include "support/OffscreenGL.h"
#include "world/EntityDatabase.h"

namespace {

class GlStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context already exists here, since gl_ is built with the fixture; a fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(gl_.Ok()) << "no offscreen OpenGL: " << gl_.Why();
        zephro_global_clear();
        zephro_init_defaults();
        zephro_dbm_init();
    }
    OffscreenGL gl_{1, 1};
};

}  // namespace

TEST_F(GlStateTest, LightingSwitchesFollowTheSolidTerrainSetting)
{
    for (int solid : {1, 0}) {
        G.solid_terrain = solid;
        zephro_gl_lighting_on();
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
        EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
        GLint mode[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, mode);
        EXPECT_EQ(GL_FILL, mode[0]);

        zephro_gl_lighting_off();
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
        glGetIntegerv(GL_POLYGON_MODE, mode);
        // Lit drawing is filled in both passes; only unlit drawing with solid terrain off falls
        // back to lines.
        EXPECT_EQ(solid ? GL_FILL : GL_LINE, mode[0]) << solid;
    }
}

TEST_F(GlStateTest, TexturingComesBackOnlyWhenTheViewWantsIt)
{
    glDisable(GL_TEXTURE_2D);
    zephro_view_texturing = 0;
    zephro_gl_texture_on();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    zephro_view_texturing = 1;
    zephro_gl_texture_on();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    zephro_view_texturing = 0;
}

TEST_F(GlStateTest, ViewSetupLoadsThePerspectiveAndLeavesModelviewCurrent)
{
    craft_type_rec type{};
    craft_type_rec* table[1] = {&type};
    G.craft_types = table;
    G.n_craft_types = 1;
    craft* viewed = zephro_dbm_add(1);
    G.view_craft = viewed;
    G.view_width = 1000;
    G.view_height = 0;  // a minimised view must not divide by zero
    zephro_view_setup();
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(GL_MODELVIEW, matrixMode);
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // Cotangent of half a 35 degree vertical field of view, about 3.17; p[5] holds it and p[0]
    // holds it divided by the aspect.
    const double f = 1.0 / std::tan(35.0 * M_PI / 360.0);
    EXPECT_NEAR(f, p[0], 1e-4);  // aspect 1
    EXPECT_NEAR(f, p[5], 1e-4);

    G.view_height = 500;
    zephro_view_setup();
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // 1000 by 500 gives aspect 2, so p[0] halves to about 1.59.
    EXPECT_NEAR(f / 2.0, p[0], 1e-4);

    // Makes projection current first, so the check proves that the call itself switches back to
    // modelview.
    glMatrixMode(GL_PROJECTION);
    zephro_gl_identity();
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(GL_MODELVIEW, matrixMode);
}
