#include "scene/TextureGL.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/GeometryFixtures.h"

namespace {

std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b});
    return px;
}

}  // namespace

TEST(TextureGL, LoadsBottomUpAndSkipsUnchangedFiles)
{
    TempDir dir;
    // Two rows: red on top, blue below. OpenGL wants the bottom row first.
    std::vector<uint8_t> px = Solid(3, 1, 255, 0, 0);
    auto blue = Solid(3, 1, 0, 0, 255);
    px.insert(px.end(), blue.begin(), blue.end());
    WriteBmp24(dir.File("t.bmp"), 3, 2, px);
    SetMtime(dir.File("t.bmp"), 1700000000);

    CTextureGL t("t.bmp");
    ASSERT_EQ(t.Load(dir.Path() + "/", 0), 1);
    ASSERT_TRUE(t.HasImage());
    EXPECT_EQ(t.GetImage().width, 3);
    EXPECT_EQ(t.GetImage().pixels[2], 255);  // first row: blue
    EXPECT_EQ(t.GetImage().pixels[9], 255);  // second row: red

    // Unchanged: kept without reading, even though the file now holds another picture.
    WriteBmp24(dir.File("t.bmp"), 1, 1, Solid(1, 1, 0, 255, 0));
    SetMtime(dir.File("t.bmp"), 1700000000);
    ASSERT_EQ(t.Load(dir.Path() + "/", 1), 1);
    EXPECT_EQ(t.GetImage().width, 3);
    // Touched: read again.
    SetMtime(dir.File("t.bmp"), 1700000005);
    ASSERT_EQ(t.Load(dir.Path() + "/", 1), 1);
    EXPECT_EQ(t.GetImage().width, 1);
}

TEST(TextureGL, FailuresAreReportedWithThePath)
{
    TempDir dir;
    CMessageWindowHistory::Instance().Clear();
    CTextureGL none;
    EXPECT_EQ(none.Load(dir.Path() + "/", 0), 0);
    CTextureGL missing("gone.bmp");
    EXPECT_EQ(missing.Load(dir.Path() + "/", 0), 0);
    WriteFile(dir.File("junk.bmp"), "BM not really");
    CTextureGL junk("junk.bmp");
    EXPECT_EQ(junk.Load(dir.Path() + "/", 0), 0);
    EXPECT_FALSE(junk.HasImage());
    const std::string log = CMessageWindowHistory::Instance().Text();
    EXPECT_NE(log.find("Error no texture filename"), std::string::npos);
    EXPECT_NE(log.find("Error obtaining the status for the file: ''" + dir.File("gone.bmp")), std::string::npos);
    EXPECT_NE(log.find("Could not open texture file " + dir.File("junk.bmp") + "."), std::string::npos);

    // A file that goes missing keeps the image it had.
    WriteBmp24(dir.File("keep.bmp"), 1, 1, Solid(1, 1, 1, 2, 3));
    CTextureGL keep("keep.bmp");
    ASSERT_EQ(keep.Load(dir.Path() + "/", 0), 1);
    std::filesystem::remove(dir.File("keep.bmp"));
    EXPECT_EQ(keep.Load(dir.Path() + "/", 1), 0);
    EXPECT_TRUE(keep.HasImage());
}
