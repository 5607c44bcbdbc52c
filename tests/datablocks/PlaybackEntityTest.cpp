/*
 * Checks how a playback entity maps file columns to items, finds the row pair around a playback
 * time, and decides when its file must be read again. Each test writes a small data file to a
 * scratch folder, hands its path to the entity, calls ReloadIfChanged and then reads the rows or
 * the values Interpolate leaves in Current. In these tests ReloadIfChanged answers 2 after a load,
 * 1 when the loaded file is unchanged and 0 when no usable rows were loaded. Message boxes go to
 * the fake UI port, so a test can count the reports.
 */
#include "datablocks/PlaybackEntity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "support/FakeUiPort.h"
#include "support/ScratchDir.h"
#include "world/GlobalState.h"

namespace {

class PlaybackEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        // Set after the clear and the defaults so that these values stand; the 20 here is the
        // UserMap size the first test expects.
        G.n_user_data = 20;
        G.feet_to_longitude = 0;
        G.n_craft_types = 3;
    }

    // Moves a file's modification time by whole seconds, so a rewrite is seen however fast it came.
    static void Touch(const std::string& path, long seconds)
    {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        struct utimbuf times {st.st_atime, st.st_mtime + seconds};
        // Sets the time relative to the file's current stamp, so call it after the rewrite, not
        // before.
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }

    testsupport::ScratchDir dir;
    FakeUiPort ui;
    // Declared after ui because it refers to it; members are destroyed in reverse order, so it
    // goes first.
    FakeUiPort::Installed installed{ui};
};

}  // namespace

TEST_F(PlaybackEntityTest, NewEntityMapsEveryItemToItsOwnColumn)
{
    CPlaybackEntity e(4);
    ASSERT_EQ(e.DynamicsMap.size(), 45u);
    for (int k = 0; k < 45; ++k) {
        EXPECT_EQ(e.DynamicsMap[static_cast<size_t>(k)].Column, k);
        EXPECT_EQ(e.DynamicsMap[static_cast<size_t>(k)].Multiplier, 1);
    }
    ASSERT_EQ(e.UserMap.size(), 20u);
    EXPECT_EQ(e.UserMap[3].Column, -1);
    EXPECT_EQ(e.UserMap[3].Name, "3");
    EXPECT_EQ(e.Caption.Text(), "#4");
    EXPECT_EQ(e.Path, "No Data File");
    EXPECT_EQ(e.FindDynamicsItem("x"), 1);
    EXPECT_EQ(e.FindDynamicsItem("X"), -1);
    EXPECT_EQ(e.FindDynamicsItem("HUDEntry04"), 44);
    EXPECT_EQ(e.FindUserItem("19"), 19);

    // With 0 as first argument the columns become unmapped (-1) instead of column k for item k.
    e.Reset(0, 2);
    EXPECT_EQ(e.DynamicsMap[5].Column, -1);
    EXPECT_EQ(e.Index, 2);
}

TEST_F(PlaybackEntityTest, InterpolatesBetweenRowsAndHoldsTheEnds)
{
    CPlaybackEntity e(1);
    // Columns are time, north, east, down, roll, pitch, heading and craft mask. Headings are
    // stored negated: 350 then 10 become -350 with a delta of -20, so halfway gives -360, not
    // -180.
    e.SetPath(dir.Write("a.save.txt", "0 0 100 0 0 0 350 7\n2 10 200 0 0 0 10 8\n4 30 200 0 0 0 20 9\n"));
    ASSERT_EQ(e.ReloadIfChanged(), 2);
    ASSERT_EQ(e.Rows.size(), 3u);

    struct Case {
        double t;
        double north, east, heading, mask;
        int cursor;
    } cases[] = {
        {-1, 0, 100, -350, 7, 0},    // before the first row: the first row
        {1, 5, 150, -360, 7, 0},     // halfway from 350 to 10: through north
        {2, 10, 200, -370, 7, 0},       // the next row's time: fraction 1, stepwise items of the earlier row
        {3, 20, 200, -15, 8, 1},
        {9, 30, 200, -20, 9, 2},     // after the last row: the last row
        {0.5, 2.5, 125, -355, 7, 0}, // backwards from the end
    };
    // One entity runs through the cases in order, so the cursor carries over; the last case makes
    // it search back from row 2 to row 0.
    for (const Case& c : cases) {
        e.Interpolate(c.t);
        EXPECT_DOUBLE_EQ(e.Current[kSlotNorth], c.north) << c.t;
        EXPECT_DOUBLE_EQ(e.Current[kSlotEast], c.east) << c.t;
        EXPECT_DOUBLE_EQ(e.Current[kSlotHeading], c.heading) << c.t;
        EXPECT_EQ(e.Current[kSlotCraftMask], c.mask) << c.t;
        EXPECT_EQ(e.Cursor, c.cursor) << c.t;
    }
}

TEST_F(PlaybackEntityTest, EqualTimesAndEmptyRows)
{
    CPlaybackEntity e(1);
    e.Interpolate(3.0);   // no rows: nothing happens
    EXPECT_EQ(e.Current[kSlotNorth], 0.0);

    e.SetPath(dir.Write("b.save.txt", "0 0\n1 10\n1 20\n2 30\n"));
    ASSERT_EQ(e.ReloadIfChanged(), 2);
    // From cursor 0 the time equals row 1's, so the fraction is 1: 0 + 1 * 10 = 10.
    e.Interpolate(1.0);
    EXPECT_EQ(e.Current[kSlotNorth], 10.0);
    // Places the cursor on the pair of zero length, which the search from row 0 did not reach.
    e.Cursor = 1;
    e.Interpolate(1.0);   // rows 1 and 2 share a time: fraction 0, never a division by zero
    EXPECT_EQ(e.Current[kSlotNorth], 10.0);
    // Past the shared time the pair is rows 2 and 3: 20 + 0.5 * 10 = 25.
    e.Interpolate(1.5);
    EXPECT_EQ(e.Current[kSlotNorth], 25.0);
}

TEST_F(PlaybackEntityTest, ReloadsOnlyWhenTheFileChanges)
{
    CPlaybackEntity a(1), b(2);
    std::string path = dir.Write("c.save.txt", "0 1\n1 2\n");
    a.SetPath(path);
    b.SetPath(path);
    EXPECT_EQ(a.ReloadIfChanged(), 2);
    EXPECT_EQ(b.ReloadIfChanged(), 2);   // same file, own rows
    EXPECT_EQ(a.ReloadIfChanged(), 1);
    a.SetPath(path);                     // the same path keeps the stamp
    EXPECT_EQ(a.ReloadIfChanged(), 1);

    dir.Write("c.save.txt", "0 1\n1 2\n2 3\n");
    Touch(path, 5);
    EXPECT_EQ(a.ReloadIfChanged(), 2);
    EXPECT_EQ(a.Rows.size(), 3u);
    // The other entity keeps its two rows until its own reload.
    EXPECT_EQ(b.Rows.size(), 2u);

    a.ForceReload = 1;
    EXPECT_EQ(a.ReloadIfChanged(), 2);
    // The request is used up by the reload, so it forces one load, not one on every call.
    EXPECT_EQ(a.ForceReload, 0);
}

TEST_F(PlaybackEntityTest, FailedFileIsRetriedOnlyWhenItChangesAndReportedOnce)
{
    CPlaybackEntity e(1);
    e.SetPath(dir.File("missing.save.txt"));
    EXPECT_EQ(e.ReloadIfChanged(), 0);
    EXPECT_EQ(e.LoadAttempted, 1);
    size_t boxes = ui.boxes.size();
    EXPECT_GE(boxes, 1u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e.ReloadIfChanged(), 0);
    EXPECT_EQ(ui.boxes.size(), boxes);   // no new report while nothing changed

    // A bad file keeps failing quietly until it is rewritten.
    std::string path = dir.Write("missing.save.txt", "0 1\n1\n2 3\n");
    // The short row stands in the middle; only a short last row would be left out and the rest
    // played.
    EXPECT_EQ(e.ReloadIfChanged(), 0);   // it appeared: one new attempt
    boxes = ui.boxes.size();
    EXPECT_EQ(e.ReloadIfChanged(), 0);
    EXPECT_EQ(ui.boxes.size(), boxes);
    dir.Write("missing.save.txt", "0 1\n1 2\n");
    Touch(path, 5);
    EXPECT_EQ(e.ReloadIfChanged(), 2);
    EXPECT_EQ(e.Rows.size(), 2u);
}

TEST_F(PlaybackEntityTest, ShortFailedLoadKeepsTheCursorInsideItsRows)
{
    CPlaybackEntity e(1);
    std::string path = dir.Write("d.save.txt", "0 0\n1 1\n2 2\n3 3\n");
    e.SetPath(path);
    ASSERT_EQ(e.ReloadIfChanged(), 2);
    e.Interpolate(2.5);
    EXPECT_EQ(e.Cursor, 2);
    // A last row that is too long fails the load, unlike one that is too short, and leaves one row
    // while the cursor still points to row 2.
    dir.Write("d.save.txt", "0 0\n1 1 1\n");
    Touch(path, 5);
    EXPECT_EQ(e.ReloadIfChanged(), 0);
    EXPECT_EQ(e.Rows.size(), 1u);        // the rows before the bad one stay
    EXPECT_EQ(e.LastRow, 0);
    e.Interpolate(2.5);
    EXPECT_EQ(e.Current[kSlotNorth], 0.0);
}

TEST_F(PlaybackEntityTest, AnEmptyFileIsReportedAsEmpty)
{
    // Both a file of no bytes and one with only headers and blank lines count as empty.
    for (const char* text : {"", "% LAT 1\n% LONG 2\n\n"}) {
        SCOPED_TRACE(text);
        ui.boxes.clear();
        CPlaybackEntity e(1);
        e.SetPath(dir.Write("empty.save.txt", text));
        EXPECT_EQ(e.ReloadIfChanged(), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Playback Data File is empty (it holds no data rows): " + e.Path);
    }
}
