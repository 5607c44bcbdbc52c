// Stations, gear, ground service, releases and gun rounds of a craft record.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "support/CraftTypes.h"
#include "support/FreshWorld.h"
#include "world/CraftSystems.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/LaunchModels.h"

namespace {

// Checks the craft system routines by setting fields of craft records by hand, calling the zephro_
// functions and reading the records and the global state G back. Each test starts from jets made
// by the fixture, whose type table supplies their stations, and passes in G.craft_types wherever
// loads are counted or reloaded. Time moves only when a test adds to G.sim_clock, so ground
// service and round flight run at exact, repeatable moments. New records go on G.craft_list, and
// CountKind walks that list by the kind bits of status to show whether a shed section has appeared
// or gone.
int CountKind(int kind)
{
    int n = 0;
    for (const craft* c = G.craft_list; c; c = c->next)
        if (craft_kind(c->status) == kind) ++n;
    return n;
}

class CraftSystemsTest : public CraftWorldTest {
protected:
    // A level jet heading north at heightFt.
    craft* Jet(double eastFt = 0.0, double heightFt = 1000.0)
    {
        // The third argument is fixed at 0, so a test that wants a craft further north moves its
        // Ipos_Y afterwards.
        return AddCraft(CraftTypeTable::kJet, eastFt, 0.0, heightFt);
    }
};

// Each step owns a fixed group of bits: 0x4000, then 0x18000, 0x800 and 0x3000. A damaged bit is
// left out of its group, but the step counter still advances, so a broken leg cannot stall the
// sequence.
TEST_F(CraftSystemsTest, GearStepsSetBitsAndFractionUnlessDamageBlocksThem)
{
    struct Case {
        const char* name;
        uint32_t damage;
        // With damage 0x9000 the second step adds 0x18000 less 0x8000, giving 0x14000, and the
        // fourth adds 0x3000 less 0x1000, giving 0x16800.
        uint32_t bits[4];  // gear bits after each step down
        // The fraction falls short by 0.4 for the lost nose leg and by 0.3 for one lost main leg,
        // so the intact sum is 0.4 + 0.3 + 0.3 = 1.
        float fraction;    // when down
    };
    const Case cases[] = {
        {"intact", 0, {0x4000, 0x1C000, 0x1C800, 0x1F800}, 1.0f},
        {"nose destroyed", 0x4800, {0, 0x18000, 0x18000, 0x1B000}, 0.6f},
        {"port destroyed", 0x9000, {0x4000, 0x14000, 0x14800, 0x16800}, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft* rec = Jet();
        rec->system_bits &= ~kGearBits;
        rec->gear_step = 0;
        rec->gear_fraction = 0.0f;
        rec->damage = c.damage;
        rec->gear_command = 1;
        for (int step = 0; step < 4; ++step) {
            zephro_gear_step(rec);
            EXPECT_EQ(step + 1, rec->gear_step);
            EXPECT_EQ(c.bits[step], rec->system_bits & kGearBits) << "after step " << step + 1;
        }
        EXPECT_NEAR(c.fraction, rec->gear_fraction, 1e-6);
        zephro_gear_step(rec);  // down stays down
        EXPECT_EQ(4, rec->gear_step);

        // Up again: the nose leg first, then the main legs, the doors last.
        zephro_gear_toggle(rec);
        const uint32_t up[4] = {0x800, 0x3000, 0x18000, 0x4000};
        // Retraction starts from the bits that really came down, so clearing a bit that damage
        // kept off changes nothing. For the port case: 0x16800, 0x16000, 0x14000, 0x4000, 0.
        uint32_t expected = c.bits[3];
        for (int step = 0; step < 4; ++step) {
            zephro_gear_step(rec);
            expected &= ~up[step];
            EXPECT_EQ(expected, rec->system_bits & kGearBits) << "up step " << step + 1;
        }
        EXPECT_EQ(0, rec->gear_step);
        EXPECT_NEAR(0.0f, rec->gear_fraction, 1e-6);
    }
}

TEST_F(CraftSystemsTest, GearInitAndToggleActOnLocalCraftOnly)
{
    craft* own = Jet();
    G.own_craft = own;
    own->system_bits = 0;
    // Initialisation puts the gear fully down at once, without running the four steps, so the
    // command, counter and bits must already agree.
    zephro_gear_init(own);
    EXPECT_EQ(1, own->gear_command);
    EXPECT_EQ(4, own->gear_step);
    EXPECT_EQ(kGearBits, own->system_bits);

    // Raising the gear keeps the selected station; only the toggle back down drops it to -1.
    own->station = 2;
    zephro_gear_toggle(own);
    EXPECT_EQ(0, own->gear_command);
    EXPECT_EQ(2, own->station);
    zephro_gear_toggle(own);  // gear down clears the own craft's selection
    EXPECT_EQ(1, own->gear_command);
    EXPECT_EQ(-1, own->station);

    // Down with weight on its wheels, or on a wreck, the gear stays where it is.
    own->gear_on_ground = 1;
    zephro_gear_toggle(own);
    EXPECT_EQ(1, own->gear_command);
    own->gear_on_ground = 0;
    own->status = static_cast<int16_t>(own->status | kStatusExploding);
    zephro_gear_toggle(own);
    EXPECT_EQ(1, own->gear_command);

    // A record added with 0 is not local, and all three gear calls must leave its command and bits
    // at zero.
    craft* remote = zephro_dbm_add(0);
    zephro_gear_init(remote);
    zephro_gear_toggle(remote);
    zephro_gear_step(remote);
    EXPECT_EQ(0, remote->gear_command);
    EXPECT_EQ(0u, remote->system_bits);
}

TEST_F(CraftSystemsTest, StationsLoadByModeAndLocality)
{
    craft* own = Jet();
    EXPECT_EQ(-1, own->station);
    EXPECT_EQ((std::vector<int>{500, 2, 2, 5, 1, 0, 0, 0, 0, 4}),
              std::vector<int>(own->station_count, own->station_count + 10));
    // Missiles, bombs and chaff count once per salvo; the heavy store never.
    EXPECT_FLOAT_EQ(300.0f + 3 * 500.0f + 0 * 2.0f + 2 * 2.0f, own->store_weight);

    G.mode = 0;  // distributed simulation starts with the guns loaded only
    craft* networked = Jet();
    EXPECT_EQ((std::vector<int>{500, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              std::vector<int>(networked->station_count, networked->station_count + 10));
    // The 500 gun rounds add nothing to store_weight.
    EXPECT_FLOAT_EQ(0.0f, networked->store_weight);

    craft* remote = zephro_dbm_add(0);
    // The geometry is filled in by hand, so the zero counts come from the record being remote and
    // not from a lack of station data.
    remote->geom = &table.Jet();
    zephro_stations_init(remote, G.craft_types, &G.mode);
    for (int s = 0; s < 10; ++s) EXPECT_EQ(0, remote->station_count[s]);
}

// Selection runs upwards and passes through -1, meaning no station, before it could start again at
// 0. Station 2 is emptied here to show that a spent station is passed over like one that never
// held anything.
TEST_F(CraftSystemsTest, SelectionSkipsSalvoZeroAndEmptyStations)
{
    craft* own = Jet();
    own->station_count[2] = 0;
    std::vector<int> visited;
    for (int i = 0; i < 5; ++i) {
        zephro_station_next(own);
        visited.push_back(own->station);
    }
    // Station 3 holds chaff but launches none per salvo; 5..8 are empty.
    EXPECT_EQ((std::vector<int>{0, 1, 4, 9, -1}), visited);

    // The check applies the same rule as stepping: station 3 still has its chaff but launches none
    // per salvo, so it is dropped. An index beyond the ten stations, such as 12, is dropped too,
    // while the usable station 1 stays.
    own->station = 3;
    zephro_station_check(own);
    EXPECT_EQ(-1, own->station);
    own->station = 12;
    zephro_station_check(own);
    EXPECT_EQ(-1, own->station);
    own->station = 1;
    zephro_station_check(own);
    EXPECT_EQ(1, own->station);
    zephro_station_clear(own);
    EXPECT_EQ(-1, own->station);
}

TEST_F(CraftSystemsTest, LaunchBookkeepingCountsDownAndMovesOn)
{
    craft* own = Jet();
    own->station = 1;
    const float before = own->store_weight;
    zephro_station_launched(own, G.craft_types);
    EXPECT_EQ(1, own->station_count[1]);
    // The whole salvo weight of 300 comes off with the first launch, although one store is still
    // on the station.
    EXPECT_FLOAT_EQ(before - 300.0f, own->store_weight);
    EXPECT_EQ(2, own->station);  // the next station with stores

    own->station = 1;
    // This variant also counts down but leaves the selection alone, even when the station has just
    // become empty.
    zephro_station_launched_from(own, G.craft_types);
    EXPECT_EQ(0, own->station_count[1]);
    EXPECT_EQ(1, own->station);
}

// One call reloads at most one station, the first whose count differs from its full load in the
// order 0, 9, 1, 8, 2 and so on. Three calls are therefore needed for stations 9, 1 and 2.
TEST_F(CraftSystemsTest, RefillReloadsOneStationFromBothEndsAlternately)
{
    craft* own = Jet();
    own->station_count[1] = 0;
    own->station_count[2] = 1;
    own->station_count[9] = 0;
    own->store_weight = 0.0f;
    zephro_stations_refill(own, G.craft_types);  // 0 matches, 9 differs
    EXPECT_EQ(4, own->station_count[9]);
    EXPECT_EQ(0, own->station_count[1]);
    EXPECT_FLOAT_EQ(4.0f, own->store_weight);
    zephro_stations_refill(own, G.craft_types);
    EXPECT_EQ(2, own->station_count[1]);
    zephro_stations_refill(own, G.craft_types);
    EXPECT_EQ(2, own->station_count[2]);
    // Station 2 still had one store, yet its reload adds the full salvo weight of 3 * 500, just as
    // for an empty station.
    EXPECT_FLOAT_EQ(4.0f + 300.0f + 1500.0f, own->store_weight);

    own->station_count[1] = 0;
    own->status = static_cast<int16_t>(own->status | kStatusExploding);
    zephro_stations_refill(own, G.craft_types);
    EXPECT_EQ(0, own->station_count[1]);
}

// Ground service of a craft standing still, called every 100 ms of the clock for a while.
void Stand(craft* rec, int ms)
{
    // The clock advances before each call, so the last call sees exactly ms more than the start
    // when ms is a multiple of 100.
    for (int t = 0; t < ms; t += 100) {
        G.sim_clock += 100;
        zephro_ground_service(rec, G.craft_types, G.sim_clock);
    }
}

TEST_F(CraftSystemsTest, GroundServiceReloadsOnRunwaysAndTaxiwaysOnly)
{
    struct Case {
        const char* name;
        uint8_t surface;
        int standMs;
        int reloads;
    };
    // The limits bracket the reload interval: about 4 s on a runway and about 1 s on a taxiway,
    // where 3.4 s gives three reloads. Land and water give none however long the craft stands.
    const Case cases[] = {
        {"runway, 4.1 s", 3, 4100, 1},  {"runway, 3.9 s", 3, 3900, 0}, {"taxiway, 3.4 s", 4, 3400, 3},
        {"land", 1, 20000, 0},          {"water", 2, 20000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft* own = Jet(0.0, 0.0);
        for (int s = 0; s < 10; ++s) own->station_count[s] = 0;
        own->surface = c.surface;
        zephro_ground_service(own, G.craft_types, G.sim_clock);  // starts the standing clock
        Stand(own, c.standMs);
        int loaded = 0;
        // Every station was emptied first and a reload fills one station, so the number of loaded
        // stations equals the number of reloads.
        for (int s = 0; s < 10; ++s) loaded += own->station_count[s] != 0;
        EXPECT_EQ(c.reloads, loaded);
    }
}

TEST_F(CraftSystemsTest, GroundServiceWaitsForStillnessAndCountsSorties)
{
    craft* own = Jet(0.0, 0.0);
    for (int s = 0; s < 10; ++s) own->station_count[s] = 0;
    own->surface = 4;
    own->dynamics.env.state_pub[1] = 0.5f;  // rolling
    zephro_ground_service(own, G.craft_types, G.sim_clock);
    Stand(own, 5000);
    EXPECT_EQ(0, own->station_count[0]);

    own->dynamics.env.state_pub[1] = 0.0f;
    zephro_ground_service(own, G.craft_types, G.sim_clock);
    Stand(own, 900);
    // Without the restart, 900 + 2500 + 900 ms would be well past the one second a taxiway reload
    // takes. Station 0 being still empty proves that the count began again after the gap.
    G.sim_clock += 2500;  // a pause of more than 2 s restarts the count
    zephro_ground_service(own, G.craft_types, G.sim_clock);
    Stand(own, 900);
    EXPECT_EQ(0, own->station_count[0]);

    G.altitude_event = 1;
    // These 200 ms bring the time since the restart to 1.1 s, enough for one reload. The pending
    // altitude_event is used up and counted once in sortie_count[1].
    Stand(own, 200);
    EXPECT_EQ(500, own->station_count[0]);
    EXPECT_EQ(0, G.altitude_event);
    EXPECT_EQ(1, G.sortie_count[1]);
}

TEST_F(CraftSystemsTest, GroundServiceRepairsLowestDamageFirst)
{
    craft* own = Jet(0.0, 0.0);
    own->surface = 3;
    own->status = static_cast<int16_t>(own->status | kStatusEjected);
    own->damage = 0x1 | 0x1000;
    own->system_bits &= ~0x1001u;
    // The shed leg exists as a separate record of kind 0x8000, so the repair has to restore the
    // bit on the craft and also remove that record.
    craft* section = zephro_dbm_add(1);
    zephro_spawn_section(section, own, 0x1000);
    own->ang[0] = 500;
    const int32_t z = own->Ipos_Z;

    zephro_ground_service(own, G.craft_types, G.sim_clock);
    Stand(own, 10000);
    EXPECT_EQ(0x1001u, own->damage);  // not yet: a runway repair takes more than 10 s
    Stand(own, 100);
    // Bit 0x1 is mended before 0x1000, one per interval. The first repair also clears the ejected
    // flag and levels ang[0], while the shed leg stays until its own bit is mended.
    EXPECT_EQ(0x1000u, own->damage);
    EXPECT_FALSE(own->status & kStatusEjected);
    EXPECT_EQ(0x1u, own->system_bits & 0x1u);
    EXPECT_EQ(0, own->ang[0]);
    EXPECT_EQ(1, CountKind(0x8000));

    Stand(own, 10100);
    EXPECT_EQ(0u, own->damage);
    EXPECT_EQ(z + 60, own->Ipos_Z);   // the gear leg back under the craft lifts it
    EXPECT_EQ(0, CountKind(0x8000));  // and the leg that lay on the runway is gone
}

TEST_F(CraftSystemsTest, ReleasesEjectTheCanopyDamageDoorsAndShedSections)
{
    craft* own = Jet();
    own->system_bits = 0x7fffffffu & ~0x8000u;  // port door not out
    // Four requests are made at once and all are cleared in one call. Only 0x1000 produces a
    // separate section; the others show up as damage bits, and 0x1 also sets the ejected flag.
    own->release = 0x1 | 0x400 | 0x1000 | 0x40000;
    zephro_release_components(G.craft_list);
    EXPECT_EQ(0u, own->release);
    EXPECT_TRUE(own->status & kStatusEjected);
    EXPECT_EQ(0x1u | 0x2u | 0x8000u | 0x1000u, own->damage);
    EXPECT_EQ(0u, own->system_bits & (0x1u | 0x1000u));
    ASSERT_EQ(1, CountKind(0x8000));
    // New records go to the head of the list, so the head is the section just shed. Its bits are
    // the reverse of the craft's loss: 0x1000 is present and everything else is marked damaged.
    const craft* section = G.craft_list;
    EXPECT_EQ(0x1000u, section->system_bits);
    EXPECT_EQ(~0x1000u, section->damage);
    EXPECT_NE(own->entity_number, section->entity_number);

    // Without the fuselage bit, or while exploding, nothing is released.
    own->release = 0x2000;
    own->system_bits &= ~kReleaseEnableBit;
    zephro_release_components(G.craft_list);
    // The blocked request stays pending in the release field and is not thrown away.
    EXPECT_EQ(0x2000u, own->release);
}

TEST_F(CraftSystemsTest, AppearanceByKind)
{
    const struct {
        int kind;
        int thrust;
    } cases[] = {{0, 127}, {0x2000, 255}, {0x4000, 255}, {0x3000, 0}, {0x6000, 0}, {0x8000, 0}, {0x1000, 9}};
    for (const auto& c : cases) {
        craft* rec = zephro_dbm_add(1);
        rec->status = static_cast<int16_t>(0x15 | c.kind);
        // The starting value 9 is none of the values the routine sets, so finding it again for
        // kind 0x1000 shows that this kind is left untouched.
        rec->thrust = 9;
        zephro_appearance(rec);
        EXPECT_EQ(c.thrust, rec->thrust) << std::hex << c.kind;
    }
}

TEST_F(CraftSystemsTest, GunRoundsHitACraftAheadAndExpire)
{
    craft* own = Jet(0.0, 5000.0);
    own->status = static_cast<int16_t>(own->status | kStatusFromStation);
    G.own_craft = G.view_craft = own;
    own->collision_interval_s = 0.1f;
    craft* ahead = Jet(0.0, 5000.0);
    ahead->Ipos_Y = kY + static_cast<int32_t>(600 * kUnitsPerFoot);  // 600 ft north, in the line of fire
    craft* aside = Jet(300.0, 5000.0);
    aside->Ipos_Y = ahead->Ipos_Y;

    own->station = 0;
    G.trigger = 1;
    zephro_craft_systems_frame(own);
    // The trigger is consumed by the frame that fires, so one press gives one burst. The burst
    // takes six rounds from the station but only one entry in G.rounds.
    EXPECT_EQ(0, G.trigger);
    EXPECT_TRUE(own->status & 0x2);
    EXPECT_EQ(494, own->station_count[0]);  // a burst is six rounds
    EXPECT_EQ(1, G.rounds_active);

    G.sim_clock += 250;  // 880 ft of flight: through the craft ahead
    zephro_craft_systems_frame(own);
    EXPECT_FALSE(own->status & 0x2);  // the trigger was let go
    EXPECT_EQ(2, G.rounds[0].state);
    EXPECT_EQ(0x2u, ahead->damage & 0x2u);  // struck high above the ground: engine out
    // The craft 300 ft to the east at the same distance shows that a hit depends on the line of
    // flight and not only on range.
    EXPECT_EQ(0u, aside->damage);
    EXPECT_EQ(0u, own->damage);
    EXPECT_EQ(0, G.rounds_active);

    // A round older than 6.4 s is spent where it is.
    G.trigger = 1;
    zephro_craft_systems_frame(own);
    gun_round_rec& round = G.rounds[1];
    ASSERT_EQ(1, round.state);
    const int32_t y = round.y;
    // The limit is 6400 ms, so 6401 is just past it. The unchanged y shows that an expired round
    // is retired before it would be moved.
    G.sim_clock += 6401;
    zephro_rounds_move();
    EXPECT_EQ(2, round.state);
    EXPECT_EQ(y, round.y);
}

TEST_F(CraftSystemsTest, RemoteCraftShownFiringLeaveRoundsNearTheViewedCraft)
{
    craft* own = Jet();
    G.view_craft = own;
    craft* remote = zephro_dbm_add(0);
    remote->status = static_cast<int16_t>(kStatusFromStation | kStatusAlive | 0x2);
    remote->Ipos_X = own->Ipos_X;
    remote->Ipos_Y = own->Ipos_Y + 1000;
    remote->Ipos_Z = own->Ipos_Z;
    // This record comes straight from zephro_dbm_add and not from the jet helper, so its latitude
    // factors and level axes are set by hand.
    remote->coslat = remote->coslat_inv = 1.0f;
    for (int i = 0; i < 3; ++i) remote->axes[i][i] = 1.0f;
    zephro_craft_systems_frame(remote);
    EXPECT_EQ(1, G.rounds_active);
    remote->Ipos_Y += 800000;  // far away: nothing to draw here
    // An unchanged next index shows that the distant shot took no slot, even when zephro_gun_fire
    // is called directly.
    const int next = G.rounds_next;
    zephro_gun_fire(remote, 0);
    EXPECT_EQ(next, G.rounds_next);
}

}  // namespace
