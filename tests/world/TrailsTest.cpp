/*
 * Drives the trail code through the craft database and the global state G: starting a trail fills
 * its rings with one point, and each sampler call then adds a point, rewrites the newest or does
 * nothing, depending on mode, play time, holds and craft status. The path and the two wingtip
 * ribbons have separate samplers, indices and holds but share one trails record per craft. The
 * fixture rebuilds the globals before each test, and the tests change them between calls to reach
 * each branch.
 */
#include "world/Trails.h"

#include <gtest/gtest.h>

#include <cstring>

#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/Trigonometry.h"

namespace {

// Gives each test an empty database, one craft type with known trail points, and both holds
// released.
class TrailsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Order matters: clearing G comes before its defaults, and the hooks are reset before the
        // trails install theirs, which a later reset would remove.
        zephro_global_clear();
        zephro_init_defaults();
        zephro_dbm_reset_hooks();
        zephro_trails_install();
        zephro_dbm_init();
        craft_type_defaults(type_);
        type_.path_point[1] = 10.0f;                       // marker 10 units ahead
        // Body offsets run right, forward, up: each tip is 20 to its side, 1 behind and 0.5 above
        // the origin.
        const float starboard[3] = {20.0f, -1.0f, 0.5f};
        const float port[3] = {-20.0f, -1.0f, 0.5f};
        std::memcpy(type_.starboard_tip, starboard, sizeof starboard);
        std::memcpy(type_.port_tip, port, sizeof port);
        // G keeps pointers into this fixture, so they are good only while the test object lives.
        types_[0] = &type_;
        G.craft_types = types_;
        G.n_craft_types = 1;
        path_hold = ribbons_hold = 0;
        G.mode = 2;
        G.run_state = 7;
    }

    // A local craft at a fixed point heading west, level.
    craft* Craft(int32_t x = 1000000, int32_t y = 2000000, int32_t z = 3000)
    {
        craft* rec = zephro_dbm_add(1);
        rec->geom = &type_;
        rec->Ipos_X = x;
        rec->Ipos_Y = y;
        rec->Ipos_Z = z;
        // The two values are reciprocals. A factor other than 1 makes the longitude scaling
        // visible in the expected positions.
        rec->coslat = 0.5f;
        rec->coslat_inv = 2.0f;
        // 16384 is a quarter of the 65536 steps in a full turn.
        zephro_rotation_matrix(0, 0, 16384, rec->axes);
        return rec;
    }

    void TearDown() override { zephro_dbm_reset_hooks(); }

    craft_type_rec type_{};
    craft_type_rec* types_[1] = {};
};

TEST_F(TrailsTest, StartFillsTheRingsAtTheMarkerAndTipPoints)
{
    craft* rec = Craft();
    // Set before the starts, because both restart times are taken from it.
    G.play_time = 4.5;
    zephro_path_start(rec);
    zephro_ribbons_start(rec);

    craft_trails* t = zephro_trails_of(rec);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(rec->status & kStatusPathOn);
    EXPECT_EQ(G.flight_path_time, 4.5);
    EXPECT_EQ(G.ribbons_time, 4.5);
    EXPECT_EQ(t->path_on, 1);
    EXPECT_EQ(t->path_index, 0);
    EXPECT_EQ(t->path_count, 0);
    // Heading west: forward is -east, so the marker lies 10 x 32 x coslat_inv units west.
    for (int i : {0, 5000, kTrailPoints - 1}) {
        // The first, a middle and the last entry agree because a start fills the whole ring, not
        // just entry 0.
        EXPECT_EQ(t->path[0][i], 1000000 - 640);
        EXPECT_EQ(t->path[1][i], 2000000);
        EXPECT_EQ(t->path[2][i], 3000);
    }
    // Starboard tip (right = north when heading west) and port tip; the tips sit 1 unit behind.
    EXPECT_EQ(t->ribbons[0][0], 1000000 + 64);
    // Rows 0 to 2 are starboard X, Y, Z and rows 3 to 5 are port. North is not scaled by latitude,
    // so 20 x 32 = 640; up is 0.5 x 32 = 16; the 1 unit behind becomes 1 x 32 x 2 = 64 east.
    EXPECT_EQ(t->ribbons[1][kTrailPoints - 1], 2000000 + 640);
    EXPECT_EQ(t->ribbons[2][7], 3000 + 16);
    EXPECT_EQ(t->ribbons[3][0], 1000000 + 64);
    EXPECT_EQ(t->ribbons[4][0], 2000000 - 640);
    EXPECT_EQ(t->port_color[0], 1.0f);
    EXPECT_EQ(t->starboard_color[1], 1.0f);
    EXPECT_EQ(t->port_color[3], 0.5f);
    EXPECT_EQ(t->widths[0], 10.0f);
    EXPECT_EQ(t->widths[1], 10.0f);
}

TEST_F(TrailsTest, SamplingAdvancesWrapsAndCountsUpToTheRingLess1)
{
    craft* rec = Craft();
    zephro_path_start(rec);
    zephro_ribbons_start(rec);
    // Cleared so that a 1 afterwards must come from the samplers.
    G.flight_path_active = G.ribbons_active = 0;
    // The new height tells the points apart: entry 1 gets 4000 while entry 0 keeps the 3000 of the
    // start. The port tip is 16 higher, at 4016.
    rec->Ipos_Z = 4000;
    zephro_path_sample(&G.flight_path_active);
    zephro_ribbons_sample(G.craft_list, &G.ribbons_active);
    craft_trails* t = zephro_trails_of(rec);
    EXPECT_EQ(G.flight_path_active, 1);
    EXPECT_EQ(G.ribbons_active, 1);
    EXPECT_EQ(t->path_index, 1);
    EXPECT_EQ(t->path_count, 1);
    EXPECT_EQ(t->path[2][1], 4000);
    EXPECT_EQ(t->path[2][0], 3000);
    EXPECT_EQ(t->ribbons[5][1], 4016);

    // Counting from 1 makes kTrailPoints samples in all with the one above. The index therefore
    // wraps to 0, while the count stops one short of the ring size.
    for (int i = 1; i < kTrailPoints; ++i) {
        zephro_path_sample(&G.flight_path_active);
        zephro_ribbons_sample(G.craft_list, &G.ribbons_active);
    }
    EXPECT_EQ(t->path_index, 0);
    EXPECT_EQ(t->path_count, kTrailPoints - 1);
    EXPECT_EQ(t->ribbons_index, 0);
    EXPECT_EQ(t->ribbons_count, kTrailPoints - 1);
}

// With playback at speed 0, a craft with a non-zero entity number overwrites its current entry,
// whereas entity number 0 still advances.
TEST_F(TrailsTest, PausedPlaybackEntitiesRewriteTheirNewestPoint)
{
    craft* entity = Craft();
    craft* zero = Craft();
    entity->entity_number = 3;
    zero->entity_number = 0;
    // The resets start the trails of both craft at height 3000, so no separate start calls are
    // needed.
    zephro_path_reset_all();
    zephro_ribbons_reset_all();
    G.mode = 5;
    G.playback_speed = 0.0f;
    entity->Ipos_Z = 5000;
    zephro_path_sample(&G.flight_path_active);
    zephro_ribbons_sample(G.craft_list, &G.ribbons_active);
    EXPECT_EQ(zephro_trails_of(entity)->path_index, 0);
    // Entry 0 now holds 5000 instead of 3000: the point was replaced without moving the index.
    EXPECT_EQ(zephro_trails_of(entity)->path[2][0], 5000);
    EXPECT_EQ(zephro_trails_of(entity)->ribbons_index, 0);
    EXPECT_EQ(zephro_trails_of(zero)->path_index, 1);
    EXPECT_EQ(zephro_trails_of(zero)->ribbons_index, 1);
}

TEST_F(TrailsTest, ReversePlaybackEarlyTimesHoldsAndFiltersStopSampling)
{
    craft* rec = Craft();
    zephro_path_start(rec);
    zephro_ribbons_start(rec);
    craft_trails* t = zephro_trails_of(rec);

    // Backwards playback stops the path but not the ribbons.
    G.mode = 4;
    G.playback_speed = -1.0f;
    zephro_path_sample(&G.flight_path_active);
    zephro_ribbons_sample(G.craft_list, &G.ribbons_active);
    EXPECT_EQ(t->path_index, 0);
    // The ribbons have moved to 1 here, so the 1 expected further down means no later sample was
    // added.
    EXPECT_EQ(t->ribbons_index, 1);

    // A play time before the restart samples nothing, not even the active flags.
    G.playback_speed = 1.0f;
    G.flight_path_time = G.ribbons_time = 10.0;
    G.play_time = 9.0;
    // The samplers write 0 or 1, so a surviving 7 shows that they returned before touching the
    // flags.
    G.flight_path_active = G.ribbons_active = 7;
    zephro_path_sample(&G.flight_path_active);
    zephro_ribbons_sample(G.craft_list, &G.ribbons_active);
    EXPECT_EQ(G.flight_path_active, 7);
    EXPECT_EQ(G.ribbons_active, 7);
    EXPECT_EQ(t->path_index, 0);

    // Held: no points, but the trails still count as active.
    G.play_time = 10.0;
    // Play time now equals the restart time, which is no longer too early, so the hold alone keeps
    // the indices still.
    path_hold = ribbons_hold = 1;
    zephro_path_sample(&G.flight_path_active);
    zephro_ribbons_sample(G.craft_list, &G.ribbons_active);
    EXPECT_EQ(G.flight_path_active, 1);
    EXPECT_EQ(G.ribbons_active, 1);
    EXPECT_EQ(t->path_index, 0);
    EXPECT_EQ(t->ribbons_index, 1);

    // The path skips craft whose path is hidden or that no station owns.
    path_hold = 0;
    rec->show_path = 0;
    zephro_path_sample(&G.flight_path_active);
    // The flag falls from 1 to 0 because the sampler recomputes it on each pass and finds no path
    // to show.
    EXPECT_EQ(G.flight_path_active, 0);
    rec->show_path = 1;
    // Alive and path-on stay set, so the missing ownership bit is what stops the sample.
    rec->status = static_cast<int16_t>(kStatusPathOn | kStatusAlive);
    zephro_path_sample(&G.flight_path_active);
    EXPECT_EQ(t->path_index, 0);
}

// No start function is called here: receiving the first image of a craft creates its record and
// starts both trails.
TEST_F(TrailsTest, TheDatabaseStartsTrailsOfNewAndSwitchedOnCraft)
{
    td_image td{};
    td.version = kImageVersion;
    td.hostid = 42;
    td.craftid = 1;
    td.status = static_cast<int16_t>(kStatusFromStation | kStatusAlive | kStatusPathOn);
    td.pos[2] = 77;
    zephro_dbm_receive(&td, nullptr);
    craft* rec = G.craft_list;
    ASSERT_NE(rec, nullptr);
    craft_trails* t = zephro_trails_of(rec);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->path_on, 1);
    EXPECT_EQ(t->ribbons_on, 1);

    // The display flags are the inverse of the holds: with both flags at 1, applying the options
    // must release both.
    path_hold = ribbons_hold = 1;
    G.flight_path_flag = G.ribbons_flag = 1;
    zephro_apply_display_options();
    EXPECT_EQ(path_hold, 0);
    EXPECT_EQ(ribbons_hold, 0);
}

TEST_F(TrailsTest, RingsGoWithTheRecordAndAReusedRecordStartsWithout)
{
    craft* rec = Craft();
    zephro_path_start(rec);
    ASSERT_NE(zephro_trails_of(rec), nullptr);
    zephro_dbm_delete(rec);
    // The old pointer serves only as a lookup key here; the rings must already be gone.
    EXPECT_EQ(zephro_trails_of(rec), nullptr);
    craft* again = zephro_dbm_add(1);
    // The checks below mean something only if the same record comes back, since they look for
    // state left by its former use.
    ASSERT_EQ(again, rec);
    EXPECT_EQ(zephro_trails_of(again), nullptr);
    EXPECT_FALSE(again->status & kStatusPathOn);
    EXPECT_EQ(again->trails_pending, 0);
}

// Rings are taken only while trails are generated: a trail started while its sampler is held is
// marked started and takes its rings at the first sample once the hold is released.
TEST_F(TrailsTest, ATrailStartedWhileHeldTakesItsRingsAtTheFirstSample)
{
    path_hold = ribbons_hold = 1;
    craft* rec = Craft();
    // A control craft whose trails are not started, to show that sampling alone hands out no
    // rings.
    craft* never = Craft(5, 6, 7);
    zephro_path_start(rec);
    zephro_ribbons_start(rec);
    EXPECT_TRUE(rec->status & kStatusPathOn);
    EXPECT_EQ(zephro_trails_of(rec), nullptr);
    // Starting at -1 shows whether a sampler wrote its flag.
    int32_t pathActive = -1, ribbonsActive = -1;
    zephro_path_sample(&pathActive);
    zephro_ribbons_sample(G.craft_list, &ribbonsActive);
    EXPECT_EQ(zephro_trails_of(rec), nullptr) << "held: nothing is generated";
    // Holding gives 0 here because no craft has rings yet; a held path that already had them
    // counts as active.
    EXPECT_EQ(pathActive, 0);

    path_hold = 0;
    // Moving the craft between the start and the first sample separates the two positions, so the
    // ring shows which one filled it.
    rec->Ipos_X += 500;
    zephro_path_sample(&pathActive);
    craft_trails* t = zephro_trails_of(rec);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(pathActive, 1);
    EXPECT_EQ(t->path_on, 1);
    // The first sample both fills the ring and adds a point, so entries 0 and 1 are equal and the
    // count is already 1.
    EXPECT_EQ(t->path_count, 1);
    EXPECT_EQ(t->path[0][0], t->path[0][1]) << "started at the craft's point of the first sample";
    EXPECT_EQ(t->path[0][kTrailPoints - 1], t->path[0][1]);
    EXPECT_EQ(t->ribbons_on, 0) << "the ribbons are still held";
    EXPECT_EQ(zephro_trails_of(never), nullptr);

    ribbons_hold = 0;
    zephro_ribbons_sample(G.craft_list, &ribbonsActive);
    // The same record is still in use: the ribbons join the one the path obtained, so t stays
    // valid.
    EXPECT_EQ(t->ribbons_on, 1);
    EXPECT_EQ(t->ribbons_count, 1);
    EXPECT_EQ(ribbonsActive, 1);
    EXPECT_EQ(zephro_trails_of(never), nullptr) << "a craft whose trails never started takes no rings";
}

}  // namespace
