#include "scene/EntityCaption.h"

#include <FTGL/ftgl.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/MessageReporter.h"
#include "scene/FontFileLookup.h"
#include "support/OffscreenGL.h"

TEST(EntityCaption, DefaultsAndColourBytes)
{
    CEntityCaption c(1);
    EXPECT_EQ(c.RenderingEnabled(), 0);
    EXPECT_EQ(c.Flag(), 0);  // cleared by the font creation
    EXPECT_EQ(c.FontSize(), 30);
    EXPECT_EQ(c.SpacingVertical(), 1);
    EXPECT_EQ(c.TimeAppear(), -1);
    EXPECT_EQ(c.Color()[3], 1.0f);
    EXPECT_NE(c.GetFont(), nullptr);  // some face always stands in

    c.SetColor(0x00FF8000);
    EXPECT_EQ(c.GetColor(), 0x00FF8000u);
    EXPECT_EQ(c.Color()[3], 1.0f);
}

TEST(EntityCaption, TimesDecideVisibilityAlphaAndBlending)
{
    struct Row {
        double appear, disappear, fadeIn, fadeOut, t;
        bool drawn;
        float alpha;  // -1: the colour's alpha is left alone
        bool blend;
    };
    const Row rows[] = {
        {5, -1, -1, -1, 4.9, false, -1, false},
        {5, -1, -1, -1, 5.0, true, -1, false},
        {-1, -1, -1, -1, 0.0, true, -1, false},  // the default shows from the start
        {0, -1, 2, -1, 1.0, true, 0.5f, true},
        {0, -1, 2, -1, 2.0, true, -1, false},
        {10, -1, 2, -1, 11.0, true, 0.5f, true},
        {10, -1, 2, -1, 12.0, true, -1, false},
        {-1, 20, -1, 4, 19.0, true, 0.25f, true},  // the fade-out blends too
        {-1, 20, -1, 4, 20.5, false, -1, false},
        {-1, -1, -1, 4, 100.0, true, -1, false},   // no disappear time: nothing to fade to
    };
    CEntityCaption c;
    c.Text() = "A";
    c.RenderingEnabled() = 1;
    for (const Row& r : rows) {
        c.TimeAppear() = r.appear;
        c.TimeDisappear() = r.disappear;
        c.TimeFadeIn() = r.fadeIn;
        c.TimeFadeOut() = r.fadeOut;
        float alpha = -1;
        bool blend = false;
        EXPECT_EQ(c.DrawState(r.t, alpha, blend), r.drawn) << r.t;
        if (!r.drawn) continue;
        EXPECT_NEAR(alpha, r.alpha, 1e-6) << r.t;
        EXPECT_EQ(blend, r.blend) << r.t;
    }
    float alpha;
    bool blend;
    c.Text().clear();
    EXPECT_FALSE(c.DrawState(0, alpha, blend));
    c.TextLines() = {"one", "two"};
    EXPECT_TRUE(c.DrawState(0, alpha, blend));
    c.RenderingEnabled() = 0;
    EXPECT_FALSE(c.DrawState(0, alpha, blend));
}

TEST(EntityCaption, CopiesOwnTheirRenderers)
{
    CEntityCaption a;
    a.Text() = "Lead";
    a.FontSize() = 12;
    a.TimeFadeIn() = 3;
    CEntityCaption b(a);
    EXPECT_NE(b.GetFont(), nullptr);
    EXPECT_NE(b.GetFont(), a.GetFont());
    EXPECT_EQ(b.Text(), "Lead");
    EXPECT_EQ(b.TimeFadeIn(), 3);
    EXPECT_EQ(b.GetFont()->FaceSize(), 12u);

    FTFont* before = a.GetFont();
    b.SetFont("DejaVu Sans Mono");
    EXPECT_EQ(a.GetFont(), before);
    CEntityCaption c;
    c = a;
    EXPECT_NE(c.GetFont(), a.GetFont());
    EXPECT_EQ(c.FontSize(), 12);
}

TEST(EntityCaption, FaceNamesGoThroughFontconfigWithAFallback)
{
    std::string display, file;
    ASSERT_EQ(font_file_lookup("dejavu sans", display, file), 1);
    EXPECT_EQ(display.rfind("DejaVu Sans", 0), 0u);
    EXPECT_EQ(font_file_lookup("", display, file), 0);

    CMessageWindowHistory::Instance().Clear();
    CEntityCaption c;
    std::string message;
    EXPECT_EQ(c.CreateFont("DejaVu Serif", message, CEntityCaption::kPolygonFont), 1);
    EXPECT_EQ(c.FontName(), "DejaVu Serif");
    EXPECT_EQ(c.CreateFont("No Such Face 1234", message, CEntityCaption::kExtrudedFont), 0);
    EXPECT_EQ(c.FontName(), "arial.ttf");
    EXPECT_NE(message.find("No Such Face 1234"), std::string::npos);
    EXPECT_NE(c.GetFont(), nullptr);
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("Font face \"No Such Face 1234\" was not found; using"),
              std::string::npos);
}


// A playback starts its captions' fonts again at every START: a renderer already made for the
// same face, size and kind is kept (a texture font's glyph textures are tens of megabytes).
TEST(EntityCaption, ARendererIsMadeAgainOnlyWhenItsFaceSizeOrKindChanged)
{
    const size_t retired = RetiredCaptionFontCount();
    CEntityCaption c;
    FTFont* first = c.GetFont();
    ASSERT_NE(first, nullptr);
    c.ReloadFont();
    EXPECT_EQ(c.GetFont(), first);
    c = CEntityCaption(c);
    EXPECT_EQ(c.GetFont(), first) << "an assignment of the same style keeps the renderer";

    c.FontSize() = 18;
    c.ReloadFont();
    EXPECT_NE(c.GetFont(), nullptr);
    EXPECT_EQ(c.GetFont()->FaceSize(), 18u);
    std::string message;
    c.CreateFont(c.FontName(), message, CEntityCaption::kPolygonFont);
    EXPECT_NE(dynamic_cast<FTPolygonFont*>(c.GetFont()), nullptr);
    c.GetFont()->FaceSize(40, 72);  // as the caption dialogs size their preview
    c.CreateFont(c.FontName(), message, CEntityCaption::kPolygonFont);
    EXPECT_EQ(c.GetFont()->FaceSize(), 18u) << "the renderer follows the caption's size again";
    EXPECT_EQ(RetiredCaptionFontCount(), retired) << "renderers that never drew hold nothing of a context";
}

// Glyph textures belong to the context the caption drew in: a renderer that drew is deleted only
// when the view's context is current again, so its textures are freed and not lost.
TEST(EntityCaption, ADrawnRendererIsFreedInTheContextItDrewIn)
{
    OffscreenGL gl(64, 64);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    auto liveTextures = [] {
        std::vector<GLuint> live;
        for (GLuint id = 1; id < 64; ++id)
            if (glIsTexture(id)) live.push_back(id);
        return live;
    };
    ReleaseRetiredCaptionFonts();  // those of earlier tests, while this context holds nothing yet
    const std::vector<GLuint> before = liveTextures();
    {
        CEntityCaption c;
        c.Text() = "#1";
        c.RenderingEnabled() = 1;
        const double t = 0.0;
        c.Draw(&t, 0.0f, 0.0f);
        ASSERT_GT(liveTextures().size(), before.size()) << "the texture font made its glyph texture";

        c.FontSize() = 12;
        c.ReloadFont();
        EXPECT_EQ(RetiredCaptionFontCount(), 1u);
        c.Draw(&t, 0.0f, 0.0f);
    }
    EXPECT_EQ(RetiredCaptionFontCount(), 2u) << "the caption's own renderer drew too";
    ReleaseRetiredCaptionFonts();
    EXPECT_EQ(RetiredCaptionFontCount(), 0u);
    EXPECT_EQ(liveTextures(), before);
}
