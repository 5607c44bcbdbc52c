/*
 * Drives the entity database through its free functions and checks what they leave in the lists
 * and fields of G, in the message log and in replaced hooks. The fixture starts each test from a
 * fresh world with an empty log and a table of three craft types, and puts the hooks back
 * afterwards. Time moves only where a test sets G.sim_clock or lets the upkeep drive it, so expiry
 * can be checked to the millisecond. Images go in through zephro_dbm_receive, which makes or
 * merges a record, and zephro_dbm_update later removes records that have gone silent or lost their
 * live status bits. Hooks are process-wide, so a test that replaces one relies on TearDown to undo
 * it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/NetworkImage.h"
#include "support/FreshWorld.h"

namespace {

int CountList(const craft* head)
{
    // Works for the active list and the free list alike, since both are chained through next and
    // end in null; an empty list gives 0.
    int n = 0;
    for (; head; head = head->next) ++n;
    return n;
}

int CountLogged(const std::string& needle)
{
    // The search resumes one character after each hit, so overlapping hits would count separately.
    // The tests pass phrases specific enough that each hit stands for one report.
    const std::string text = CMessageWindowHistory::Instance().Text();
    int n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

// Kept at namespace scope so that a plain function without captures can fill it as a hook; SetUp
// empties it, or releases from an earlier test would be counted.
std::vector<craft*> g_released;
void RecordReleased(craft* rec) { g_released.push_back(rec); }

class EntityDatabaseTest : public ::testing::Test {
protected:
    // The defaults go in before the centre of type 1 is set, so that those two values stand.
    // G.craft_types then points into this fixture object, which makes the table valid only while
    // the test runs; tests can compare a record's geom directly with &types_[i].
    void SetUp() override
    {
        testsupport::FreshWorld();
        CMessageWindowHistory::Instance().Clear();
        g_released.clear();
        for (craft_type_rec& t : types_) craft_type_defaults(t);
        types_[1].centre[0] = 1.0f;     // 26.9 height units
        types_[1].centre[2] = -2.0f;
        for (int i = 0; i < 3; ++i) table_[i] = &types_[i];
        G.craft_types = table_;
        G.n_craft_types = 3;
        G.run_state = 7;  // keep the legacy clock still unless a test wants it to run
    }
    // Some tests install lambdas that write through static pointers to their own locals. Left in
    // place, such a hook would write to a dead variable during a later test.
    void TearDown() override { zephro_dbm_reset_hooks(); }

    // Builds a remote craft's image. The host id and craft id together tell craft apart: the same
    // pair merges, a new pair makes a new record. Status 0x14 is the live local value 0x15 without
    // the local bit, and the zeroed remainder lets a test set only what it checks.
    static td_image Image(int32_t hostid, int32_t craftid)
    {
        td_image td{};
        td.version = kImageVersion;
        td.hostid = hostid;
        td.craftid = craftid;
        td.status = 0x14;
        std::strcpy(td.name, "peer");
        return td;
    }

    craft_type_rec types_[3];
    craft_type_rec* table_[3];
};

}  // namespace

// Sixteen adds use up the first block exactly, so the free list is empty and the seventeenth add
// must fetch another: 32 allocated, 17 active, 15 idle. Entity numbers start at 0, which gives the
// seventeenth record number 16.
TEST_F(EntityDatabaseTest, RecordsComeInBlocksOfSixteenAndAreReused)
{
    std::set<craft*> seen;
    for (int i = 0; i < 16; ++i) seen.insert(zephro_dbm_add(0));
    EXPECT_EQ(16, G.craft_allocated);
    EXPECT_EQ(nullptr, G.free_list);
    craft* seventeenth = zephro_dbm_add(0);
    EXPECT_EQ(32, G.craft_allocated);
    EXPECT_EQ(15, CountList(G.free_list));
    EXPECT_EQ(seventeenth, G.craft_list);
    EXPECT_EQ(17, CountList(G.craft_list));
    EXPECT_EQ(16, seventeenth->entity_number);

    // Delete then add hands the same record back, clean but for its list link.
    craft* rec = G.craft_list->next;
    // Dirties fields that the next add must clear. Delete puts the record at the head of the free
    // list and add takes from the head, so the same record comes straight back.
    rec->fuel_weight = 123.0f;
    rec->status = 0x55;
    rec->damage = 7;
    zephro_dbm_delete(rec);
    EXPECT_EQ(rec, G.free_list);
    EXPECT_EQ(16, CountList(G.craft_list));
    craft* again = zephro_dbm_add(0);
    EXPECT_EQ(rec, again);
    EXPECT_EQ(0.0f, again->fuel_weight);
    EXPECT_EQ(0, again->status);
    EXPECT_EQ(0u, again->damage);
    // These defaults are not zero, so a reused record must have them set again; clearing the
    // memory alone would fail here.
    EXPECT_EQ(100, again->collision_interval);
    EXPECT_EQ(0xff000000u, again->colors[3]);
    EXPECT_EQ(1, again->want_path);
    EXPECT_DOUBLE_EQ(1.0, again->scale[2]);
}

// Deleting an idle record must not link it a second time, which would corrupt the free list. The
// unchanged head and both lengths show that neither this call nor the null one touched anything.
TEST_F(EntityDatabaseTest, DeletingARecordOffTheActiveListChangesNothing)
{
    zephro_dbm_add(0);
    craft* idle = G.free_list;
    zephro_dbm_delete(idle);
    zephro_dbm_delete(nullptr);
    EXPECT_EQ(idle, G.free_list);
    EXPECT_EQ(1, CountList(G.craft_list));
    EXPECT_EQ(15, CountList(G.free_list));
}

TEST_F(EntityDatabaseTest, LocalCraftShareTheStationIdAndGetConsecutiveCraftIds)
{
    // The name must be cut to 31 characters plus a terminator even though the source has none. In
    // the same way the four characters of the home port end up as "ABC".
    std::memset(G.network_handle, 'n', sizeof G.network_handle);  // 32 characters, no terminator
    std::memcpy(G.home_port, "ABCD", 4);
    G.craftcap_checksum = 77;
    G.sim_clock = 500;
    craft* a = zephro_dbm_add(1);
    craft* b = zephro_dbm_add(1);
    EXPECT_EQ(a->td.hostid, b->td.hostid);
    EXPECT_EQ(a->td.craftid + 1, b->td.craftid);
    EXPECT_EQ(0x15, a->status);
    EXPECT_EQ(kImageVersion, a->td.version);
    EXPECT_EQ(77, a->td.checksum);
    EXPECT_EQ(500, a->created_at);
    EXPECT_EQ(std::string(31, 'n'), a->td.name);
    EXPECT_STREQ("ABC", a->td.site);

    // In the playback modes each craft carries its entity number in its name and station id.
    G.mode = 5;
    std::strcpy(G.network_handle, "pb");
    // The third craft has entity number 2, since a and b took 0 and 1. That number gives both the
    // "_2" suffix and the offset of 2 from the station id a received outside this mode.
    craft* c = zephro_dbm_add(1);
    EXPECT_EQ(std::string("pb_2"), c->td.name);
    EXPECT_EQ(a->td.hostid + 2, c->td.hostid);
}

// Image vectors run in the opposite order to the record's: element 2 of pos, vel and ang lands in
// X, vel[0] and ang[0]. Distinct values per axis would expose a swap.
TEST_F(EntityDatabaseTest, ReceiveCreatesThenMergesAndIgnoresOwnImages)
{
    td_image td = Image(42, 7);
    td.pos[0] = 300;   // Ipos_Z
    td.pos[1] = 200;   // Ipos_Y
    td.pos[2] = 100;   // Ipos_X
    td.vel[2] = 5.0f;  // east
    td.ang[2] = 16384; // pitch
    td.craft_type = 1;
    G.sim_clock = 1000;
    // Counts path starts instead of starting trails, which would mark the path on themselves.
    int pathStarts = 0;
    // A lambda without captures cannot reach a local variable but can use a static one, so the
    // static pointer is aimed at this run's counter before the hook is installed.
    static int* counter;
    counter = &pathStarts;
    EntityDatabaseHooks().path_start = [](craft*) { ++*counter; };
    EntityDatabaseHooks().ribbons_start = [](craft*) {};
    zephro_dbm_receive(&td, nullptr);
    ASSERT_EQ(1, CountList(G.craft_list));
    craft* rec = G.craft_list;
    EXPECT_EQ(0, rec->status & kStatusLocal);
    EXPECT_EQ(1, rec->merged);
    EXPECT_EQ(1, rec->unpacked);
    EXPECT_EQ(1000, rec->last_heard);
    EXPECT_EQ(100, rec->Ipos_X);
    EXPECT_EQ(200, rec->Ipos_Y);
    EXPECT_EQ(300, rec->Ipos_Z);
    EXPECT_EQ(5.0f, rec->vel[0]);
    EXPECT_EQ(16384, rec->ang[0]);
    // An angle of 16384 is a quarter of a 65536-unit turn, so the nose vector has a vertical part
    // of 1.
    EXPECT_FLOAT_EQ(1.0f, rec->axes[1][2]);  // nose straight up
    EXPECT_EQ(&types_[1], rec->geom);
    // The type's centre is scaled by 26.9 and rounded: 1.0 gives 26.9 and so 27, -2.0 gives -53.8
    // and so -54.
    EXPECT_EQ(27, rec->center_offset[0]);
    EXPECT_EQ(-54, rec->center_offset[2]);

    // A second image of the same craft merges into the same record.
    td.status = 0x14 | kStatusPathOn;
    td.fuel_weight = 9.0f;
    G.sim_clock = 1200;
    // Cleared so that only the second image counts. Its newly set path bit must start the path
    // exactly once.
    pathStarts = 0;
    zephro_dbm_receive(&td, nullptr);
    EXPECT_EQ(1, CountList(G.craft_list));
    EXPECT_EQ(9.0f, rec->fuel_weight);
    EXPECT_EQ(1200, rec->last_heard);
    EXPECT_EQ(1, pathStarts);
    EXPECT_EQ(rec->status, rec->sent_status);

    // Our own craft coming back is ignored.
    craft* own = zephro_dbm_add(1);
    own->fuel_weight = 1.0f;
    // The copy is taken while td still holds a fuel weight of 0, although the record itself has 1.
    // Both values surviving the receive shows that the echo reached neither the record nor its
    // stored image.
    td_image echo = own->td;
    echo.fuel_weight = 55.0f;
    zephro_dbm_receive(&echo, nullptr);
    EXPECT_EQ(2, CountList(G.craft_list));
    EXPECT_EQ(1.0f, own->fuel_weight);
    EXPECT_EQ(0.0f, own->td.fuel_weight);
}

// Expiry needs a silence longer than 1,500 ms, not equal to it. One craft is placed on each side
// of that edge, and the clock must stay at 11501 because run state 7 holds it still even when a
// record is deleted.
TEST_F(EntityDatabaseTest, SilentRemoteCraftExpireAfterTheExpiryTime)
{
    G.sim_clock = 10000;
    td_image a = Image(1, 1), b = Image(1, 2);
    zephro_dbm_receive(&a, nullptr);
    G.sim_clock = 10001;
    zephro_dbm_receive(&b, nullptr);
    G.sim_clock = 11501;  // a silent 1,501 ms, b exactly 1,500 ms
    zephro_dbm_update();
    ASSERT_EQ(1, CountList(G.craft_list));
    EXPECT_EQ(2, G.craft_list->td.craftid);
    EXPECT_EQ(11501, G.sim_clock);

    // Outside a run the upkeep drives the clock, and a deletion resets it.
    G.run_state = 4;
    // The clock goes from 11501 to 14501, which makes b silent for 4,500 ms.
    zephro_dbm_update();  // + 3,000 ms: b expires
    EXPECT_EQ(0, CountList(G.craft_list));
    EXPECT_EQ(0, G.sim_clock);
}

// Pack writes the record's live values into its own td, and unpack reads them back from the td of
// whatever record it is given. Copying td by hand between the two tests the pair without the
// matching done by receive.
TEST_F(EntityDatabaseTest, PackThenUnpackRoundTripsTheImageFields)
{
    craft* src = zephro_dbm_add(1);
    src->status = 0x15 | 0x2000;
    src->craft_type = 2;
    src->system_bits = 0xdeadbeef;
    src->thrust = 200;
    src->surface = 3;
    src->ground_height = -12345;
    src->state_pair[0] = 11;
    src->state_pair[1] = 22;
    src->fuel_weight = 1500.5f;
    src->store_weight = 250.25f;
    src->center_offset[0] = 1;
    src->center_offset[1] = -2;
    src->center_offset[2] = 3;
    src->Ipos_X = 1000;
    src->Ipos_Y = 2000;
    src->Ipos_Z = 3000;
    src->ang[0] = 10;
    src->ang[2] = 30;
    // The head azimuth comes from G rather than from the record being packed.
    G.head_azimuth = 99;
    zephro_dbm_pack(src);
    // Pack drops the local bit, so 0x2015 goes out as 0x2014 and the receiver does not take the
    // craft for its own.
    EXPECT_EQ(0x2014, src->td.status);
    EXPECT_EQ(1000, src->td.pos[2]);
    EXPECT_EQ(3000, src->td.pos[0]);
    EXPECT_EQ(30, src->td.ang[0]);
    EXPECT_EQ(3, src->td.center_offset[0]);
    EXPECT_EQ(11, src->td.state_byte1);
    EXPECT_EQ(99, src->td.head_azimuth);

    craft* dst = zephro_dbm_add(0);
    // The path bit is set on the receiving record only. It must survive unpacking, which therefore
    // cannot simply overwrite the status with the one in the image.
    dst->status = kStatusPathOn;
    dst->td = src->td;
    zephro_dbm_unpack(dst);
    EXPECT_EQ(0x2014 | kStatusPathOn, dst->status);
    EXPECT_EQ(2, dst->craft_type);
    EXPECT_EQ(0xdeadbeefu, dst->system_bits);
    EXPECT_EQ(200, dst->thrust);
    EXPECT_EQ(3, dst->surface);
    EXPECT_EQ(-12345, dst->ground_height);
    EXPECT_EQ(11, dst->state_pair[0]);
    EXPECT_EQ(22, dst->state_pair[1]);
    EXPECT_EQ(1500.5f, dst->fuel_weight);
    EXPECT_EQ(250.25f, dst->store_weight);
    EXPECT_EQ(1, dst->center_offset[0]);
    EXPECT_EQ(-2, dst->center_offset[1]);
    EXPECT_EQ(3, dst->center_offset[2]);
    EXPECT_EQ(0, dst->Ipos_X);  // motion stays in the image for the remote smoothing
}

TEST_F(EntityDatabaseTest, CraftTypesOutsideTheTableBecomeTypeZero)
{
    // The table has three entries, so valid types are 0 to 2: -1 lies just below, 3 just above,
    // and 1 << 30 far outside. The type doubles as craft id, so each pass makes a new record,
    // found at the head of the list.
    for (int type : {-1, 3, 1 << 30}) {
        td_image td = Image(5, type);
        td.craft_type = type;
        zephro_dbm_receive(&td, nullptr);
        EXPECT_EQ(0, G.craft_list->craft_type) << type;
        EXPECT_EQ(&types_[0], G.craft_list->geom);
    }
}

TEST_F(EntityDatabaseTest, HostileImagesCannotPoseAsLocalOrOverrunTheirFields)
{
    td_image td = Image(9, 9);
    td.status = 0x15;  // claims to be local
    // Fills both fields to the last byte, leaving no terminator. The stored copies must end one
    // character earlier, at 31 and 3 characters.
    std::memset(td.name, 'x', sizeof td.name);
    std::memset(td.site, 'y', sizeof td.site);
    G.sim_clock = 100;
    zephro_dbm_receive(&td, nullptr);
    craft* rec = G.craft_list;
    ASSERT_NE(nullptr, rec);
    EXPECT_EQ(0, rec->status & kStatusLocal);
    // The local bit must be gone from the stored image as well as from the record's status, or a
    // later unpack could bring it back.
    EXPECT_EQ(0, rec->td.status & kStatusLocal);
    EXPECT_EQ(std::string(31, 'x'), rec->td.name);
    EXPECT_EQ(std::string(3, 'y'), rec->td.site);

    // It is not kept alive by the local rules: it expires like any remote craft, and a second
    // image is merged rather than ignored as our own.
    td.fuel_weight = 4.0f;
    zephro_dbm_receive(&td, nullptr);
    EXPECT_EQ(4.0f, rec->fuel_weight);
    G.sim_clock = 100 + 1501;
    zephro_dbm_update();
    EXPECT_EQ(0, CountList(G.craft_list));
}

// Every image carries a new craft id, so 1024 records are made and the last 40 images are refused.
// The refusals are counted one by one but reported once.
TEST_F(EntityDatabaseTest, AFloodOfNewCraftStopsAtTheCapWithOneReport)
{
    for (int i = 0; i < kMaxRemoteCraft + 40; ++i) {
        td_image td = Image(0x1000, i);
        zephro_dbm_receive(&td, nullptr);
    }
    EXPECT_EQ(kMaxRemoteCraft, CountList(G.craft_list));
    EXPECT_EQ(1, CountLogged("Too many craft from other stations: images of further craft are ignored (limit 1024 craft)"));
    EXPECT_EQ(40u, zephro_dbm_refused_remote_images());

    // Known craft keep merging at the cap.
    td_image known = Image(0x1000, 3);
    known.fuel_weight = 8.0f;
    zephro_dbm_receive(&known, nullptr);
    bool merged = false;
    for (craft* c = G.craft_list; c; c = c->next)
        if (c->td.craftid == 3) merged = c->fuel_weight == 8.0f;
    EXPECT_TRUE(merged);
    EXPECT_EQ(40u, zephro_dbm_refused_remote_images());
}

// While a flood goes on, craft expire and new ones take their places: that is one episode, told
// once as it begins and once, with what it refused, when the flood is over.
TEST_F(EntityDatabaseTest, TheLimitIsReportedOncePerEpisodeWithWhatItRefused)
{
    G.remote_craft_limit = 8;
    G.expiration_time = 1500;
    G.sim_clock = 0;
    // Runs on across calls to flood, so no image ever matches a known craft and merges.
    int32_t next = 0;
    auto flood = [&](int images) {
        for (int i = 0; i < images; ++i) {
            td_image td = Image(0x3000, next++);
            zephro_dbm_receive(&td, nullptr);
        }
    };
    for (int second = 0; second < 10; ++second) {
        flood(20);
        G.sim_clock += 1000;
        zephro_dbm_update();  // the craft of two seconds ago expire
    }
    EXPECT_EQ(1, CountLogged("Too many craft from other stations"));
    // Room in the list does not end an episode by itself: the kept craft expire several times
    // during the loop, yet nothing is reported as taken again while refusals go on.
    EXPECT_EQ(0, CountLogged("taken again"));
    const uint64_t refused = zephro_dbm_refused_remote_images();
    EXPECT_GT(refused, 100u);

    G.sim_clock += 2000;  // the flood is over: everything expires
    zephro_dbm_update();
    EXPECT_EQ(0, CountList(G.craft_list));
    EXPECT_EQ(1, CountLogged("Craft from other stations are taken again: " + std::to_string(refused) +
                             " images of further craft were ignored while 8 were kept"));

    // Eight craft fit and the ninth is refused, which opens the new episode. The counter keeps its
    // total across episodes, hence refused + 1.
    flood(9);  // a new episode is told again
    EXPECT_EQ(2, CountLogged("Too many craft from other stations"));
    EXPECT_EQ(refused + 1, zephro_dbm_refused_remote_images());
}

// Craft 0 to 4 fill the five places and 5 to 7 are refused; the local craft makes the list one
// longer without using a place.
TEST_F(EntityDatabaseTest, TheLimitOfReceivedCraftIsTheSettingAndDeletedCraftMakeRoom)
{
    G.remote_craft_limit = 5;
    zephro_dbm_add(1);  // local craft do not count
    for (int i = 0; i < 8; ++i) {
        td_image td = Image(0x2000, i);
        zephro_dbm_receive(&td, nullptr);
    }
    EXPECT_EQ(CountList(G.craft_list), 1 + 5);

    // A deleted remote record frees its place; the craft refused before now arrives.
    for (craft* c = G.craft_list; c; c = c->next) {
        // The status test is needed because the local craft has an id of its own that could also
        // be 2. The loop must stop after the delete, since the record's next now leads into the
        // free list.
        if (c->td.craftid == 2 && !(c->status & kStatusLocal)) {
            zephro_dbm_delete(c);
            break;
        }
    }
    td_image late = Image(0x2000, 7);
    zephro_dbm_receive(&late, nullptr);
    // Craft 7 has just taken the one free place, so 6 must still be refused.
    td_image refused = Image(0x2000, 6);
    zephro_dbm_receive(&refused, nullptr);
    std::set<int> craftIds;
    for (craft* c = G.craft_list; c; c = c->next)
        if (!(c->status & kStatusLocal)) craftIds.insert(c->td.craftid);
    EXPECT_EQ(craftIds, (std::set<int>{0, 1, 3, 4, 7}));

    // After the lists start afresh, the same ids make new records.
    zephro_dbm_init();
    td_image again = Image(0x2000, 0);
    zephro_dbm_receive(&again, nullptr);
    EXPECT_EQ(CountList(G.craft_list), 1);
}

// The version word holds one part per byte, so 0x20103 is reported as 2.1.3. The second image has
// a different unknown version and is still merged, but adds no warning.
TEST_F(EntityDatabaseTest, UnknownVersionIsMergedAndWarnedOncePerRun)
{
    td_image td = Image(3, 3);
    td.version = 0x20103;
    zephro_dbm_receive(&td, nullptr);
    td_image other = Image(3, 4);
    other.version = 0x30000;
    zephro_dbm_receive(&other, nullptr);
    EXPECT_EQ(2, CountList(G.craft_list));
    EXPECT_EQ(1, CountLogged(": warning: Network revision number of your program: 1.0.0"));
    EXPECT_EQ(1, CountLogged(": warning: Network revision number of peer: 2.1.3"));
}

// Through the datagram every station of this program sends, the version word arrives holding the
// name's first characters: neither this station's own craft coming back nor a peer of this
// program is warned about.
TEST_F(EntityDatabaseTest, NeitherTheStationItselfNorAPeerOfThisProgramIsWarnedAbout)
{
    // Converts to the datagram form and back, because only that trip puts name characters where
    // the version stood.
    auto throughTheWire = [](const td_image& sent) {
        td_packet packet;
        TdPacketFromImage(sent, packet);
        td_image received;
        TdImageFromPacket(packet, received);
        return received;
    };
    std::strcpy(G.network_handle, "Demo");
    craft* own = zephro_dbm_add(1);
    zephro_dbm_pack(own);
    const td_image echo = throughTheWire(own->td);
    // Guards the premise: if the version came through unchanged, the absence of warnings below
    // would prove nothing.
    ASSERT_NE(echo.version, kImageVersion) << "the name stands in the version word";
    zephro_dbm_receive(&echo, nullptr);
    EXPECT_EQ(1, CountList(G.craft_list));

    for (const char* name : {"Demo", "AB", "", "A very long station name, cut...."}) {
        // The length of the name serves as craft id. The lengths 4, 2, 0 and 33 all differ, so the
        // four peers make four records beside the own craft. The longest name is cut by snprintf
        // to fit its field.
        td_image peer = Image(0x77, static_cast<int32_t>(std::strlen(name)));
        std::snprintf(peer.name, sizeof peer.name, "%s", name);
        const td_image received = throughTheWire(peer);
        zephro_dbm_receive(&received, nullptr);
    }
    EXPECT_EQ(5, CountList(G.craft_list));
    EXPECT_EQ(0, CountLogged("Network revision number")) << CMessageWindowHistory::Instance().Text();
}

// A local craft without any of its live bits is removed by the next upkeep. Three pointers in G
// refer to it, and each must be cleared because the record soon serves another craft.
TEST_F(EntityDatabaseTest, UpkeepDeletingTheOwnCraftClearsEveryReference)
{
    EntityDatabaseHooks().record_released = RecordReleased;
    craft* own = zephro_dbm_add(1);
    G.own_craft = own;
    G.view_craft = own;
    G.target_craft = own;
    own->status = kStatusLocal;  // crashed into water: nothing of 0x1f0 left
    zephro_dbm_update();
    EXPECT_EQ(1, G.own_craft_done);
    EXPECT_EQ(nullptr, G.own_craft);
    EXPECT_EQ(nullptr, G.view_craft);
    EXPECT_EQ(nullptr, G.target_craft);
    // The hook must hear of the release once, however many references the record had.
    ASSERT_EQ(1u, g_released.size());
    EXPECT_EQ(own, g_released[0]);

    // The record is handed out again for another craft without anyone still pointing at it.
    craft* next = zephro_dbm_add(1);
    EXPECT_EQ(own, next);
    EXPECT_NE(next, G.own_craft);
}

// Only the viewed missile loses its live bits; the own craft keeps 0x15 and stays. The view
// therefore has somewhere to return to, and the flight is not marked as done.
TEST_F(EntityDatabaseTest, ViewedLocalCraftLeavingReturnsTheViewToTheOwnCraft)
{
    craft* own = zephro_dbm_add(1);
    craft* missile = zephro_dbm_add(1);
    G.own_craft = own;
    G.view_craft = missile;
    G.eye.external = 1;
    missile->status = kStatusLocal;
    zephro_dbm_update();
    EXPECT_EQ(own, G.view_craft);
    EXPECT_EQ(0, G.eye.external);
    EXPECT_EQ(1, CountList(G.craft_list));
    EXPECT_EQ(0, G.own_craft_done);
}

TEST_F(EntityDatabaseTest, DeleteLocalKeepsRemoteCraftAndRestartsEntityNumbers)
{
    td_image td = Image(8, 8);
    zephro_dbm_receive(&td, nullptr);
    zephro_dbm_add(1);
    zephro_dbm_add(1);
    // The entity counter had reached 3 and goes back to 0 even though a remote record stays in the
    // list.
    zephro_dbm_delete_local();
    ASSERT_EQ(1, CountList(G.craft_list));
    EXPECT_EQ(8, G.craft_list->td.craftid);
    EXPECT_EQ(0, G.next_entity_number);
}

// The add must fail before it changes any list or count. The log is checked before the receive, so
// the single report belongs to the add alone.
TEST_F(EntityDatabaseTest, AllocationFailureFailsTheAddWithAFatalReport)
{
    EntityDatabaseHooks().zero_alloc = [](size_t, size_t) -> void* { return nullptr; };
    EXPECT_EQ(nullptr, zephro_dbm_add(1));
    EXPECT_EQ(nullptr, G.craft_list);
    EXPECT_EQ(0, G.craft_allocated);
    EXPECT_EQ(0x40, G.error_bits & 0x40);
    EXPECT_EQ(1, CountLogged("Tovrek: "));
    EXPECT_EQ(1, CountLogged(": Can't malloc internal data structure"));
    td_image td = Image(1, 1);
    zephro_dbm_receive(&td, nullptr);  // a receive in the same state adds nothing
    EXPECT_EQ(nullptr, G.craft_list);
}

// New records go to the head, so the list runs from newest to oldest. Outside observer mode, 9999
// asks for the next live local craft, while another value is looked up as an entity number and may
// pick a remote craft.
TEST_F(EntityDatabaseTest, ViewSelectionCyclesThroughTheLiveLocalCraft)
{
    craft* a = zephro_dbm_add(1);  // entity 0
    td_image td = Image(2, 2);
    zephro_dbm_receive(&td, nullptr);  // entity 1, remote
    craft* remote = G.craft_list;
    craft* b = zephro_dbm_add(1);  // entity 2
    craft* dead = zephro_dbm_add(1);
    dead->status = kStatusLocal | kStatusExploding;  // not alive
    G.own_craft = a;
    G.view_craft = a;
    // List: dead, b, remote, a.
    // From a (the tail) the walk wraps to the head: dead is skipped, b is next.
    zephro_view_select(0, 9999);
    EXPECT_EQ(b, G.view_craft);
    // From b the walk passes over the remote craft and reaches a.
    zephro_view_select(0, 9999);
    EXPECT_EQ(a, G.view_craft);

    zephro_view_select(0, remote->entity_number);
    EXPECT_EQ(remote, G.view_craft);
    zephro_view_select(0, 77);  // no such entity: stays
    EXPECT_EQ(remote, G.view_craft);

    // A first argument of 1 goes back to the own craft and leaves the external view, whatever the
    // second argument is.
    zephro_view_select(1, 0);
    EXPECT_EQ(a, G.view_craft);
    EXPECT_EQ(0, G.eye.external);

    G.mode = 1;  // observer: by list position, alive only
    // Positions count from the head: 0 is dead, 1 is b and 3 is a. An exploding craft can be
    // picked by its position; it is the fallback past the end that skips it.
    zephro_view_select(0, 0);
    EXPECT_EQ(dead, G.view_craft);
    zephro_view_select(0, 1);
    EXPECT_EQ(b, G.view_craft);
    // Past the end of the four-craft list: from the head, the first live craft.
    for (int past : {4, 6, 23}) {
        zephro_view_select(0, past);
        EXPECT_EQ(b, G.view_craft) << past;
    }
    zephro_view_select(0, 3);
    EXPECT_EQ(a, G.view_craft);
    G.view_craft = nullptr;
    zephro_view_select(1, 0);  // nothing viewed: nothing happens
    EXPECT_EQ(nullptr, G.view_craft);
}

// A salvo of 2 makes two records, so the list holds three with the own craft. The category passed
// to the hook is the store type's kind, and the index runs from 0 within the salvo.
TEST_F(EntityDatabaseTest, LaunchAddsOneStoreRecordPerSalvoRound)
{
    types_[0].stations[2].store_type = 1;
    types_[0].stations[2].salvo = 2;
    types_[1].kind = 3;  // bombs take their index in the salvo
    craft* own = zephro_dbm_add(1);
    own->geom = &types_[0];
    own->station = 2;
    own->station_count[2] = 4;
    G.own_craft = own;
    static std::vector<int> indices;
    indices.clear();
    EntityDatabaseHooks().launch_model = [](craft*, craft* store, int category, int index) {
        // By the time the hook runs, the store must already be a live local record.
        EXPECT_EQ(0x15, store->status);
        EXPECT_EQ(3, category);
        indices.push_back(index);
    };
    zephro_dbm_launch();
    EXPECT_EQ((std::vector<int>{0, 1}), indices);
    EXPECT_EQ(3, CountList(G.craft_list));

    // Each of the three launches below has one reason to do nothing: no station selected, no store
    // type, no rounds left. The previous reason is undone before the next is set up, so no check
    // hides behind another.
    own->station = -1;
    zephro_dbm_launch();
    own->station = 2;
    types_[0].stations[2].store_type = -1;  // a gun station launches nothing
    zephro_dbm_launch();
    own->station_count[2] = 0;
    types_[0].stations[2].store_type = 1;
    zephro_dbm_launch();
    EXPECT_EQ(3, CountList(G.craft_list));
}

// An image counts when bit 0x4 is set and 0x2000 is not: 0x14 qualifies, 0x2014 has the excluding
// bit and 0x10 lacks the required one.
TEST_F(EntityDatabaseTest, CountSimsCountsStationAircraftOnly)
{
    td_image aircraft = Image(1, 1);
    td_image missile = Image(1, 2);
    missile.status = 0x2014;
    td_image effect = Image(1, 3);
    effect.status = 0x10;
    for (td_image* td : {&aircraft, &missile, &effect}) zephro_dbm_receive(td, nullptr);
    zephro_dbm_count_sims();
    EXPECT_EQ(1, G.network_sims);
}

// The system bits add up to 0.35 of the type's 10000, that is 3500. With 500 of fuel and two
// stores of 100 + 20 each, the total is 4240.
TEST_F(EntityDatabaseTest, WeightCountsSystemsFuelAndLoadedStores)
{
    types_[0].weight = 10000.0f;
    types_[0].stations[0].store_type = 2;
    types_[2].weight = 100.0f;
    types_[2].wh = 20.0f;
    craft* rec = zephro_dbm_add(1);
    rec->geom = &types_[0];
    rec->system_bits = 0x2 | 0x400 | 0x800;  // 0.15 + 0.15 + 0.05
    rec->fuel_weight = 500.0f;
    rec->station_count[0] = 2;
    zephro_weight_update(rec);
    EXPECT_NEAR(0.35 * 10000 + 500 + 2 * 120, rec->weight, 0.01);
}

TEST_F(EntityDatabaseTest, TraceWritesTheCallsAndDumpsOnClockBitChanges)
{
    // Set before the init so that the init's own call is traced too. The variable is removed and
    // init called once more at the end, so that tracing does not carry on into later tests.
    setenv("TOVREK_DEBUG_DBM", "1", 1);
    testing::internal::CaptureStdout();
    zephro_dbm_init();
    zephro_dbm_add(1);
    G.sim_clock = 0x800;
    zephro_dbm_update();
    zephro_dbm_update();  // same bit: no dump
    // The dump follows changes of clock bit 0x800: it becomes set at 0x800, stays set for the
    // second update and is clear again at 0x1000. That makes two dumps in three updates.
    G.sim_clock = 0x1000;
    zephro_dbm_update();
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("TOVREK_DEBUG_DBM");
    zephro_dbm_init();
    EXPECT_EQ(0u, out.find("zephro_dbm_init()\n\nzephro_dbm_add()\n\ncraft:  "));
    int dumps = 0;
    for (size_t p = out.find("free_l:"); p != std::string::npos; p = out.find("free_l:", p + 1)) ++dumps;
    // One record of the block of sixteen is active, so each dump lists 15 idle ones.
    EXPECT_EQ(2 * 15, dumps);
    EXPECT_NE(std::string::npos, out.find("        status=0x0015     craft_type=0\n"));
}

TEST_F(EntityDatabaseTest, ArrayGrowCopiesZeroFillsAndKeepsTheOldArrayOnFailure)
{
    int* old = static_cast<int*>(zephro_calloc(3 * sizeof(int)));
    ASSERT_NE(nullptr, old);
    old[0] = 1;
    old[1] = 2;
    old[2] = 3;
    // Three elements plus two new ones make five: index 1 shows the copying and index 4 the zero
    // fill. After a successful call only the returned pointer is used.
    int* grown = static_cast<int*>(zephro_array_grow(old, 3, 2, sizeof(int)));
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(2, grown[1]);
    EXPECT_EQ(0, grown[4]);

    EntityDatabaseHooks().zero_alloc = [](size_t, size_t) -> void* { return nullptr; };
    EXPECT_EQ(nullptr, zephro_array_grow(grown, 5, 1, sizeof(int)));
    EXPECT_EQ(3, grown[2]);  // still ours
    // The normal allocator must be back here, or the refusing hook would give the same null and
    // hide the overflow check. Five plus half of SIZE_MAX still fits; multiplying by the element
    // size does not.
    zephro_dbm_reset_hooks();
    EXPECT_EQ(nullptr, zephro_array_grow(grown, 5, SIZE_MAX / 2, sizeof(int)));  // size overflow
    std::free(grown);
}

TEST_F(EntityDatabaseTest, DisplayOptionsRestartTrailsAndSelectTheCamera)
{
    // Each hook appends its name, so one comparison checks which were called, in what order, and
    // that no other recorded hook ran. It is static so that lambdas without captures can reach it.
    static std::string calls;
    calls.clear();
    EntityHooks& h = EntityDatabaseHooks();
    h.path_reset_all = [] { calls += "path "; };
    h.ribbons_reset_all = [] { calls += "ribbons "; };
    h.chase_select = [] { calls += "chase "; };
    h.orbit_select = [] { calls += "orbit "; };
    h.tower_select = [] { calls += "tower "; };
    // Only the flight path flag is raised here, so "ribbons" must not appear. Camera type 3 ends
    // in the orbit hook, as type 2 does below, and the raised HUD flag moves the mode from 0 to 2.
    G.flight_path_flag = 1;
    G.hud_flag = 1;
    G.hud_mode = 0;
    G.camera_type = 3;
    zephro_apply_display_options();
    EXPECT_EQ("path orbit ", calls);
    EXPECT_EQ(2, G.hud_mode);

    calls.clear();
    for (int type : {1, 2, 4}) zephro_set_camera(type);
    EXPECT_EQ("chase orbit tower ", calls);

    craft* own = zephro_dbm_add(1);
    craft* other = zephro_dbm_add(1);
    G.own_craft = own;
    G.view_craft = other;
    G.eye.external = 1;
    // Type 0 has to undo both conditions set above: the view on another craft and the external
    // eye.
    zephro_set_camera(0);  // pilot's view of the own craft
    EXPECT_EQ(own, G.view_craft);
    EXPECT_EQ(0, G.eye.external);
}
