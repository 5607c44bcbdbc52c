/*
 * Checks how a texture set numbers its files by name and how binding by index switches OpenGL's 2D
 * texturing on and off. The naming test runs without a context; the binding test needs a current
 * offscreen one before it loads and binds.
 */
#include "scene/TextureSetGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "support/GeometryFixtures.h"
#include "support/OffscreenGL.h"

namespace {

std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b});
    return px;
}

}  // namespace

TEST(TextureSetGL, FileNamesAreSharedExactly)
{
    CTextureSetGL set;
    EXPECT_EQ(set.FindOrAdd("skin.bmp"), 0);
    EXPECT_EQ(set.FindOrAdd("wing.bmp"), 1);
    EXPECT_EQ(set.FindOrAdd("skin.bmp"), 0);
    EXPECT_EQ(set.FindOrAdd("Skin.bmp"), 2);  // letter case makes another texture
    EXPECT_EQ(set.Count(), 3);
}

TEST(TextureSetGL, BindEnablesTexturingOnlyForTexturesWithImages)
{
    OffscreenGL gl(8, 8);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    TempDir dir;
    WriteBmp24(dir.File("a.bmp"), 2, 2, Solid(2, 2, 255, 0, 0));
    CTextureSetGL set;
    set.Directory() = dir.Path() + "/";
    set.FindOrAdd("a.bmp");
    set.FindOrAdd("missing.bmp");
    set.LoadAll(0);

    set.Bind(0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(set.BoundIndex(), 0);
    // A repeated bind of the same index must leave texturing on.
    set.Bind(0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    set.Bind(-1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Index 1 is missing.bmp, which was not written, so texturing stays off, on a repeated bind
    // too. BoundIndex still gives 0, the last texture with an image to be bound.
    set.Bind(1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    set.Bind(1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(set.BoundIndex(), 0);

    // Whatever another user bound meanwhile, binding the set's texture brings its own back.
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    set.Bind(0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(static_cast<GLuint>(bound), other);
    EXPECT_NE(bound, 0);
    glDeleteTextures(1, &other);
}
