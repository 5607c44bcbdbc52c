/*
 * Checks how a craft geometry moves between its text, its .ser archive and the screen. Load
 * chooses between text and archive by modification time and its force argument, so the tests set
 * file times by hand and give the two different contents to see which was used. Others damage
 * archives, put FIFOs or links in the way, or link components so that they form no tree, and
 * expect a refusal or a return to the text. The drawing test renders a textured panel and a
 * caption offscreen and reads pixels back, which needs a working OpenGL context.
 */
#include "scene/CraftUtility.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/MessageReporter.h"
#include "scene/Archive.h"
#include "support/FileSizeLimit.h"
#include "support/GeometryFixtures.h"

namespace {

// Several tests depend on details of this text: the id codes 3, 1, 4, the two texture names whose
// lengths fix an offset in the archive, the three polygons, and the extreme coordinates 3, 4 and 5
// behind the expected radius. Change it together with those expectations.
const char* kRichText =
    "Jet|Test geometry:ID#3 1 4:XF=skin.bmp:XF=other.bmp:\n"
    " :cn=radarguided:pp# 1 2 3:ep# 0 -5 0:cm# 0.5 0.25 0:ix#1:iy#2:iz#3:iw#4:we#500:wh#6:\n"
    " :Pw# -4 0 0:Sw# 4 0 0:PC# 1 0 0:SC# 0 1 0:EC# 0 0 1:DS#1:SH#0:\n"
    " :d0:ca=fuselage:co# 0.5 0.5 0.5:XI#1:XC# 0 0 0:XC# 1 0 0:pt# -3 -1 -5:pt# 2 -1 -5:pt# 2 4 1:pt# -3 4 1:cl:\n"
    " :ca=gear-fore:pa=fuselage:ra# 0 0 0 1 0 0:ct# 0 0 1:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n"
    " :d2:ca=fuselage:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n";

// Gives nanoseconds since the epoch, or -1 when the file cannot be examined. A missing archive
// thus compares as different from one that is created later.
int64_t MtimeNs(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Stores the geometry as an archive at path and returns the status of loading it back (-1 when
// it could not be written).
int StatusOfArchived(CCraftUtility& geometry, const std::string& path)
{
    {
        // The inner block ends the writing archive before the same path is opened for loading.
        CArchive out(path, CArchive::store);
        int status = 0;
        geometry.SerializeGeometry(out, status);
        // Close reports whether the bytes reached the file. A failed write must not be mistaken
        // for an archive that the load refused.
        if (!out.Close()) return -1;
    }
    CArchive in(path, CArchive::load);
    CCraftUtility back;
    // Starts away from 0, so that a load which left the status untouched would not pass as a
    // success.
    int status = -1;
    back.SerializeGeometry(in, status);
    return status;
}

}  // namespace

TEST(CraftUtility, ArchiveRoundTripReproducesTheGeometry)
{
    TempDir dir;
    const std::string path = dir.File("jet.txt");
    WriteFile(path, kRichText);
    CCraftUtility read;
    read.SetPath(path);
    ASSERT_EQ(read.Load(0), 1);
    // An archive at least as new as its text is what makes the second Load take the archive.
    // Without this the rest would compare two readings of the text.
    ASSERT_GE(MtimeNs(path + ".ser"), MtimeNs(path));

    CCraftUtility loaded;
    loaded.SetPath(path);
    CMessageWindowHistory::Instance().Clear();
    ASSERT_EQ(loaded.Load(0), 1);
    // The text reader announces itself with this message, so its absence shows that the values
    // below came from the archive.
    EXPECT_EQ(CMessageWindowHistory::Instance().Text().find("Reading vehicle geometry file"), std::string::npos);

    EXPECT_EQ(loaded.m_name, "Jet");
    EXPECT_EQ(loaded.m_description, "Test geometry");
    EXPECT_STREQ(loaded.CraftType().name, "Jet");
    EXPECT_EQ(loaded.CraftType().kind, 2);
    for (int i = 0; i < 3; ++i) {
        // Compared exactly, not approximately: storing and loading must give back the same floats.
        EXPECT_EQ(loaded.CraftType().pilot_point[i], read.CraftType().pilot_point[i]);
        EXPECT_EQ(loaded.CraftType().path_point[i], read.CraftType().path_point[i]);
        EXPECT_EQ(loaded.CraftType().centre[i], read.CraftType().centre[i]);
        EXPECT_EQ(loaded.CraftType().port_tip[i], read.CraftType().port_tip[i]);
        EXPECT_EQ(loaded.CraftType().starboard_tip[i], read.CraftType().starboard_tip[i]);
        EXPECT_EQ(loaded.GetTipFlags()[i], 1.0f);
    }
    EXPECT_EQ(loaded.CraftType().iw, 4.0f);
    EXPECT_EQ(loaded.CraftType().weight, 500.0f);
    EXPECT_EQ(loaded.CraftType().wh, 6.0f);
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(loaded.m_lightColors[c][j], read.m_lightColors[c][j]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.m_color[i], read.m_color[i]);
    EXPECT_EQ(loaded.m_doubleSided, 1.0f);
    EXPECT_EQ(loaded.GetShadow(), 0.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded.Bounds()[i], read.Bounds()[i]);
    // The radius comes from the largest distance on each axis: x reaches -3, y reaches 4 and z
    // reaches -5, so it is the root of 50, about 7.07.
    EXPECT_FLOAT_EQ(loaded.Radius(), std::sqrt(9.0f + 16.0f + 25.0f));
    EXPECT_EQ(loaded.PolygonCount(), 3);
    EXPECT_EQ(loaded.m_readMark, 4);
    EXPECT_EQ(loaded.IdCodes().Codes(), (std::vector<int32_t>{3, 1, 4}));
    ASSERT_EQ(loaded.GetTextureFiles().size(), 2u);
    EXPECT_EQ(loaded.GetTextureFiles()[1].fileName, "other.bmp");
    EXPECT_EQ(loaded.m_levelDefined, read.m_levelDefined);
    ASSERT_EQ(loaded.m_levels.size(), 5u);
    for (size_t l = 0; l < 5; ++l) {
        // Equal sizes are asserted first because the loops below index both geometries with the
        // same positions.
        ASSERT_EQ(loaded.m_levels[l].size(), read.m_levels[l].size()) << l;
        for (size_t c = 0; c < read.m_levels[l].size(); ++c) {
            const CComponentGL& a = read.m_levels[l][c];
            const CComponentGL& b = loaded.m_levels[l][c];
            EXPECT_EQ(a.m_category, b.m_category);
            EXPECT_EQ(a.m_children, b.m_children);
            EXPECT_EQ(a.m_parent, b.m_parent);
            EXPECT_EQ(a.CountPolygonVertices(), b.CountPolygonVertices());
            ASSERT_EQ(a.m_atoms.size(), b.m_atoms.size());
            for (size_t i = 0; i < a.m_atoms.size(); ++i) EXPECT_EQ(a.m_atoms[i].GetTexture(), b.m_atoms[i].GetTexture());
        }
    }
    // The text ends on level 2 with a component being built, but a loaded geometry starts at level
    // 0 with no current component.
    EXPECT_EQ(loaded.SelectedLevel(), 0);
    EXPECT_EQ(loaded.CurrentComponent(), nullptr);
}

TEST(CraftUtility, FreshnessDecidesBetweenTextAndArchive)
{
    enum Archive { missing, older, equal, newer, badMagic, badMagicUnwritable, unreadable };
    struct Row {
        const char* name;
        Archive archive;
        // Passed to Load. With 1, a stale or missing archive is rebuilt from the text, but when
        // the archive is up to date nothing is read at all: Load returns 1 and the weight stays at
        // its default.
        int force;
        int result;
        float weight;  // 111 from the text, 222 from the archive, 16483 when nothing was read
        // Whether the archive's modification time changes during Load, which includes an archive
        // that did not exist before.
        bool rewritten;
    };
    // Two rows fail to write an archive but differ in result. After a wrong magic, a failed
    // rewrite gives 0 although the text was read; an archive path that cannot be opened gives 1.
    const Row rows[] = {
        {"no archive", missing, 0, 1, 111, true},
        {"archive older than the text", older, 0, 1, 111, true},
        {"archive as old as the text", equal, 0, 1, 222, false},
        {"archive newer than the text", newer, 0, 1, 222, false},
        {"forced, archive up to date", equal, 1, 1, 16483, false},
        {"forced, text newer", older, 1, 1, 111, true},
        {"forced, no archive", missing, 1, 1, 111, true},
        {"wrong magic", badMagic, 0, 1, 111, true},
        {"wrong magic and no archive can be written", badMagicUnwritable, 0, 0, 111, false},
        {"archive cannot be opened", unreadable, 0, 1, 111, false},
    };
    const int64_t t0 = 1700000000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.File("craft.txt");
        const std::string ser = path + ".ser";
        if (row.archive != missing && row.archive != unreadable) {
            // The archive is made from a text with weight 222, which is later replaced by one with
            // weight 111. The weight found after Load therefore tells which of the two was used.
            WriteFile(path, "Old|Archive:we#222:\n");
            CCraftUtility maker;
            maker.SetPath(path);
            ASSERT_EQ(maker.Load(1), 1);
        }
        if (row.archive == badMagic || row.archive == badMagicUnwritable) {
            std::string bytes = ReadFileBytes(ser);
            // Changing one byte of the leading magic is enough; the remainder stays a valid
            // archive.
            bytes[0] = 0x11;
            WriteFile(ser, bytes);
        }
        // Set up after the old archive has been made and damaged, since those writes have to
        // succeed. The optional ends the limit with the row.
        std::optional<testsupport::FileSizeLimit> full;
        if (row.archive == badMagicUnwritable) full.emplace(16);  // as on a full disk
        // A directory under the archive's name exists and has a modification time, yet cannot be
        // loaded as a file.
        if (row.archive == unreadable) std::filesystem::create_directory(ser);
        WriteFile(path, "New|Text:we#111:\n");
        SetMtime(path, t0, 500);
        // Apart from the older and newer rows the archive gets exactly the text's time. Archives
        // with a wrong magic therefore count as up to date, and it is their content that sends
        // Load back to the text.
        const int64_t archiveSeconds = row.archive == older ? t0 - 1 : row.archive == newer ? t0 + 1 : t0;
        if (row.archive != missing) SetMtime(ser, archiveSeconds, row.archive == older ? 0 : 500);
        const int64_t before = MtimeNs(ser);

        CCraftUtility g;
        g.SetPath(path);
        EXPECT_EQ(g.Load(row.force), row.result);
        EXPECT_FLOAT_EQ(g.CraftType().weight, row.weight);
        // The times set above lie in the past, so a rewrite at the current time is bound to show
        // as a change.
        EXPECT_EQ(MtimeNs(ser) != before, row.rewritten);
    }
}

// Whatever lies beside the archive, under the fixed temporary name it was once written through,
// is never opened: a FIFO there held start-up for ever and a link there had its target
// overwritten. The FIFO has a reader, so that a write into it shows instead of blocking.
TEST(CraftUtility, TheArchiveIsNeverWrittenThroughWhatLiesBesideIt)
{
    enum Beside { fifo, link, danglingLink, archiveIsFifo };
    struct Row {
        const char* what;
        Beside beside;
        // Whether a regular archive is expected under the proper name after Load.
        bool archived;
        const char* logged;  // the reason the log gives, when the archive cannot be written
    };
    const Row rows[] = {
        {"a FIFO at the old temporary name", fifo, true, nullptr},
        {"a link to another file at the old temporary name", link, true, nullptr},
        {"a link to nothing at the old temporary name", danglingLink, true, nullptr},
        {"a FIFO at the archive's own name", archiveIsFifo, false, "is not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string path = dir.File("jet.txt");
        const std::string ser = path + ".ser";
        // In the last row the FIFO takes the place of the archive itself; in the first it sits at
        // the temporary name beside it.
        const std::string pipe = row.beside == archiveIsFifo ? ser : ser + ".tmp";
        const std::string other = dir.File("elsewhere.txt");
        WriteFile(path, kRichText);
        int reader = -1;
        if (row.beside == fifo || row.beside == archiveIsFifo) {
            ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
            // Without O_NONBLOCK this open would wait for a writer. With the reader in place, a
            // writer could open the FIFO too, and its bytes would turn up in the read below.
            reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
        } else {
            if (row.beside == link) WriteFile(other, "someone else's file\n");
            // For the dangling case the target is not created first, so a write through the link
            // would bring it into being.
            ASSERT_EQ(::symlink(other.c_str(), (ser + ".tmp").c_str()), 0);
        }
        CMessageWindowHistory::Instance().Clear();

        CCraftUtility g;
        g.SetPath(path);
        // The text is read and Load returns 1 even in the row where no archive can be written.
        EXPECT_EQ(g.Load(0), 1);
        EXPECT_EQ(g.m_name, "Jet");

        struct stat st {};
        if (reader >= 0) {
            char byte = 0;
            // With no data the read gives 0 when no writer is left, or -1 when one still holds the
            // FIFO open. A result of 1 means that a byte was written into it.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the archive was written into the FIFO";
            ::close(reader);
            EXPECT_EQ(::lstat(pipe.c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            // lstat looks at the link itself, where stat would follow it. The link must still be
            // there, neither replaced nor removed.
            EXPECT_EQ(::lstat((ser + ".tmp").c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            if (row.beside == link) EXPECT_EQ(ReadFileBytes(other), "someone else's file\n");
            else EXPECT_FALSE(std::filesystem::exists(other));
        }
        const std::string log = CMessageWindowHistory::Instance().Text();
        if (row.archived) {
            ASSERT_EQ(::lstat(ser.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // A second geometry loads what was written, which shows that the archive is usable and
            // not merely present.
            CCraftUtility back;
            back.SetPath(path);
            EXPECT_EQ(back.Load(0), 1);
            EXPECT_EQ(back.IdCodes().Codes(), (std::vector<int32_t>{3, 1, 4}));
            EXPECT_EQ(log.find("Error opening the geomerty archive file"), std::string::npos) << log;
        } else {
            // This row proves that the message is logged with exactly this wording, which gives
            // the check for its absence in the other rows its meaning. Keep both in step with the
            // logged text.
            EXPECT_NE(log.find("Error opening the geomerty archive file: ''" + ser), std::string::npos) << log;
            EXPECT_NE(log.find("\"" + ser + "\" " + row.logged), std::string::npos) << log;
        }
    }
}

TEST(CraftUtility, DamagedArchivesAreReadFromTheText)
{
    TempDir dir;
    const std::string path = dir.File("jet.txt");
    WriteFile(path, kRichText);
    {
        CCraftUtility g;
        g.SetPath(path);
        ASSERT_EQ(g.Load(1), 1);
    }
    const std::string good = ReadFileBytes(path + ".ser");
    // Returns a copy of the intact archive with four bytes replaced, lowest byte first: 6 becomes
    // 06 00 00 00. The caller must keep at + 3 inside the archive.
    auto patch = [&good](size_t at, uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // The texture count is the second word; the level count follows the two texture entries
    // (4 + 1 + 8 and 4 + 1 + 9 bytes).
    const size_t levelCount = 8 + 13 + 14;
    struct Row {
        const char* what;
        std::string bytes;
    };
    // Six levels are one more than a geometry has. The id count sits 16 bytes before the end
    // because it is followed by three codes of 4 bytes each.
    const Row rows[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"texture count beyond the file", patch(4, 0x10000000)},
        {"too many levels", patch(levelCount, 6)},
        {"component count beyond the file", patch(levelCount + 4, 0x7FFFFFF0)},
        {"trailing id count beyond the file", patch(good.size() - 16, 1000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(path + ".ser", row.bytes);
        SetMtime(path, 1700000000);
        // One second newer than the text, so Load tries the damaged archive first instead of
        // passing over it as stale.
        SetMtime(path + ".ser", 1700000001);
        CCraftUtility g;
        g.SetPath(path);
        EXPECT_EQ(g.Load(0), 1);
        EXPECT_EQ(g.m_name, "Jet");
        // Exactly three codes: nothing taken from the damaged archive may remain when the text is
        // read afterwards.
        EXPECT_EQ(g.IdCodes().Codes(), (std::vector<int32_t>{3, 1, 4}));
        // Comparing bytes works because the same text gives the same archive; storing anything
        // that varies between runs would break this check.
        EXPECT_EQ(ReadFileBytes(path + ".ser"), good);  // rewritten whole
    }
}

TEST(CraftUtility, ArchiveWithAComponentCycleIsRefused)
{
    TempDir dir;
    const std::string path = dir.File("jet.txt");
    // The fuselage takes position 0 and the gear position 1, the index used below to make the gear
    // its own child.
    WriteFile(path, "Jet|Desc:\n :ca=fuselage:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n :ca=gear-fore:pa=fuselage:pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n");
    CCraftUtility g;
    g.SetPath(path);
    ASSERT_EQ(g.Load(1), 1);
    // Make the gear its own child in the archive and check that the load refuses it.
    g.m_levels[0][1].m_children.push_back(1);
    EXPECT_EQ(StatusOfArchived(g, path + ".ser"), 2);
}

TEST(CraftUtility, ArchivesWhoseComponentsFormNoTreeAreRefused)
{
    // Written as damaged archives would hold them; each must load as status 2, without recursion
    // (a 200,000-deep chain once overflowed the stack) and without a second parent.
    struct Case {
        const char* what;
        size_t components;
        // Sets the child links by position once the level has its full number of components,
        // bypassing the checks that reading a text would apply.
        std::function<void(std::vector<CComponentGL>&)> link;
        int status;
    };
    // A chain of n components has n - 1 links. With kMaxDepth + 1 components the last one lies
    // kMaxDepth links below the root and is accepted; one component more is refused.
    const Case cases[] = {
        {"a chain 200,000 deep", 200000,
         [](std::vector<CComponentGL>& level) {
             // Comparing i + 1 with the size leaves the last component without a child and keeps
             // the index inside the level.
             for (size_t i = 0; i + 1 < level.size(); ++i) level[i].AddChild(static_cast<int>(i + 1));
         },
         2},
        {"a chain one deeper than drawn", CComponentGL::kMaxDepth + 2,
         [](std::vector<CComponentGL>& level) {
             for (size_t i = 0; i + 1 < level.size(); ++i) level[i].AddChild(static_cast<int>(i + 1));
         },
         2},
        {"the deepest chain drawn", CComponentGL::kMaxDepth + 1,
         [](std::vector<CComponentGL>& level) {
             for (size_t i = 0; i + 1 < level.size(); ++i) level[i].AddChild(static_cast<int>(i + 1));
         },
         0},
        {"a child listed twice", 2, [](std::vector<CComponentGL>& level) { level[0].m_children = {1, 1}; }, 2},
        {"a child of two parents", 3,
         [](std::vector<CComponentGL>& level) {
             // Neither list repeats an entry, so this shows up only when children are compared
             // across the parents.
             level[0].AddChild(2);
             level[1].AddChild(2);
         },
         2},
        {"a cycle without a root", 2,
         [](std::vector<CComponentGL>& level) {
             // Each of the two is a child of the other, so no root exists. A check that walked
             // down from roots alone would visit nothing and find no error.
             level[0].AddChild(1);
             level[1].AddChild(0);
         },
         2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCraftUtility g;
        g.m_levels[0].assign(c.components, CComponentGL(10));
        c.link(g.m_levels[0]);
        EXPECT_EQ(StatusOfArchived(g, dir.File("chain.ser")), c.status);
    }
}

TEST(CraftUtility, ArchiveOfAHeadlessTextKeepsTheDefaultNames)
{
    TempDir dir;
    const std::string path = dir.File("plain.txt");
    WriteFile(path, " :pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n");
    CCraftUtility fromText;
    fromText.SetPath(path);
    // There is no archive yet, so this reads the text and writes the archive that the next
    // geometry loads.
    ASSERT_EQ(fromText.Load(1), 1);
    CCraftUtility fromArchive;
    fromArchive.SetPath(path);
    ASSERT_EQ(fromArchive.Load(0), 1);
    EXPECT_STREQ(fromText.CraftType().name, "Default Name");
    EXPECT_STREQ(fromArchive.CraftType().name, fromText.CraftType().name);
    EXPECT_EQ(fromArchive.m_name, fromText.m_name);
}

TEST(CraftUtility, ReReadingStartsFromAnEmptyGeometry)
{
    TempDir dir;
    const std::string path = dir.File("jet.txt");
    WriteFile(path, kRichText);
    // The text is given an old time so that the archive written by the first Load is newer.
    SetMtime(path, 1700000000);
    CCraftUtility g;
    g.SetPath(path);
    ASSERT_EQ(g.Load(0), 1);
    craft_type_rec* record = &g.CraftType();
    WriteFile(path, "Jet|Smaller:ID#3:XF=skin.bmp:\n :pt# 0 0 0:pt# 1 0 0:pt# 1 1 0:cl:\n");
    // Later than the archive's time; otherwise Load(1) would find the archive up to date and read
    // nothing.
    SetMtime(path, 1900000000);
    ASSERT_EQ(g.Load(1), 1);
    EXPECT_EQ(&g.CraftType(), record);  // craft records keep pointing at the same record
    EXPECT_EQ(g.GetTextureFiles().size(), 1u);
    EXPECT_EQ(g.IdCodes().Codes(), (std::vector<int32_t>{3}));
    // The first text reached x = -3. The bound of 0 shows that the old extent was dropped, just as
    // the default weight below replaces the earlier 500.
    EXPECT_EQ(g.Bounds()[0], 0.0f);
    EXPECT_EQ(g.PolygonCount(), 1);
    EXPECT_EQ(g.CraftType().weight, 16483.0f);

    // A failing re-read keeps the geometry as it was.
    std::filesystem::remove(path + ".ser");
    WriteFile(path, "Jet|Desc:\n :ac=x:\n");
    EXPECT_EQ(g.Load(1), 0);
    // The failing text has a valid header with the description "Desc", which must not reach the
    // geometry when a later line ends the read.
    EXPECT_EQ(g.m_description, "Smaller");
}

TEST(CraftUtility, BuildingRules)
{
    CCraftUtility empty;
    // An empty geometry starts with an extreme lower bound, so that the first vertex replaces it.
    // Its radius accordingly comes out infinite, not 0.
    EXPECT_TRUE(std::isinf(empty.Bounds()[0]) || empty.Bounds()[0] == 3.402823466e38f);
    empty.ComputeRadius();
    EXPECT_TRUE(std::isinf(empty.Radius()));

    CCraftUtility g;
    g.SetLevelCount(5);
    g.SetLevel(0, 1);
    g.SetLevel(2, 1);
    // Level 3 has not been set up with a second argument of 1, so asking for it with 0 leaves
    // level 2 selected. Level 7, beyond the five levels, is ignored in the same way.
    g.SetLevel(3, 0);
    EXPECT_EQ(g.SelectedLevel(), 2);
    g.SetLevel(7, 0);
    EXPECT_EQ(g.SelectedLevel(), 2);

    g.SetName(std::string(300, 'x'));
    EXPECT_EQ(g.m_name.size(), 300u);
    // The geometry keeps the full 300 characters, while the fixed field in the record is cut to
    // 255 and its terminator.
    EXPECT_EQ(std::string(g.CraftType().name).size(), 255u);

    // The lowest byte goes to element 0 and the highest to element 3: 0x40 gives about 0.25, 0xFF
    // gives 1 and 0x80 about 0.5. With 1 as second argument the same value gives -1 and 1 at the
    // ends instead.
    g.SetColorOffset(0x80FF0040u, 0);
    EXPECT_FLOAT_EQ(g.m_colorOffset[0], 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(g.m_colorOffset[2], 1.0f);
    EXPECT_FLOAT_EQ(g.m_colorOffset[3], 0x80 / 255.0f);
    g.SetColorOffset(0x80FF0040u, 1);
    EXPECT_FLOAT_EQ(g.m_colorOffset[0], -1.0f);
    EXPECT_FLOAT_EQ(g.m_colorOffset[3], 1.0f);
}

// ---- drawing, in an offscreen context ----

#include <GL/gl.h>
#include <GL/glu.h>

#include "scene/DrawStateGL.h"
#include "scene/EntityCaption.h"
#include "scene/TextureSetGL.h"
#include "support/OffscreenGL.h"

namespace {

// Supplies the per-category arrays a draw state needs, with hinges, translucency and offsets at 0.
// Visibility has to be filled with 1 by the constructor, because a 0 hides the category. The state
// is built anew after an array has been changed.
struct DrawArrays {
    double hinge[64] = {};
    double translucency[64] = {};
    double offset[64] = {};
    int visibility[64];
    DrawArrays()
    {
        for (int& v : visibility) v = 1;
    }
    CDrawStateGL State() { return CDrawStateGL(hinge, translucency, offset, visibility); }
};

// Looks at the y-z plane from +x: screen x is world y, screen y is world z, 1 pixel per foot,
// the origin in the middle of a 128 x 128 picture.
void SideView()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 128 units across 128 pixels give the scale of one to one on which the pixel positions in the
    // test rely.
    glOrtho(-64, 64, -64, 64, -500, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(100, 0, 0, 0, 0, 0, 0, 0, 1);
    // Without lighting the texture colours arrive unshaded, and without a depth test what is drawn
    // later covers what came before.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Allows a difference of up to 39 in each colour channel and ignores alpha.
bool Near(const std::array<uint8_t, 4>& p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

}  // namespace

TEST(CraftUtilityDraw, TexturedCraftAndCaptionDrawnTogether)
{
    // The context comes first because loading textures and drawing both need a current one.
    OffscreenGL gl(128, 128);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    TempDir dir;
    // Another geometry's texture takes set index 0, so this geometry's file number 0 is set
    // index 1: drawing must go through the geometry's own file entries.
    WriteBmp24(dir.File("yellow.bmp"), 2, 2, std::vector<uint8_t>(12, 0xFF));
    // Four pixels in a row: two red, then two blue. The texture coordinate runs from 0 at y = -50
    // to 1 at y = 50, so red falls on the left half.
    std::vector<uint8_t> redBlue = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    WriteBmp24(dir.File("redblue.bmp"), 4, 1, redBlue);
    WriteFile(dir.File("panel.txt"),
              "Panel|A textured panel:XF=redblue.bmp:\n"
              " :XI#0:XC# 0 0 0:pt# 0 -50 -60:XC# 1 0 0:pt# 0 50 -60:XC# 1 1 0:pt# 0 50 -10:XC# 0 1 0:pt# 0 -50 -10:cl:\n");
    CCraftUtility panel;
    panel.SetPath(dir.File("panel.txt"));
    ASSERT_EQ(panel.Load(0), 1);
    CTextureSetGL textures;
    textures.Directory() = dir.Path() + "/";
    textures.FindOrAdd("yellow.bmp");
    // Connects the geometry's own file numbers to positions in the shared set. It has to happen
    // before the drawing, and here it maps file 0 to set index 1.
    for (auto& entry : panel.GetTextureFiles()) entry.textureIndex = textures.FindOrAdd(entry.fileName);
    textures.LoadAll(0);
    const double one[3] = {1, 1, 1};
    panel.SetScale(one);
    // The colour bytes are 0 and the alpha byte is full, so the offset leaves the texture colours
    // as they are.
    panel.SetColorOffset(0xFF000000u, 0);

    CEntityCaption caption;
    caption.Text() = "HH";
    caption.RenderingEnabled() = 1;
    caption.Color()[0] = 0;
    caption.Color()[1] = 1;
    caption.Color()[2] = 0;
    ASSERT_NE(caption.GetFont(), nullptr);
    const double now = 1.0;
    DrawArrays arrays;

    // The second frame is drawn after the caption has already changed the OpenGL state, so
    // anything the caption or the panel leaves behind shows in the final picture.
    for (int frame = 0; frame < 2; ++frame) {
        SideView();
        // Keeps transformations made while drawing the panel from moving the caption.
        glPushMatrix();
        CDrawStateGL state = arrays.State();
        panel.Draw(state, textures);
        glPopMatrix();
        caption.Draw(&now, 0, 90);
    }

    // Pixel (34, 29) stands for y = -30, z = -35, inside the panel, which spans y from -50 to 50
    // and z from -60 to -10.
    EXPECT_TRUE(Near(gl.Pixel(64 - 30, 64 - 35), 255, 0, 0)) << "left half of the panel is red";
    EXPECT_TRUE(Near(gl.Pixel(64 + 30, 64 - 35), 0, 0, 255)) << "right half of the panel is blue";
    int green = 0, other = 0;
    // This area begins at row 62, above the panel's upper edge at row 54, so coloured pixels found
    // here come from the caption. Black background counts towards neither total.
    for (int x = 64; x < 124; ++x) {
        for (int y = 62; y < 100; ++y) {
            auto p = gl.Pixel(x, y);
            if (p[1] > 128 && p[0] < 64 && p[2] < 64) ++green;
            else if (p[0] > 64 || p[2] > 64) ++other;
        }
    }
    EXPECT_GT(green, 40) << "the caption is drawn in its colour";
    EXPECT_EQ(other, 0) << "the caption carries no vehicle texture";

    // A hidden category hides the panel.
    arrays.visibility[10] = 0;
    // Clears the picture as well; otherwise the panel of the earlier frame would still be visible.
    SideView();
    CDrawStateGL hidden = arrays.State();
    panel.Draw(hidden, textures);
    EXPECT_TRUE(Near(gl.Pixel(64 - 30, 64 - 35), 0, 0, 0));
}
