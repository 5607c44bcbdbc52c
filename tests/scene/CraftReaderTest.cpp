/*
 * Feeds short craft texts to the reader and checks three results: the returned status, the
 * messages left in the window history and the geometry that was filled. ReadText is the common
 * path: it writes the text to a temporary file, empties the history, reads, and returns status and
 * log, while the caller keeps the geometry for inspection. One test runs a table of small texts;
 * the others cover parent links, default names, repeated reports, failing reads and the demo
 * aircraft. The history is a single shared object, so it has to be cleared before a read whose log
 * is examined.
 */
#include "scene/CraftReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "scene/CraftUtility.h"
#include "support/FakeUiPort.h"
#include "support/GeometryFixtures.h"

namespace {

// The search resumes one character after the last hit, so overlapping matches count too: "aa"
// occurs twice in "aaa".
int Count(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

struct ReadResult {
    int status;
    std::string log;
};

// The history is cleared just before the read, so the returned log holds nothing from earlier rows
// or tests. The geometry belongs to the caller because the checks look into it after the reader is
// gone.
ReadResult ReadText(CCraftUtility& g, const std::string& text)
{
    TempDir dir;
    WriteFile(dir.File("craft.txt"), text);
    CMessageWindowHistory::Instance().Clear();
    CCraftReader reader;
    int status = reader.craft_read(g, dir.File("craft.txt"));
    return {status, CMessageWindowHistory::Instance().Text()};
}

// Returns the first match, or null when the level has none. The pointer leads into the level's own
// vector, so it must not be kept while components are still being added. The level index is not
// checked.
const CComponentGL* Find(const CCraftUtility& g, size_t level, int category)
{
    for (const auto& c : g.m_levels[level])
        if (c.m_category == category) return &c;
    return nullptr;
}

}  // namespace

TEST(CraftReader, TableOfSmallTexts)
{
    const std::string H = "Jet|A test jet:\n";
    // Begins with the blank and colon that open an item line. Rows that append it to a line
    // already ending in a colon cut these two characters off with substr(2).
    const std::string tri = " :pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n";
    struct Row {
        const char* name;
        std::string text;
        // Numbers left out of the map are expected zero times, so an empty map demands that none
        // of the numbers tried in the loop below was logged.
        std::map<int, int> errors;  // craft_error number -> times logged
        std::function<void(CCraftUtility&, const std::string& log)> check;
    };
    const Row rows[] = {
        {"header only", H, {},
         [](CCraftUtility& g, const std::string& log) {
             EXPECT_EQ(g.m_name, "Jet");
             EXPECT_EQ(g.m_description, "A test jet");
             EXPECT_STREQ(g.CraftType().name, "Jet");
             // The fuselage, category 10, exists even though the text names no component and holds
             // no polygon. That is why the log speaks of 1 component and 0 polygons.
             ASSERT_EQ(g.m_levels[0].size(), 1u);
             EXPECT_EQ(g.m_levels[0][0].m_category, 10);
             EXPECT_EQ(g.m_readMark, 4);
             EXPECT_NE(log.find("This vehicle has 0 polygons"), std::string::npos);
             EXPECT_NE(log.find("This vehicle has 1 components"), std::string::npos);
         }},
        {"comments, blank lines and items on the header line", "# note\n\nJet|Desc:we#1234:\n", {},
         [](CCraftUtility& g, const std::string&) { EXPECT_FLOAT_EQ(g.CraftType().weight, 1234); }},
        {"colon before the bar", "Je:t|Desc:\n", {{2, 1}},
         [](CCraftUtility& g, const std::string&) { EXPECT_EQ(g.m_name, "Je:t"); }},
        {"no bar in the header", "Jet Desc:we#5:\n", {{2, 1}},
         [](CCraftUtility& g, const std::string&) { EXPECT_FLOAT_EQ(g.CraftType().weight, 16483.0f); }},
        {"second bar in the description", "Jet|De|sc:\n", {{3, 1}},
         [](CCraftUtility& g, const std::string&) { EXPECT_EQ(g.m_description, "De|sc"); }},
        {"no colon after the bar", "Jet|Desc\n", {{3, 1}},
         [](CCraftUtility& g, const std::string&) { EXPECT_EQ(g.m_description, "Default Description"); }},
        {"unknown keyword", H + " :qq#1:we#7:\n", {{9, 1}},
         [](CCraftUtility& g, const std::string&) { EXPECT_FLOAT_EQ(g.CraftType().weight, 7); }},
        {"cl with any third character closes", H + " :pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:clz:\n", {},
         [](CCraftUtility& g, const std::string&) { EXPECT_EQ(g.CountPolygonVertices(), 3); }},
        {"text before the first colon", H + "ab\t:co# 1 0 0:\n", {{20, 2}}, nullptr},
        {"a line of blanks", H + "    \n", {{20, 1}}, nullptr},
        {"unknown kind", H + " :cn=glider:\n", {{7, 1}},
         [](CCraftUtility& g, const std::string&) { EXPECT_EQ(g.CraftType().kind, 0); }},
        {"known kind", H + " :cn=bomb:\n", {}, [](CCraftUtility& g, const std::string&) { EXPECT_EQ(g.CraftType().kind, 3); }},
        {"category_29 is category 51", H + " :ca=category_29:" + tri.substr(2), {},
         [](CCraftUtility& g, const std::string&) { EXPECT_NE(Find(g, 0, 51), nullptr); }},
        {"category_20 and capitals are unknown", H + " :ca=category_20:ca=Canopy:\n", {},
         [](CCraftUtility& g, const std::string& log) {
             EXPECT_EQ(Count(log, "Unable to find craft category: category_20\nSubstituting fuselage"), 1);
             EXPECT_EQ(Count(log, "Unable to find craft category: Canopy"), 1);
             // Both unknown names fall back to the fuselage that is already there, so the level
             // does not grow.
             EXPECT_EQ(g.m_levels[0].size(), 1u);
         }},
        {"a texture coordinate goes to the next vertex only", H + " :XC# 0.25 0.75 0:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n", {},
         [](CCraftUtility& g, const std::string&) {
             const auto& tris = g.m_levels[0][0].m_atoms[0].m_triangles;
             ASSERT_EQ(tris.size(), 3u);
             // The coordinate is used up by the first point; the second has none of its own and
             // must not inherit it.
             EXPECT_EQ(tris[0].m_hasTexCoord, 1);
             EXPECT_FLOAT_EQ(tris[0].m_texCoord.y, 0.75f);
             EXPECT_EQ(tris[1].m_hasTexCoord, 0);
         }},
        {"id codes drop signs and points", H + " :ID#12, 7 -3.5:ID#9:\n", {},
         [](CCraftUtility& g, const std::string&) {
             // Signs and points act as separators here: "-3.5" gives 3 and then 5. The second ID#
             // item adds its 9 to the list instead of replacing it.
             EXPECT_EQ(g.IdCodes().Codes(), (std::vector<int32_t>{12, 7, 3, 5, 9}));
         }},
        {"hinge through two points", H + " :ra# 0 0 0 1 0 0:\n", {},
         [](CCraftUtility& g, const std::string&) {
             const auto& c = g.m_levels[0][0];
             EXPECT_EQ(c.m_hasHinge, 1);
             // The six numbers are two points, (0,0,0) and (1,0,0), and the hinge direction runs
             // from the first to the second, along +x.
             EXPECT_FLOAT_EQ(c.m_hinge.m_normal.x, 1);
         }},
        {"dp puts polygons into the cockpit level's fuselage", H + " :dp:" + tri.substr(2), {},
         [](CCraftUtility& g, const std::string&) {
             // The polygons land in level 4 while the selected level is still 0, so dp must not be
             // mistaken for a lasting change of level.
             EXPECT_EQ(g.SelectedLevel(), 0);
             ASSERT_NE(Find(g, 4, 10), nullptr);
             EXPECT_EQ(Find(g, 4, 10)->CountPolygonVertices(), 3);
             EXPECT_EQ(g.m_levelDefined[4], 1);
         }},
        {"absent values of SH#, tr# and DS#", H + " :SH#:DS#:ct# 1 0 0:tr#:\n", {},
         [](CCraftUtility& g, const std::string&) {
             // An item without a number does not mean zero throughout: SH# and tr# give 1, DS#
             // gives 0.
             EXPECT_FLOAT_EQ(g.GetShadow(), 1.0f);
             EXPECT_FLOAT_EQ(g.m_doubleSided, 0.0f);
             EXPECT_FLOAT_EQ(g.m_levels[0][0].m_translucency, 1.0f);
         }},
        {"texture number out of range", H + " :XF=skin.bmp:XI# 3:\n", {},
         [](CCraftUtility& g, const std::string& log) {
             // One XF item makes 0 the sole valid number. The refused 3 leaves the current texture
             // at 0.
             EXPECT_EQ(Count(log, "Incorrect texture ID encountered. ID = 3, must be less than 1"), 1);
             EXPECT_EQ(g.m_texture, 0);
             ASSERT_EQ(g.GetTextureFiles().size(), 1u);
             EXPECT_EQ(g.GetTextureFiles()[0].fileName, "skin.bmp");
         }},
        {"repeated points and the eleventh point", H + " :pt# 0 0 0:pt# 1 0 0:pt# 0 0 0:pt# 2 0 0:pt# 3 0 0:pt# 4 0 0:pt# 5 0 0:pt# 6 0 0:pt# 7 0 0:pt# 8 0 0:pt# 9 0 0:pt# 10 0 0:pt# 11 0 0:\n", {},
         [](CCraftUtility& g, const std::string& log) {
             // Of the 13 points the repeated origin is dropped, which leaves x = 0 to 11. The
             // first ten are kept, and x = 10 and x = 11 each log the message. The upper x bound
             // stays at 9, so refused points do not widen the bounds.
             EXPECT_EQ(g.m_pendingVertices.size(), 10u);
             EXPECT_EQ(Count(log, "Polygon with more than 10 verticies"), 2);
             EXPECT_FLOAT_EQ(g.Bounds()[1], 9.0f);
         }},
        {"a last line without a line break is read", H + " :we#42:", {},
         [](CCraftUtility& g, const std::string&) { EXPECT_FLOAT_EQ(g.CraftType().weight, 42); }},
        {"CRLF lines read as LF", "Jet|Desc:\r\n :we#43:\r\n\r\n :cn=bomb:\r\n", {},
         [](CCraftUtility& g, const std::string&) {
             // The carriage return must not end up in the description. The line holding nothing
             // but a carriage return counts as empty; unlike a line of blanks it logs no
             // craft_error 20.
             EXPECT_EQ(g.m_description, "Desc");
             EXPECT_FLOAT_EQ(g.CraftType().weight, 43);
             EXPECT_EQ(g.CraftType().kind, 3);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new geometry for each row keeps one row's components, textures and id codes out of the
        // next.
        CCraftUtility g;
        ReadResult r = ReadText(g, row.text);
        EXPECT_EQ(r.status, 0);
        // A row that expects a number missing from this list would not have it checked, so extend
        // the list together with the table.
        for (int number : {2, 3, 5, 7, 9, 20}) {
            int expected = row.errors.count(number) ? row.errors.at(number) : 0;
            // The line break belongs to the search text: without it "craft_error 2" would also
            // match "craft_error 20".
            EXPECT_EQ(Count(r.log, "craft_error " + std::to_string(number) + "\n"), expected) << "craft_error " << number;
        }
        // Rows that test the log alone carry a null check, and calling an empty std::function
        // would throw.
        if (row.check) row.check(g, r.log);
    }
}

TEST(CraftReader, ParentsLinkChildrenAndCyclesAreRefused)
{
    const std::string text =
        "Jet|Desc:\n"
        " :ca=fuselage:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n"
        " :ca=gear-fore:pa=fuselage:pt# 0 0 1:pt# 1 0 1:pt# 1 1 1:cl:\n"
        " :ca=canopy:pa=canopy:\n"          // its own parent
        " :ca=fuselage:pa=gear-fore:\n"     // would close a cycle
        " :ca=engine:pa=exhaust:\n";        // parent not there yet
    CCraftUtility g;
    ReadResult r = ReadText(g, text);
    ASSERT_EQ(r.status, 0);
    const CComponentGL* fuselage = Find(g, 0, 10);
    const CComponentGL* gear = Find(g, 0, 11);
    const CComponentGL* canopy = Find(g, 0, 0);
    // Find returns null for a missing category, so this has to stop the test before the pointers
    // are used.
    ASSERT_TRUE(fuselage && gear && canopy);
    EXPECT_EQ(fuselage->m_children.size(), 1u);
    EXPECT_EQ(fuselage->m_parent, -1);
    // m_parent holds the category of the parent, here 10, whereas m_children holds positions
    // within the level. The value -1 means no parent.
    EXPECT_EQ(gear->m_parent, 10);
    EXPECT_TRUE(canopy->m_children.empty());
    EXPECT_EQ(canopy->m_parent, -1);
    // Canopy under itself is one refusal. Fuselage under gear-fore is the other, because the gear
    // already hangs below the fuselage.
    EXPECT_EQ(Count(r.log, "a child of itself or of its own child component"), 2);
    EXPECT_EQ(Count(r.log, "Tried to add child component (Generic Component) before parent component was added."), 1);
}

TEST(CraftReader, AComponentHangsBelowOneParentOnly)
{
    // Each category named as the parent of the next, twice over: a 2.6 KB file of this kind once
    // made every frame visit 2^depth paths.
    std::string text = "Jet|Desc:\n :ca=category_01:\n";
    for (int i = 2; i <= 19; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, " :ca=category_%02d:pa=category_%02d:pa=category_%02d:\n", i, i - 1, i - 1);
        text += line;
    }
    text += " :ca=gear-fore:pa=category_01:pa=fuselage:\n";
    CCraftUtility g;
    ReadResult r = ReadText(g, text);
    ASSERT_EQ(r.status, 0);
    // Counts, for each position in the level, how many child lists name it. The at() call throws
    // if a child index lies outside the level.
    std::vector<int> parents(g.m_levels[0].size(), 0);
    for (const CComponentGL& c : g.m_levels[0])
        for (int child : c.m_children) ++parents.at(static_cast<size_t>(child));
    for (size_t i = 0; i < parents.size(); ++i) EXPECT_LE(parents[i], 1) << i;
    // Each of the 18 lines for categories 02 to 19 has its second pa item refused, and gear-fore
    // adds one more when it asks for the fuselage after category_01.
    EXPECT_EQ(Count(r.log, "Refused to give component (Generic Component) a second parent component."), 19);
    EXPECT_TRUE(Find(g, 0, 10)->m_children.empty());
}

TEST(CraftReader, ByteOrderMarkAndMissingHeaderLine)
{
    CCraftUtility marked;
    // The three marker bytes must be skipped, or they would become part of the name. The hex
    // escape ends before the J because J is no hex digit; a name starting with A to F would be
    // swallowed by it.
    ASSERT_EQ(ReadText(marked, "\xEF\xBB\xBFJet|Desc:we#5:\n").status, 0);
    EXPECT_EQ(marked.m_name, "Jet");
    EXPECT_FLOAT_EQ(marked.CraftType().weight, 5.0f);

    // Without a header line the type record carries the default names, as an archive does.
    CCraftUtility headless;
    ASSERT_EQ(ReadText(headless, " :we#5:\n").status, 0);
    EXPECT_EQ(headless.m_name, "Default Name");
    EXPECT_STREQ(headless.CraftType().name, "Default Name");
    EXPECT_STREQ(headless.CraftType().description, "Default Description");
}

TEST(CraftReader, RepeatedBadItemsShowOneBoxEach)
{
    FakeUiPort ui;
    FakeUiPort::Installed installed(ui);
    std::string text = "Jet|Desc:XF=skin.bmp:\n";
    // The texture number differs in each line and is too large in all of them, since one file is
    // listed. Reports must therefore be grouped by topic, not by their text.
    for (int i = 0; i < 1000; ++i) text += " :XI# " + std::to_string(i + 1) + ":ca=nothing:\n";
    CCraftUtility g;
    ReadResult r = ReadText(g, text);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Incorrect texture ID encountered. ID = 1, must be less than 1");
    EXPECT_EQ(ui.boxes[1].text, "Unable to find craft category: nothing\nSubstituting fuselage");
    // The log keeps one more than kLoggedPerTopic of the 1000 reports; a closing line for each
    // topic stands for the rest.
    EXPECT_EQ(Count(r.log, "Incorrect texture ID encountered."), 1 + CRepeatedReports::kLoggedPerTopic);
    EXPECT_NE(r.log.find(" more reports of incorrect texture IDs were left out"), std::string::npos);
    EXPECT_NE(r.log.find(" more reports of unknown craft categories were left out"), std::string::npos);
}

TEST(CraftReader, FailuresEndTheRead)
{
    CCraftUtility g;
    EXPECT_NE(ReadText(g, "Jet|Desc:\n :ac=other:\n :we#1:\n").status, 0);
    // The default weight shows that the read stopped at the ac item: the we#1 on the following
    // line was not applied.
    EXPECT_FLOAT_EQ(g.CraftType().weight, 16483.0f);

    CMessageWindowHistory::Instance().Clear();
    CCraftReader reader;
    CCraftUtility missing;
    EXPECT_NE(reader.craft_read(missing, "/nonexistent/craft.txt"), 0);
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("Unable to open vehicle geometry file: /nonexistent/craft.txt"),
              std::string::npos);

    // A device never reaches the line reader, which would read it without end.
    CMessageWindowHistory::Instance().Clear();
    EXPECT_NE(reader.craft_read(missing, "/dev/zero"), 0);
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("\"/dev/zero\" is not a regular file"), std::string::npos);
}

TEST(CraftReader, DemoAircraftReadsCleanly)
{
    const std::string path = std::string(TOVREK_DATA_DIR) + "/craft/demo_jet.txt";
    CMessageWindowHistory::Instance().Clear();
    CCraftUtility g;
    CCraftReader reader;
    ASSERT_EQ(reader.craft_read(g, path), 0);
    const std::string log = CMessageWindowHistory::Instance().Text();
    EXPECT_EQ(Count(log, "craft_error"), 0);
    EXPECT_EQ(Count(log, "Unable to find"), 0);
    EXPECT_EQ(Count(log, "Tried to add child"), 0);
    // Levels 0 to 2 have been defined by the text; the last two have not.
    EXPECT_EQ(g.m_levelDefined, (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_GT(g.m_levels[0].size(), 4u);
    EXPECT_LT(g.m_levels[2].size(), g.m_levels[0].size());
    ASSERT_EQ(g.GetTextureFiles().size(), 1u);
    EXPECT_EQ(g.IdCodes().Codes(), (std::vector<int32_t>{1, 1, 2}));
    const float* tips = g.GetTipFlags();
    // A single flag of 0 would make the product 0, so this one comparison covers the three tips.
    EXPECT_EQ(tips[0] * tips[1] * tips[2], 1.0f);
}
