/*
 * Compiles airport sources written to a scratch folder into a binary tile file, loads that file
 * into its slot in G and checks bytes, messages and error bits at each stage. The list names the
 * sources, the compile writes a tile only when something is newer than it, and the loader
 * validates the file before the slot points into it. Results are observed through the message
 * history and G.error_bits, which accumulate, so tests clear them between steps. Separate tests
 * cover the size limit, the edge sets used for inside checks, and the airport menu.
 */
#include "scene/Ports.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "support/ScratchDir.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"

namespace {

using testsupport::ScratchDir;

// The text holds everything logged since the last Clear, so a test of absence needs a Clear before
// the step it looks at.
std::string Logged() { return CMessageWindowHistory::Instance().Text(); }

bool LoggedHas(const std::string& text) { return Logged().find(text) != std::string::npos; }

// Sets a file's modification time to `seconds` after the epoch.
void SetTime(const std::string& path, long seconds)
{
    // The first entry is the access time, the second the modification time; both get whole
    // seconds.
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

class PortsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        // With 4 by 4 slots, tile (67, 149) goes to row 149 % 4 = 1 and column 67 % 4 = 3.
        G.tile_rows = 4;
        G.tile_cols = 4;
        std::snprintf(G.ports_dir, sizeof G.ports_dir, "%s", dir.Path().c_str());
        CMessageWindowHistory::Instance().Clear();
    }
    void TearDown() override
    {
        // Empties the slots in G and frees what the parser holds, so that neither carries over
        // into the next test.
        ports_reset_tiles();
        ports_free_parse();
    }

    // portscap.txt including one tile source with the given text.
    void Sources(const std::string& tile)
    {
        dir.Write("portscap.txt", "# airports\ninclude \"067_149.ports\"\n");
        dir.Write("067_149.ports", tile);
    }

    std::string TileBytes() { return ScratchDir::Read(dir.File("067_149.p")); }

    template <typename T>
    T At(const std::string& bytes, size_t offset)
    {
        T value;
        // Copying avoids a misaligned read, since the string's buffer plus an offset need not suit
        // T.
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }

    ScratchDir dir;
};

// Packs several parser rules into one source: lines continued with a backslash, continuation by
// spaces or by a tab, a triangle, a polygon of five corners, and colour and translucency fields
// whose effect on later polygons is checked.
const char* kTwoRecords =
    "# two airports\n"
    "TVK|Tovrek Field:lo# 37.5 -122.25 0:ca=runway:co# 0.5 0.25 1:\\\n"
    "    :pt# -100 -10 0:pt# 100 -10 0:pt# 100 10 0:pt# -100 10 0:cl:\\\n"
    "\t:ca=marking:tr# 0.5:pt# 0 0 1:pt# 5 0 1:pt# 5 5 1:cl:\n"
    "TWO|Second:lo# 37.75 -122.5 0:ca=taxiway:pt# 0 0 0:pt# 1 0 0:pt# 9 9 9:pt# 1 1 0:pt# 0 1 0:cl:\n";

}  // namespace

TEST_F(PortsTest, CompiledTileHasTheHeaderOffsetsAndRecords)
{
    Sources(kTwoRecords);
    ports_compile();
    EXPECT_EQ(G.error_bits, 0) << Logged();
    const std::string b = TileBytes();
    // The runway and the taxiway get an edge set and the marking gets none, so three polygons
    // yield two sets.
    const int R = 2, Pn = 3, E = 2;
    // 32 + 264 + 576 + 128 = 1000 bytes.
    ASSERT_EQ(b.size(), 32u + 132 * R + 192 * Pn + 64 * E);
    // The last three words are the section offsets: records at 32, polygons at 296, edge sets at
    // 872.
    const int32_t header[8] = {0x20000, static_cast<int32_t>(b.size()), R, Pn, E, 32, 32 + 132 * R,
                               32 + 132 * R + 192 * Pn};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(At<int32_t>(b, 4 * i), header[i]) << "header word " << i;

    // First record: identity, origin, polygon ranges and the box.
    EXPECT_STREQ(b.data() + 32, "TVK");
    EXPECT_STREQ(b.data() + 32 + 8, "Tovrek Field");
    // 57.75 degrees east of the date line give 567,705,600 units; the latitude, counted from the
    // south pole, gives 1,253,376,000.
    const int32_t x = static_cast<int32_t>((-122.25 + 180) * 9830400.0);
    const int32_t y = static_cast<int32_t>((37.5 + 90) * 9830400.0);
    EXPECT_EQ(At<int32_t>(b, 32 + 56), x);
    EXPECT_EQ(At<int32_t>(b, 32 + 60), y);
    // East-west feet are stretched by the inverse of the latitude factor, here 1 / 0.5833 = 1.714.
    // 100 ft becomes 4614 units in x but 2691 for the same distance in y, truncated before the
    // origin is added.
    const double m = 1.0 / (1.0 - 37.5 / 90.0);
    EXPECT_EQ(At<int32_t>(b, 32 + 64), x + static_cast<int32_t>(m * -100.0 * 26.91521512));
    EXPECT_EQ(At<int32_t>(b, 32 + 68), x + static_cast<int32_t>(m * 100.0 * 26.91521512));
    EXPECT_EQ(At<int32_t>(b, 32 + 72), y + static_cast<int32_t>(-10.0 * 26.91521512));
    EXPECT_EQ(At<int32_t>(b, 32 + 76), y + static_cast<int32_t>(10.0 * 26.91521512));
    EXPECT_EQ(At<float>(b, 32 + 80), -100.0f);
    EXPECT_EQ(At<float>(b, 32 + 84), 100.0f);
    EXPECT_EQ(At<float>(b, 32 + 96), 0.0f);
    EXPECT_EQ(At<float>(b, 32 + 100), 1.0f);
    EXPECT_EQ(At<int32_t>(b, 32 + 104), 2);   // polygons
    EXPECT_EQ(At<int32_t>(b, 32 + 108), 0);   // first polygon
    EXPECT_EQ(At<int32_t>(b, 32 + 112), 0);   // first edge set
    EXPECT_EQ(At<int32_t>(b, 32 + 116), 0);
    EXPECT_EQ(At<int32_t>(b, 32 + 120), 0);
    // Second record starts after the first's polygons and its one edge set.
    EXPECT_STREQ(b.data() + 32 + 132, "TWO");
    EXPECT_EQ(At<int32_t>(b, 32 + 132 + 104), 1);
    EXPECT_EQ(At<int32_t>(b, 32 + 132 + 108), 2);
    // One, not two: the marking in the first record took a polygon place but no edge set.
    EXPECT_EQ(At<int32_t>(b, 32 + 132 + 112), 1);

    const size_t p0 = 32 + 132 * R;
    EXPECT_EQ(static_cast<uint8_t>(b[p0]), 0);  // runway
    // Components are scaled by 255 and truncated: 0.5 gives 127, 0.25 gives 63 and 1 gives 255.
    // The top byte is 0 because no translucency has been set yet.
    EXPECT_EQ(At<uint32_t>(b, p0 + 4), 127u | 63u << 8 | 255u << 16);
    EXPECT_EQ(At<float>(b, p0 + 56), 0.5f);
    EXPECT_EQ(At<float>(b, p0 + 68), 0.0f);
    // The marking: a triangle repeats its third corner, translucency 0.5 packs as 16 << 24.
    const size_t p1 = p0 + 192;
    EXPECT_EQ(static_cast<uint8_t>(b[p1]), 2);
    EXPECT_EQ(At<uint32_t>(b, p1 + 4) >> 24, 16u);
    EXPECT_EQ(At<float>(b, p1 + 8 + 12), 5.0f);   // x[3]
    EXPECT_EQ(At<float>(b, p1 + 24 + 12), 5.0f);  // y[3]
    EXPECT_EQ(At<float>(b, p1 + 40 + 12), 1.0f);  // z[3]
    EXPECT_EQ(At<float>(b, p1 + 68), 0.5f);
    // Five corners: the fifth replaced the fourth; colour back to the default, translucency kept.
    const size_t p2 = p1 + 192;
    EXPECT_EQ(static_cast<uint8_t>(b[p2]), 1);
    // The corners in the source are (0,0), (1,0), (9,9), (1,1) and (0,1); (1,1) is the one that is
    // lost.
    const float xs[4] = {0, 1, 9, 0}, ys[4] = {0, 0, 9, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(At<float>(b, p2 + 8 + 4 * k), xs[k]) << k;
        EXPECT_EQ(At<float>(b, p2 + 24 + 4 * k), ys[k]) << k;
    }
    EXPECT_EQ(At<float>(b, p2 + 56), 0.62f);
    // 0.62 x 255 = 158.1 is stored as 158. The 16 in the top byte comes from the marking in the
    // previous record, so translucency carries over from one record to the next.
    EXPECT_EQ(At<uint32_t>(b, p2 + 4), 158u | 168u << 8 | 210u << 16 | 16u << 24);
    // The rest of the 192 bytes must be zero in the file.
    for (size_t i = p2 + 72; i < p2 + 192; ++i) ASSERT_EQ(b[i], 0);

    EXPECT_TRUE(LoggedHas("info: Reading and processing TVK"));
    EXPECT_TRUE(LoggedHas("has been updated."));
    // Only the tile file was added: no temporary file left behind.
    EXPECT_EQ(dir.EntryCount(), 3u);
}

TEST_F(PortsTest, FatalMessagesStopTheCompileAndMarkTheErrorBits)
{
    struct Case {
        const char* name;
        const char* cap;    // null: the usual include line
        const char* tile;
        const char* message;
    };
    const Case cases[] = {
        {"suffix", "include \"067_149.txt\"\n", "", "line 1: Filename must have .ports suffix"},
        {"quote", "\ninclude \"067_149.ports\n", "", "line 2: Missing \""},
        {"nested", nullptr, "include \"x.ports\"\n", "line 1: Includes nested too deep"},
        {"two corners", nullptr, "A|B:pt# 0 0 0:pt# 1 1 0:cl:\n", "line 1: Closed polygon is not a triangle"},
        {"no bar", nullptr, "# c\nAB:desc:\n", "line 2: Missing backslash in previous line or missing |"},
        {"no colon", nullptr, "A|B|C:\n", "line 1: Missing :, can't find end of description"},
        {"category", nullptr, "A|B:ca=apron:\n", "line 1: Illegal category type"},
        {"field", nullptr, "A|B:xx# 1:\n", "line 1: Illegal field"},
        {"extra", nullptr, "A|B:pt# 1 2 3:junk\n", "line 1: Missing :, extra characters"},
        {"continued to the end", nullptr, "A|B:pt# 1 2 3:\\\n", "line 1: Last line of data can't be a continuation"},
        {"leading text", nullptr, "A|B:ca=runway:\\\nx :cl:\n", "line 2: Extra characters at beginning of line"},
        {"missing source", "include \"067_150.ports\"\n", "", "Can't access"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new global state and an empty history by calling the fixture's own
        // functions. The scratch folder stays the same, so the sources are overwritten rather than
        // created anew.
        SetUp();
        dir.Write("portscap.txt", c.cap ? c.cap : "include \"067_149.ports\"\n");
        dir.Write("067_149.ports", c.tile);
        // Without a tile file the compile cannot take the sources for unchanged and skip them.
        std::remove(dir.File("067_149.p").c_str());
        ports_compile();
        EXPECT_EQ(G.error_bits & ZEPHRO_ERROR_PORTS, ZEPHRO_ERROR_PORTS);
        EXPECT_TRUE(LoggedHas(c.message)) << Logged();
        // A fatal message has to stop the run before the tile is reported as written.
        EXPECT_FALSE(LoggedHas("has been updated.")) << Logged();
        TearDown();
    }
}

TEST_F(PortsTest, MissingListIsFatal31)
{
    // The scratch folder is empty here, so even the list is absent.
    ports_compile();
    EXPECT_EQ(G.error_bits, ZEPHRO_ERROR_PORTS);
    EXPECT_TRUE(LoggedHas("Can't open " + dir.File("portscap.txt")));
}

TEST_F(PortsTest, PipesAndFoldersAreRefusedWithoutBlocking)
{
    // A pipe as the list or as an included source once blocked start-up.
    ASSERT_EQ(::mkfifo(dir.File("portscap.txt").c_str(), 0600), 0);
    ports_compile();
    EXPECT_EQ(G.error_bits, ZEPHRO_ERROR_PORTS);
    EXPECT_TRUE(LoggedHas("portscap.txt\" is not a regular file")) << Logged();

    // The bit from the first refusal would otherwise satisfy the next check by itself.
    G.error_bits = 0;
    std::remove(dir.File("portscap.txt").c_str());
    dir.Write("portscap.txt", "include \"067_149.ports\"\n");
    ASSERT_EQ(::mkfifo(dir.File("067_149.ports").c_str(), 0600), 0);
    CMessageWindowHistory::Instance().Clear();
    ports_compile();
    EXPECT_EQ(G.error_bits, ZEPHRO_ERROR_PORTS);
    EXPECT_TRUE(LoggedHas("067_149.ports\" is not a regular file")) << Logged();

    // A folder named as a tile file is reported and leaves the slot empty.
    ::mkdir(dir.File("067_149.p").c_str(), 0700);
    CMessageWindowHistory::Instance().Clear();
    ports_load_tile(67, 149);
    EXPECT_EQ(G.port_tiles[149 % 4][67 % 4].image, nullptr);
    EXPECT_TRUE(LoggedHas("067_149.p\" is a folder, not a file")) << Logged();
    EXPECT_TRUE(LoggedHas("warning: Can't open " + dir.File("067_149.p"))) << Logged();
}

TEST(Ports, TileFilesStayWithinTheirOffsets)
{
    // Past about 8.4 million polygons with edge sets the offsets once overflowed and the compile
    // aborted; such a source is refused with message 38.
    struct Case {
        // A polygon with its edge set takes 192 + 64 = 256 bytes. With one record, 8,388,607 of
        // them need 32 + 132 + 2,147,483,392 = 2,147,483,556 bytes, just under INT32_MAX; one more
        // makes 2^31 for the polygons and edges alone.
        int64_t records, polygons, edges;
        bool fits;
    } cases[] = {
        {0, 0, 0, true},
        {1, 8388607, 8388607, true},
        {1, 8388608, 8388608, false},
        {0, (INT32_MAX - 32) / 192, 0, true},
        {0, (INT32_MAX - 32) / 192 + 1, 0, false},
        {-1, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ports_tile_fits(c.records, c.polygons, c.edges), c.fits)
            << c.records << " " << c.polygons << " " << c.edges;
    EXPECT_STREQ(zephro_error_record(ZEPHRO_TABLE_PORTS, 38).line[0], "line %s: Too many polygons for one tile file");
}

TEST_F(PortsTest, RecompilesOnlyWhenASourceOrTheListChanges)
{
    Sources(kTwoRecords);
    // Both sources are dated far in the past, so the tile written next is newer than either.
    SetTime(dir.File("portscap.txt"), 1000000);
    SetTime(dir.File("067_149.ports"), 1000000);
    ports_compile();
    ASSERT_TRUE(LoggedHas("has been updated."));
    // The first compile makes the tile: said as news, not as a failure.
    EXPECT_TRUE(LoggedHas(dir.File("067_149.p") + " does not exist yet; it is being compiled.")) << Logged();
    EXPECT_FALSE(LoggedHas("Can't access")) << Logged();
    EXPECT_EQ(G.error_bits & ZEPHRO_ERROR_PORTS, 0);

    // Unchanged sources: nothing read, nothing written.
    CMessageWindowHistory::Instance().Clear();
    ports_compile();
    EXPECT_FALSE(LoggedHas("Reading and processing")) << Logged();
    EXPECT_FALSE(LoggedHas("has been updated."));

    // A changed source is compiled again and the tile holds the new content.
    Sources("NEW|Changed:lo# 37.5 -122.25:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n");
    // Sources rewrote the list as well. Its date is put back so that the changed source is the
    // sole reason to compile.
    SetTime(dir.File("portscap.txt"), 1000000);
    // Stamps count in whole seconds: the new source must be seen as newer than the tile even
    // when both were written within the same second.
    struct stat tile{};
    ::stat(dir.File("067_149.p").c_str(), &tile);
    SetTime(dir.File("067_149.ports"), tile.st_mtime + 10);
    CMessageWindowHistory::Instance().Clear();
    ports_compile();
    EXPECT_TRUE(LoggedHas("067_149.ports has been modified.")) << Logged();
    EXPECT_TRUE(LoggedHas("has been updated."));
    const std::string b = TileBytes();
    // The third header word is the record count: one now, where the earlier source had two.
    EXPECT_EQ(At<int32_t>(b, 8), 1);
    EXPECT_STREQ(b.data() + 32, "NEW");

    // Touching the list alone recompiles everything.
    struct stat st{};
    ::stat(dir.File("067_149.p").c_str(), &st);
    // The source goes back to an old date, which leaves the list as the one file newer than the
    // tile.
    SetTime(dir.File("067_149.ports"), 1000000);
    SetTime(dir.File("portscap.txt"), st.st_mtime + 10);
    CMessageWindowHistory::Instance().Clear();
    ports_compile();
    EXPECT_TRUE(LoggedHas("portscap.txt has been modified.")) << Logged();
    EXPECT_TRUE(LoggedHas("has been updated."));
}

TEST_F(PortsTest, EdgeSetsKeepThePolygonOnTheirInnerSide)
{
    auto quad = [](std::initializer_list<float> xy) {
        port_polygon p{};
        auto it = xy.begin();
        for (int k = 0; k < 4; ++k) {
            p.x[k] = *it++;
            p.y[k] = *it++;
            // All corners lie on the plane z = 2 + 0.5 x, which gives the slopes 0.5 and 0 and the
            // height 2 at the origin that are expected below.
            p.z[k] = 2.0f + 0.5f * p.x[k];
        }
        return p;
    };
    // The same 10 by 4 rectangle, once in each direction, since a source may list its corners
    // either way round.
    const port_polygon ccw = quad({0, 0, 10, 0, 10, 4, 0, 4});
    const port_polygon cw = quad({0, 0, 0, 4, 10, 4, 10, 0});
    const port_edge_set a = ports_edge_set(ccw, false);
    const port_edge_set b = ports_edge_set(cw, false);
    // A point is inside when no edge puts it on the outer side. For the south edge the left side
    // is 0 x - (-10) y = 10 y: 20 at (5, 2), but -10 at (5, -1), which falls outside.
    auto inside = [](const port_edge_set& e, float x, float y) {
        for (const auto& edge : e.edge)
            if (edge[1] * x - edge[0] * y < edge[2]) return false;
        return true;
    };
    EXPECT_TRUE(inside(a, 5, 2));
    EXPECT_TRUE(inside(b, 5, 2));
    EXPECT_FALSE(inside(a, 11, 2));
    EXPECT_FALSE(inside(b, 5, -1));
    // The south side runs east in one and west in the other; oriented, both say the same.
    EXPECT_EQ(a.edge[0][0], -10.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.edge[0][i], b.edge[3][i]) << i;
    EXPECT_FLOAT_EQ(a.sx, 0.5f);
    EXPECT_FLOAT_EQ(a.sy, 0.0f);
    EXPECT_FLOAT_EQ(a.z0, 2.0f);

    // A triangle: edge 2 is empty and edge 1 still has the triangle inside.
    port_polygon tri = quad({0, 0, 10, 0, 0, 10, 0, 10});
    const port_edge_set t = ports_edge_set(tri, true);
    EXPECT_EQ(t.edge[2][0], 0.0f);
    EXPECT_EQ(t.edge[2][1], 0.0f);
    EXPECT_EQ(t.edge[2][2], 0.0f);
    EXPECT_TRUE(inside(t, 2, 2));
    // The slanted side is x + y = 10, so (8, 8) lies beyond it although it is within the 10 by 10
    // square.
    EXPECT_FALSE(inside(t, 8, 8));
    tri = quad({0, 0, 0, 10, 10, 0, 10, 0});  // the other way round
    EXPECT_TRUE(inside(ports_edge_set(tri, true), 2, 2));
    EXPECT_FALSE(inside(ports_edge_set(tri, true), 8, 8));
}

TEST_F(PortsTest, LoadTileReadsInPlaceAndRefusesBadFiles)
{
    Sources(kTwoRecords);
    ports_compile();
    ports_load_tile(67, 149);
    // A reference to the slot itself, so it shows the effect of each later load.
    const ports_tile& slot = G.port_tiles[149 % 4][67 % 4];
    ASSERT_NE(slot.image, nullptr);
    ASSERT_NE(slot.palette_index, nullptr);
    EXPECT_EQ(ports_tile_records(slot), 2);
    EXPECT_STREQ(slot.records[1].id, "TWO");
    EXPECT_EQ(slot.polygons[2].category, 1);
    EXPECT_EQ(slot.records[0].elevation_done, 0);

    // Nothing there: silent and empty; the old content is freed.
    CMessageWindowHistory::Instance().Clear();
    // 71 % 4 = 3 and 153 % 4 = 1, the same slot as before, so loading an absent tile must still
    // clear out the previous one.
    ports_load_tile(71, 153);
    EXPECT_EQ(slot.image, nullptr);
    EXPECT_EQ(Logged(), "");

    // The bad files are copies of this valid one with a single change each, apart from the tiny
    // one, so that a refusal can be put down to that change.
    const std::string good = TileBytes();
    struct Bad {
        const char* name;
        std::string bytes;
    };
    std::string oldFormat = good;
    const int32_t old = 0x10000;
    std::memcpy(oldFormat.data(), &old, 4);
    // One byte less than the size the header states.
    std::string shortFile = good.substr(0, good.size() - 1);
    std::string badRange = good;
    const int32_t many = 50;
    // The first record's polygon count: 50 reaches far past the three polygons in the file.
    std::memcpy(badRange.data() + 32 + 104, &many, 4);
    std::string misaligned = good;
    const int32_t odd = 33;
    // The header word with the offset of the records: 33 is no multiple of 4, so records read in
    // place would be misaligned.
    std::memcpy(misaligned.data() + 20, &odd, 4);
    const Bad bad[] = {{"old format", oldFormat}, {"short", shortFile}, {"tiny", "ab"},
                       {"polygon range", badRange}, {"misaligned", misaligned}};
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        dir.Write("067_149.p", c.bytes);
        CMessageWindowHistory::Instance().Clear();
        ports_load_tile(67, 149);
        EXPECT_EQ(slot.image, nullptr);
        EXPECT_TRUE(LoggedHas("is not a ports file or is an old format")) << Logged();
    }
}

TEST_F(PortsTest, MenuReadsFortyEntriesAndReportsStrangeLines)
{
    std::string menu = "# airports\n\n";
    // One entry more than the table takes: C0 to C39 are kept and C40 is dropped. The lines end in
    // CR LF, which must not upset the last field.
    for (int i = 0; i < 41; ++i)
        menu += " PO:C" + std::to_string(i) + ":Field " + std::to_string(i) + ":37.5:-122.25:" +
                std::to_string(i) + ":\r\n";
    // The odd lines come first, which shows that they are reported without using up a place or
    // ending the read.
    dir.Write("PortsMenu.txt", "stray line\n PO:ONLY:two fields\n" + menu);
    ports_menu_read();
    EXPECT_EQ(G.n_ports, 40);
    EXPECT_STREQ(G.ports[0].code, "C0");
    EXPECT_STREQ(G.ports[0].description, "Field 0");
    EXPECT_FLOAT_EQ(G.ports[0].latitude, 37.5f);
    EXPECT_FLOAT_EQ(G.ports[0].longitude, -122.25f);
    EXPECT_FLOAT_EQ(G.ports[39].elevation, 39.0f);
    EXPECT_STREQ(G.ports[39].code, "C39");
    EXPECT_TRUE(LoggedHas("Error: 'stray line'"));
    EXPECT_TRUE(LoggedHas("Error: ' PO:ONLY:two fields'"));

    std::remove(dir.File("PortsMenu.txt").c_str());
    CMessageWindowHistory::Instance().Clear();
    ports_menu_read();
    // A missing menu must reset the count, or the 40 entries from before would still be offered.
    EXPECT_EQ(G.n_ports, 0);
    EXPECT_TRUE(LoggedHas("FILE: '" + dir.File("PortsMenu.txt") + "'"));
}

TEST_F(PortsTest, DemoAirportCompilesAndItsMenuGivesTheStartPoint)
{
    // Works on copies, so the compiled tile lands in the scratch folder and not among the data
    // files.
    for (const char* name : {"portscap.txt", "067_149.ports", "PortsMenu.txt"})
        dir.Write(name, ScratchDir::Read(std::string(TOVREK_DATA_DIR) + "/ports/" + name));
    ports_menu_read();
    ASSERT_EQ(G.n_ports, 1);
    EXPECT_STREQ(G.ports[0].code, "TVK");
    ports_compile();
    EXPECT_EQ(G.error_bits, 0) << Logged();
    ports_load_tile(67, 149);
    const ports_tile& slot = G.port_tiles[149 % 4][67 % 4];
    ASSERT_EQ(ports_tile_records(slot), 1);
    const port_record& r = slot.records[0];
    // The airport origin is the menu's start point, and lies in the tile it is filed under.
    EXPECT_NEAR(r.origin_x / 9830400.0 - 180.0, G.ports[0].longitude, 1e-5);
    EXPECT_NEAR(r.origin_y / 9830400.0 - 90.0, G.ports[0].latitude, 1e-5);
    // A tile spans 2^23 = 8,388,608 units, so the shift gives its number. For the origin 37.5,
    // -122.25 used elsewhere, 567,705,600 / 2^23 = 67.7 and 1,253,376,000 / 2^23 = 149.4.
    EXPECT_EQ(r.origin_x >> 23, 67);
    EXPECT_EQ(r.origin_y >> 23, 149);
    EXPECT_GT(r.n_polygons, 10);
    // The first polygon must be a runway (0) with a marking (2) right after it.
    EXPECT_EQ(slot.polygons[r.first_polygon].category, 0);
    EXPECT_EQ(slot.polygons[r.first_polygon + 1].category, 2);
}
