/*
 * Tests the manager that reads the vehicle list craftcap.txt, loads the geometries it names,
 * publishes their craft type records through G and draws craft with them. The tests write small
 * lists and geometry files into a temporary folder that G.craft_dir points at, call Load, and then
 * check G, the message log or the drawn result. Tests that draw need an offscreen OpenGL context
 * first. The global state and the log are shared by the whole process, so both are reset before
 * each test, and tests that put local craft into G take the pointers out before returning.
 */
#include "scene/VehicleGeometryManager.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "scene/DrawStateGL.h"
#include "scene/SceneTransforms.h"
#include "support/GeometryFixtures.h"
#include "support/OffscreenGL.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

// Resumes one character after each match, so overlapping matches count too: "aa" is found twice in
// "aaa".
int Count(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// A geometry file with a single triangle. The extra text lands in the header line, so each entry
// in it must bring its own closing colon, as in "we#100:".
std::string Geometry(const std::string& name, const std::string& extra = "")
{
    return name + "|d:" + extra + "\n :pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n";
}

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The craft folder is set after the clear, so the clear cannot undo it.
        zephro_global_clear();
        std::snprintf(G.craft_dir, sizeof G.craft_dir, "%s", dir.Path().c_str());
        CMessageWindowHistory::Instance().Clear();
    }
    void TearDown() override { zephro_global_clear(); }
    std::string Log() const { return CMessageWindowHistory::Instance().Text(); }

    TempDir dir;
};

std::unique_ptr<craft> NewCraft(int type)
{
    auto c = std::make_unique<craft>();
    c->craft_type = type;
    c->coslat = 1.0f;
    for (int i = 0; i < 3; ++i) {
        c->axes[i][i] = 1.0f;
        c->scale[i] = 1.0;
    }
    c->colors[0] = 0xFF000000u;
    // Bit 31 is left clear here while the second word has all its bits set. The draw state test
    // relies on it: switches 30 and 63 come out 1, switch 31 comes out 0.
    c->system_bits = 0x7FFFFFFF;
    c->system_bits2 = 0xFFFFFFFF;
    c->status = kStatusLocal | kStatusAlive;
    c->want_shadow = c->want_path = c->want_ribbons = 1;
    return c;
}

}  // namespace

TEST_F(ManagerTest, VehicleListNamesTheGeometriesInCraftTypeOrder)
{
    WriteFile(dir.File("a.txt"), Geometry("A", "XF=shared.bmp:"));
    WriteFile(dir.File("b.txt"), Geometry("B", "XF=own.bmp:XF=shared.bmp:"));
    WriteFile(dir.File("craftcap.txt"),
              "Vehicles of the test\n"
              "  include \"a.txt\"\n"          // indented: ignored
              "include \"a.txt\"\r\n"
              "include \"gone.txt\"\n"         // missing: later vehicles move up
              "include \"b.txt\" trailing words\n"
              "include \"b.txt\"");            // no line break: not read
    CVehicleGeometryManager m;
    m.Load("ignored", 0);
    // Two of the five include lines count. The CR before the line break and the words after the
    // closing quote do not spoil a line, and the missing gone.txt is logged without ending the
    // load.
    ASSERT_EQ(m.GeometryCount(), 2);
    EXPECT_EQ(G.n_craft_types, 2);
    EXPECT_EQ(G.craft_list_size, 2);
    ASSERT_NE(G.craft_types, nullptr);
    EXPECT_STREQ(G.craft_types[0]->name, "A");
    EXPECT_STREQ(G.craft_types[1]->name, "B");
    // The table points at the geometry's own record, not at a copy, so its entries depend on the
    // manager staying alive.
    EXPECT_EQ(G.craft_types[1], &m.GetGeometry(1)->CraftType());
    EXPECT_EQ(Count(Log(), "Could not open the craft geometry file: \n" + dir.File("gone.txt")), 1);
    // Texture files are shared by name across geometries.
    EXPECT_EQ(m.GetTextureSet().Count(), 2);
    // Indices follow first use: A brings shared.bmp as 0, B then brings own.bmp as 1 and finds
    // shared.bmp again at 0.
    EXPECT_EQ(m.GetGeometry(0)->GetTextureFiles()[0].textureIndex, 0);
    EXPECT_EQ(m.GetGeometry(1)->GetTextureFiles()[0].textureIndex, 1);
    EXPECT_EQ(m.GetGeometry(1)->GetTextureFiles()[1].textureIndex, 0);
}

TEST_F(ManagerTest, BrokenListsLeaveThePublishedTableAlone)
{
    WriteFile(dir.File("a.txt"), Geometry("A"));
    WriteFile(dir.File("craftcap.txt"), "include \"a.txt\"\n");
    CVehicleGeometryManager m;
    m.Load("", 0);
    // Kept to show that a failed load leaves the very same array in place, not just an equal one.
    craft_type_rec** table = G.craft_types;
    ASSERT_EQ(G.n_craft_types, 1);

    // The second name has no closing quote. That refuses the whole list, although its first line
    // is good.
    WriteFile(dir.File("craftcap.txt"), "include \"a.txt\"\ninclude \"a.txt\n");
    m.Load("", 0);
    EXPECT_EQ(Count(Log(), "Error encountered while reading the craft geometry configuration file: " + dir.File("craftcap.txt") +
                               "\nWhile trying to read the line: include \"a.txt"),
              1);
    EXPECT_EQ(G.craft_types, table);
    EXPECT_EQ(G.n_craft_types, 1);
    EXPECT_STREQ(G.craft_types[0]->name, "A");  // still a live record

    // Unlike a missing geometry file, which is skipped, one that is found but cannot be read
    // properly stops the load. The valid a.txt after it does not get published either.
    WriteFile(dir.File("bad.txt"), "Bad|d:\n :ac=x:\n");
    WriteFile(dir.File("craftcap.txt"), "include \"bad.txt\"\ninclude \"a.txt\"\n");
    m.Load("", 0);
    EXPECT_EQ(Count(Log(), "Problems encountered while reading the craft geometry file: \n" + dir.File("bad.txt") +
                               "\nWhile trying to read the line: include \"bad.txt\""),
              1);
    EXPECT_EQ(G.n_craft_types, 1);

    std::filesystem::remove(dir.File("craftcap.txt"));
    m.Load("", 0);
    EXPECT_EQ(Count(Log(), "Could not find the craft geometry configuration file: " + dir.File("craftcap.txt")), 1);
    EXPECT_EQ(G.n_craft_types, 1);
}

TEST_F(ManagerTest, ChecksumSumsShiftedCharactersAsWindowsReadsThem)
{
    // Reference: signed characters, CR before LF dropped, shifts 0..22 then again from 0.
    auto reference = [](const std::string& text) {
        // Unsigned, so that sums past 32 bits wrap around; signed overflow would be undefined.
        uint32_t sum = 0;
        int shift = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // A CR is dropped only when an LF follows it, and a dropped CR does not advance the
            // shift.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            // Bytes above 127 count as negative: \xE9 adds -23, shifted, not 233.
            sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i]))) << shift;
            if (++shift == 23) shift = 0;
        }
        return static_cast<int32_t>(sum);
    };
    WriteFile(dir.File("craftcap.txt"), "AB\n");
    CVehicleGeometryManager m;
    m.Load("", 0);
    // "A" gives 65, "B" shifted by one gives 132 and the line feed shifted by two gives 40, 237 in
    // all.
    EXPECT_EQ(G.craftcap_checksum, 65 + (66 << 1) + (10 << 2));

    // The first line alone is longer than 23 characters, so the shift starts again from 0, and the
    // text also holds a negative byte and two CRLF pairs.
    const std::string text = "# a vehicle list with a long comment line, \xE9 and CRLF\r\nno include here\r\n";
    G.craftcap_checksum = 0;
    CVehicleGeometryManager fresh;
    WriteFile(dir.File("craftcap.txt"), text);
    fresh.Load("", 0);
    EXPECT_EQ(G.craftcap_checksum, reference(text));
}

TEST_F(ManagerTest, AByteOrderMarkStartsTheFirstLineAndCountsInTheChecksum)
{
    WriteFile(dir.File("a.txt"), Geometry("A"));
    WriteFile(dir.File("craftcap.txt"), "\xEF\xBB\xBFinclude \"a.txt\"\n");
    CVehicleGeometryManager m;
    m.Load("", 0);
    ASSERT_EQ(m.GeometryCount(), 1);
    EXPECT_STREQ(G.craft_types[0]->name, "A");
    // Every station sums the same bytes, the mark among them (signed, as Windows reads them).
    int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(-17) + (static_cast<uint32_t>(-69) << 1) +
                                            (static_cast<uint32_t>(-65) << 2));
    const std::string rest = "include \"a.txt\"\n";
    // The mark used shifts 0 to 2, so the rest starts at 3. Its 16 characters end at shift 18,
    // below 22, so no restart is needed here.
    for (size_t i = 0; i < rest.size(); ++i)
        expected = static_cast<int32_t>(static_cast<uint32_t>(expected) + (static_cast<uint32_t>(rest[i]) << (i + 3)));
    EXPECT_EQ(G.craftcap_checksum, expected);
}

TEST_F(ManagerTest, APipeAsTheVehicleListIsRefusedWithoutBlocking)
{
    // Nobody opens the pipe for writing, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(dir.File("craftcap.txt").c_str(), 0600), 0);
    CVehicleGeometryManager m;
    m.Load("", 0);
    EXPECT_EQ(m.GeometryCount(), 0);
    EXPECT_NE(Log().find("Could not open the craft geometry file: " + dir.File("craftcap.txt")), std::string::npos);
    EXPECT_NE(Log().find("is not a regular file"), std::string::npos);
}

TEST_F(ManagerTest, BestMatchByLeadingIdCodes)
{
    WriteFile(dir.File("a.txt"), Geometry("A", "ID#1 2:"));
    WriteFile(dir.File("b.txt"), Geometry("B", "ID#1 2 3 4:"));
    WriteFile(dir.File("c.txt"), Geometry("C", "ID#1 2 3 9:"));
    WriteFile(dir.File("craftcap.txt"), "include \"a.txt\"\ninclude \"b.txt\"\ninclude \"c.txt\"\n");
    CVehicleGeometryManager m;
    m.Load("", 0);
    struct Row {
        std::vector<int32_t> codes;
        int expect;
    };
    // The longest run of equal leading codes wins, and a tie goes to the earlier geometry. Codes 1
    // 2 3 match B and C equally, so B (1) is chosen; code 1 alone matches all three, so A (0) is.
    // No common first code, or no codes, gives -1.
    const Row rows[] = {{{1, 2, 3}, 1}, {{5, 6}, -1}, {{1, 2, 3, 9}, 2}, {{1}, 0}, {{}, -1}};
    for (const Row& r : rows) {
        CCraftIdCodes codes;
        for (int32_t c : r.codes) codes.Add(c);
        EXPECT_EQ(m.FindBestMatch(codes), r.expect);
    }
}

TEST_F(ManagerTest, DrawStateFromThrustAndSystemBits)
{
    CVehicleGeometryManager m;
    auto c = NewCraft(0);
    struct Row {
        int thrust;
        double exhaust;
    };
    // The exhaust value is (thrust - 128) / 128, held at 0 below 128: 192 gives 64 / 128 = 0.5 and
    // 255 gives 127 / 128 = 0.9921875.
    for (const Row& r : {Row{128, 0.0}, Row{192, 0.5}, Row{255, 0.9921875}, Row{0, 0.0}}) {
        c->thrust = static_cast<uint8_t>(r.thrust);
        int vis[64];
        // Set before the call to show that FillDrawState leaves this entry as it finds it.
        c->draw_arrays.translucency[20] = 0.7;
        m.FillDrawState(*c, vis);
        EXPECT_DOUBLE_EQ(c->draw_arrays.translucency[7], r.exhaust);
        EXPECT_DOUBLE_EQ(c->draw_arrays.translucency[9], r.exhaust);
        EXPECT_DOUBLE_EQ(c->draw_arrays.translucency[5], 1.0);
        EXPECT_DOUBLE_EQ(c->draw_arrays.translucency[0], 0.2);
        EXPECT_DOUBLE_EQ(c->draw_arrays.translucency[20], 0.7);
        EXPECT_EQ(vis[30], 1);
        EXPECT_EQ(vis[31], 0);
        EXPECT_EQ(vis[63], 1);
    }
}

TEST_F(ManagerTest, LevelOfDetailVisibilityAndMissingTypes)
{
    OffscreenGL gl(32, 32);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    WriteFile(dir.File("a.txt"),
              "A|d:SH#1:\n :d0:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n :d1:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n"
              " :d2:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n :d3:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n");
    WriteFile(dir.File("craftcap.txt"), "include \"a.txt\"\n");
    CVehicleGeometryManager m;
    m.Load("", 0);
    ASSERT_EQ(m.GeometryCount(), 1);
    CCraftUtility& g = *m.GetGeometry(0);

    auto own = NewCraft(0);
    G.view_craft = own.get();
    G.eye.external = 1;
    struct Row {
        double feet;
        int level;
    };
    for (const Row& r : {Row{249.9, 0}, Row{250, 1}, Row{3999, 2}, Row{4000, 3}}) {
        // Positions are whole units, about 26.9 to the foot. Rounding up keeps 250 feet from
        // falling under its threshold: 6728.8 becomes 6729, while 249.9 feet becomes 6727, still
        // short of 250.
        own->Ipos_Y = static_cast<int32_t>(std::ceil(r.feet * 26.91521512));
        m.DrawOwnCraft();
        EXPECT_EQ(g.SelectedLevel(), r.level) << r.feet;
    }
    // The craft asked for a shadow in want_shadow; drawing turns that into show_shadow. The test
    // below uses this as the sign that a craft was drawn.
    EXPECT_EQ(own->show_shadow, 1);
    EXPECT_EQ(own->port_ribbon_color, g.PortColor());
    G.eye.external = 0;  // the cockpit: level 4, or the highest defined below it
    m.DrawOwnCraft();
    EXPECT_EQ(g.SelectedLevel(), 3);

    // Other craft beyond the visibility are not drawn (their switches are not written).
    G.visibility = 10;
    G.eye.external = 1;
    own->Ipos_Y = 0;
    auto near = NewCraft(0);
    auto far = NewCraft(0);
    // 142112.3358 is 5280 times the units per foot, so this craft stands 9.9 miles away, just
    // inside the visibility of 10.
    near->Ipos_Y = static_cast<int32_t>(9.9 * 142112.3358);
    far->Ipos_Y = static_cast<int32_t>(10 * 142112.3358 + 27);  // ten miles and a foot
    own->next = near.get();
    near->next = far.get();
    G.craft_list = own.get();
    m.DrawOtherCraft();
    EXPECT_EQ(near->show_shadow, 1);
    EXPECT_EQ(far->show_shadow, 0);

    // A craft type without a geometry is drawn with the first one, and said once.
    auto stray = NewCraft(7);
    int vis[64];
    m.FillDrawState(*stray, vis);
    CDrawStateGL state(stray->draw_arrays.hinge_angle, stray->draw_arrays.translucency, stray->draw_arrays.color_offset, vis);
    // The message counts vehicles from one, so type 7 is reported as #8. Three frames must log it
    // only once, or a long run would flood the log.
    for (int frame = 0; frame < 3; ++frame) m.DrawCraft(7, state, *stray);
    EXPECT_EQ(Count(Log(), "Vehicle #8 does not exist, substituting Vehicle # 1"), 1);

    CVehicleGeometryManager empty;
    for (int frame = 0; frame < 3; ++frame) empty.DrawCraft(0, state, *stray);
    EXPECT_EQ(Count(Log(), "No vehicle geometries were loaded."), 1);
    // These craft belong to this function, so G must let go of them before they are destroyed.
    G.view_craft = nullptr;
    G.craft_list = nullptr;
}

TEST_F(ManagerTest, ReloadReadsChangedGeometriesIntoTheSameRecords)
{
    WriteFile(dir.File("a.txt"), Geometry("A", "we#100:"));
    // Fixed times make the two versions of the file differ in age however quickly the test writes
    // them.
    SetMtime(dir.File("a.txt"), 1700000000);
    WriteFile(dir.File("craftcap.txt"), "include \"a.txt\"\n");
    CVehicleGeometryManager m;
    m.Load("", 0);
    craft_type_rec* record = G.craft_types[0];
    WriteFile(dir.File("a.txt"), Geometry("A", "we#200:"));
    SetMtime(dir.File("a.txt"), 1900000000);
    m.Reload("");
    // The record keeps its address, so whoever holds the pointer sees the new weight without
    // fetching the table again.
    EXPECT_EQ(G.craft_types[0], record);
    EXPECT_FLOAT_EQ(record->weight, 200.0f);
}

#include <GL/glu.h>

#include "scene/EntityCaption.h"
#include <FTGL/ftgl.h>

TEST_F(ManagerTest, ViewedCraftWithTextureAndCaptionInTheScene)
{
    OffscreenGL gl(128, 128);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    // One row of four pixels: two red, then two blue.
    std::vector<uint8_t> redBlue = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    WriteBmp24(dir.File("redblue.bmp"), 4, 1, redBlue);
    WriteBmp24(dir.File("other.bmp"), 1, 1, {255, 255, 0});
    // Two geometries: the panel's own texture file 0 is set index 1.
    WriteFile(dir.File("other.txt"), Geometry("Other", "XF=other.bmp:"));
    WriteFile(dir.File("panel.txt"),
              "Panel|A panel facing south:XF=redblue.bmp:DS#1:\n"
              " :XI#0:XC# 0 0 0:pt# -50 0 -60:XC# 1 0 0:pt# 50 0 -60:XC# 1 1 0:pt# 50 0 -10:XC# 0 1 0:pt# -50 0 -10:cl:\n");
    WriteFile(dir.File("craftcap.txt"), "include \"other.txt\"\ninclude \"panel.txt\"\n");
    CVehicleGeometryManager m;
    m.TextureDirectory() = dir.Path() + "/";
    m.Load("", 0);
    ASSERT_EQ(m.GeometryCount(), 2);

    // The camera looks north from the craft's own position: east is right, up is up.
    const float lookNorth[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    // Stored by columns: north (y) maps to -z, the direction OpenGL looks along, and up (z) maps
    // to y.
    std::memcpy(G.camera_matrix, lookNorth, sizeof lookNorth);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 1, 5000);
    glMatrixMode(GL_MODELVIEW);
    zephro_view_texturing = 1;

    auto own = NewCraft(1);
    own->Ipos_Y = static_cast<int32_t>(150 * 26.91521512);  // 150 feet north of the eye
    // Keeps the shadow out of the picture whose pixels are checked.
    own->want_shadow = 0;
    CEntityCaption caption;
    caption.Text() = "HH";
    caption.RenderingEnabled() = 1;
    caption.SetColor(0x0000FF00);
    own->caption = &caption;
    own->play_time = 1.0;
    G.view_craft = own.get();
    G.eye.external = 1;

    // The pixels are read after the second frame, so OpenGL state left behind by the first would
    // show in them.
    for (int frame = 0; frame < 2; ++frame) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m.DrawOwnCraft();
    }
    // At 150 feet a 60 degree view shows about 86.6 feet to each side of centre over 64 pixels.
    // Columns 42 and 86 therefore lie some 30 feet left and right, well inside the panel's red and
    // blue halves.
    auto red = gl.Pixel(42, 38);
    auto blue = gl.Pixel(86, 38);
    EXPECT_TRUE(red[0] > red[1] + 60 && red[0] > red[2] + 60) << int(red[0]) << "," << int(red[1]) << "," << int(red[2]);
    EXPECT_TRUE(blue[2] > blue[0] + 60 && blue[2] > blue[1] + 60) << int(blue[0]) << "," << int(blue[1]) << "," << int(blue[2]);
    int green = 0;
    for (int x = 60; x < 128; ++x)
        for (int y = 62; y < 100; ++y) {
            auto p = gl.Pixel(x, y);
            // Asks only that green leads by a margin, so blended edges of the letters can count as
            // well.
            if (p[1] > p[0] + 30 && p[1] > p[2] + 30) ++green;
        }
    EXPECT_GT(green, 20) << "the caption beside the craft";
    G.view_craft = nullptr;
}

#include "manager/ProgramAssembly.h"
#include "manager/ProgramHooks.h"
#include "world/EntityDatabase.h"
#include "world/NetworkCaption.h"

TEST_F(ManagerTest, WorldHooksGiveRadiusAndNetworkCaptions)
{
    WriteFile(dir.File("a.txt"), "A|d:\n :pt# -3 -1 -5:pt# 2 4 1:pt# 2 -1 1:cl:\n");
    WriteFile(dir.File("craftcap.txt"), "include \"a.txt\"\n");
    CVehicleGeometryManager m;
    InstallProgramHooks();
    m.Load("", 0);
    // The radius takes the largest distance on each axis separately: 3, 4 and 5, from different
    // points, give sqrt(9 + 16 + 25). The farthest single point, (-3, -1, -5), would give only
    // sqrt(35).
    EXPECT_FLOAT_EQ(EntityDatabaseHooks().geometry_radius(G.craft_types[0]), std::sqrt(50.0f));

    const NetworkCaptionHooks& hooks = GetNetworkCaptionHooks();
    ASSERT_NE(hooks.create, nullptr);
    // A caption made by the create hook is given back through the destroy hook, not deleted
    // directly.
    CEntityCaption* caption = hooks.create();
    NetworkCaptionStyle style;
    style.font_size = 18;
    style.rendering_enabled = 1;
    style.color[1] = 1;
    hooks.apply(caption, style);
    EXPECT_EQ(caption->RenderingEnabled(), 1);
    EXPECT_EQ(caption->Color()[1], 1.0f);
    ASSERT_NE(caption->GetFont(), nullptr);
    EXPECT_EQ(caption->GetFont()->FaceSize(), 18u);
    hooks.destroy(caption);
    // The hooks are global, so they are taken out again before other tests run.
    ResetProgramHooks();
}
