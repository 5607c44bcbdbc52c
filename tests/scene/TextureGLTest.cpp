#include "scene/TextureGL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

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

namespace {

// The 54-byte header of a 24-bit BMP that claims width x height pixels and holds none of them.
std::string BmpHeaderOnly(int32_t width, int32_t height)
{
    std::string b(54, '\0');
    auto put = [&b](size_t at, uint32_t v, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 54, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return b;
}

}  // namespace

TEST(TextureGL, PicturesTooLargeOrLargerThanTheirFileAreRefusedBeforeDecoding)
{
    TempDir dir;
    CMessageWindowHistory::Instance().Clear();
    // 54 bytes that claim 16000 x 16000 once took 1.5 GB and 15 s to decode.
    WriteFile(dir.File("huge.bmp"), BmpHeaderOnly(16000, 16000));
    CTextureGL huge("huge.bmp");
    EXPECT_EQ(huge.Load(dir.Path() + "/", 0), 0);
    EXPECT_FALSE(huge.HasImage());
    // Within the bound, but without the pixels it claims.
    WriteFile(dir.File("hollow.bmp"), BmpHeaderOnly(4000, 4000));
    CTextureGL hollow("hollow.bmp");
    EXPECT_EQ(hollow.Load(dir.Path() + "/", 0), 0);
    // The same stored top row first, with the height negative, as the fuzzer found: both checks
    // once let it through.
    WriteFile(dir.File("tall.bmp"), BmpHeaderOnly(64, -65535));
    CTextureGL tall("tall.bmp");
    EXPECT_EQ(tall.Load(dir.Path() + "/", 0), 0);
    WriteFile(dir.File("hollowdown.bmp"), BmpHeaderOnly(100, -4000));
    CTextureGL hollowDown("hollowdown.bmp");
    EXPECT_EQ(hollowDown.Load(dir.Path() + "/", 0), 0);
    // A header cut before its bit depth (29 bytes claiming 7461 x 7424, found by the fuzzer) once
    // took seconds to decode from nothing.
    WriteFile(dir.File("cut.bmp"), BmpHeaderOnly(7461, 7424).substr(0, 29));
    CTextureGL cut("cut.bmp");
    EXPECT_EQ(cut.Load(dir.Path() + "/", 0), 0);
    // A pipe is no texture file, and reading it must not wait for a writer.
    ASSERT_EQ(::mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);
    CTextureGL pipe("pipe.bmp");
    EXPECT_EQ(pipe.Load(dir.Path() + "/", 0), 0);

    const std::string log = CMessageWindowHistory::Instance().Text();
    EXPECT_NE(log.find("Texture file " + dir.File("huge.bmp") +
                       " holds 16000 x 16000 pixels; textures larger than 8192 on a side are not loaded."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Texture file " + dir.File("hollow.bmp") + " is shorter than the 4000 x 4000 pixels"),
              std::string::npos);
    EXPECT_NE(log.find("Texture file " + dir.File("tall.bmp") + " holds 64 x 65535 pixels"), std::string::npos);
    EXPECT_NE(log.find("Texture file " + dir.File("hollowdown.bmp") + " is shorter than the 100 x 4000 pixels"),
              std::string::npos);
    EXPECT_NE(log.find("Texture file " + dir.File("cut.bmp") + " is shorter than the 7461 x 7424 pixels"),
              std::string::npos);
    EXPECT_NE(log.find("\"" + dir.File("pipe.bmp") + "\" is not a regular file"), std::string::npos);
}

// Every format Windows reads and every malformed file in tests/scene/bmp (made by make_bmps.py),
// loaded as a texture: decoded pixels as the script expects them, or a refusal logged as "Could not
// open texture file <path>." after a line that says why.
TEST(TextureGL, ReadsEveryBmpFormatWindowsReadsAndRefusesMalformedOnes)
{
    const std::string folder = std::string(TOVREK_SOURCE_DIR) + "/tests/scene/bmp/";
    std::ifstream cases(folder + "cases.txt");
    ASSERT_TRUE(cases) << folder;
    int decoded = 0, refused = 0;
    for (std::string line; std::getline(cases, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, outcome, size, logText;
        fields >> name >> outcome >> size;
        std::getline(fields >> std::ws, logText);
        SCOPED_TRACE(name);
        CMessageWindowHistory::Instance().Clear();
        CTextureGL texture(name);
        const int loaded = texture.Load(folder, 0);
        const std::string log = CMessageWindowHistory::Instance().Text();
        if (logText != "-") {
            EXPECT_NE(log.find(logText), std::string::npos) << log;
        }
        if (outcome == "decoded") {
            ++decoded;
            ASSERT_EQ(loaded, 1) << log;
            EXPECT_EQ(log.find("Could not open texture file"), std::string::npos) << log;
            const CTextureGL::Image& image = texture.GetImage();
            EXPECT_EQ(std::to_string(image.width) + "x" + std::to_string(image.height), size);
            std::ifstream rgb(folder + name.substr(0, name.size() - 4) + ".rgb", std::ios::binary);
            const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(rgb)), std::istreambuf_iterator<char>());
            EXPECT_EQ(image.pixels, expected);
        } else {
            ++refused;
            EXPECT_EQ(loaded, 0);
            EXPECT_FALSE(texture.HasImage());
            EXPECT_NE(log.find("Could not open texture file " + folder + name + "."), std::string::npos) << log;
        }
    }
    EXPECT_GT(decoded, 20);
    EXPECT_GT(refused, 10);
}
