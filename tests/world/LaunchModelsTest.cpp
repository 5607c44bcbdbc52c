// Stores launched from a station and their flight: bombs, missiles, chaff and released sections.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>
#include <vector>

#include "scene/Hud.h"
#include "support/CraftTypes.h"
#include "support/FreshWorld.h"
#include "world/Collisions.h"
#include "world/CraftSystems.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/LaunchModels.h"

namespace {

// World positions and velocities are in these units; dividing by it gives feet and feet per
// second.
constexpr double kUnitsPerFoot = 26.91521512;

// Keeps the order of the craft list, which has the latest launch first; none found gives an empty
// vector.
std::vector<craft*> OfKind(int kind)
{
    std::vector<craft*> found;
    for (craft* c = G.craft_list; c; c = c->next)
        if (craft_kind(c->status) == kind) found.push_back(c);
    return found;
}

// Widens to double before subtracting, since two int32 positions far apart could overflow. The X
// difference is scaled by the coslat of a alone, so the result suits craft close to each other.
double DistanceFt(const craft* a, const craft* b)
{
    const double dx = (static_cast<double>(a->Ipos_X) - b->Ipos_X) * a->coslat / kUnitsPerFoot;
    const double dy = (static_cast<double>(a->Ipos_Y) - b->Ipos_Y) / kUnitsPerFoot;
    const double dz = (static_cast<double>(a->Ipos_Z) - b->Ipos_Z) / kUnitsPerFoot;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Flat land 100 ft up under every craft.
void FlatLand(craft* rec)
{
    rec->ground_height = static_cast<int32_t>(100 * kUnitsPerFoot);
    if (rec->surface == 0) rec->surface = 1;
}

class LaunchModelsTest : public CraftWorldTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first; the hook is put in after it so that the flat land is what
        // stays in the table.
        CraftWorldTest::SetUp();
        // Flat land in place of the terrain.
        CollisionHooksTable().terrain_height = FlatLand;
    }

    // Moves a craft along its velocity for dt seconds.
    static void Coast(craft* c, double dt)
    {
        // Each step is cut to whole units: 100 ft/s is 2691.5 units/s, which over 0.02 s gives
        // 53.8 and moves the craft by 53.
        c->Ipos_X += static_cast<int32_t>(c->vel[0] * dt);
        c->Ipos_Y += static_cast<int32_t>(c->vel[1] * dt);
        c->Ipos_Z += static_cast<int32_t>(c->vel[2] * dt);
    }

};

TEST_F(LaunchModelsTest, ASalvoOfThreeBombsSpreadsByTheStationOffsets)
{
    craft* own = AddCraft(CraftTypeTable::kJet, 0, 0, 3000, 500);
    G.own_craft = own;
    own->station = 2;
    own->trails = nullptr;
    // Takes the random part out, so the offsets below can be checked to within a unit.
    for (int32_t& r : G.frame_random) r = 0;
    zephro_dbm_launch();

    std::vector<craft*> bombs = OfKind(0x6000);
    ASSERT_EQ(3u, bombs.size());
    std::reverse(bombs.begin(), bombs.end());  // launch order: store 0 first
    std::set<int32_t> entities{own->entity_number}, craftids{own->td.craftid};
    for (int i = 0; i < 3; ++i) {
        const craft* b = bombs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(CraftTypeTable::kBomb, b->craft_type);
        EXPECT_EQ(0, b->thrust);
        // The top bit is masked off, so it may be either; the other 31 must be set.
        EXPECT_EQ(0x7fffffffu, b->system_bits & 0x7fffffffu);
        EXPECT_FLOAT_EQ(500.0f, b->store_weight);
        EXPECT_FLOAT_EQ(0.65f * 500.0f + 5000.0f, b->weight);  // the shares of the parts it shows
        EXPECT_EQ(G.sim_clock, b->created_at);
        // Stores sit at -2, 0 and 2 ft, that is about -54, 0 and 54 units; the tolerance of 1
        // covers the cut to whole units.
        EXPECT_NEAR((-2.0 + 2.0 * i) * kUnitsPerFoot, b->Ipos_X - own->Ipos_X, 1.0);
        EXPECT_NEAR(-3.0 * kUnitsPerFoot, b->Ipos_Z - own->Ipos_Z, 1.0);
        EXPECT_NEAR(1.5 * (2.0 * i), b->dynamics.env.state_pub[0], 1e-4);  // 1.5 ft/s per foot from store 0
        entities.insert(b->entity_number);
        craftids.insert(b->td.craftid);
    }
    EXPECT_EQ(4u, entities.size());
    EXPECT_EQ(4u, craftids.size());
    EXPECT_EQ(1, own->station_count[2]);
    EXPECT_EQ(4, own->station);  // launching moves on to the next station
}

TEST_F(LaunchModelsTest, MissileKindFollowsTheLaunchersCategory)
{
    craft* own = AddCraft(CraftTypeTable::kJet, 0, 0, 3000, 500);
    G.own_craft = own;
    own->station = 1;
    zephro_dbm_launch();
    ASSERT_EQ(1u, OfKind(0x4000).size());
    EXPECT_EQ(255, OfKind(0x4000)[0]->thrust);
    EXPECT_NEAR(-12.0 * kUnitsPerFoot, OfKind(0x4000)[0]->Ipos_X - own->Ipos_X, 1.0);

    // Changes the launcher's type entry, not the craft itself; the same station now gives kind
    // 0x2000 instead of 0x4000.
    table.Jet().kind = 1;
    own->station = 1;
    zephro_dbm_launch();
    EXPECT_EQ(1u, OfKind(0x2000).size());
    EXPECT_EQ(0, own->station_count[1]);
}

TEST_F(LaunchModelsTest, StoresFromAnotherCraftTakeItsMotionInFeetPerSecond)
{
    craft* other = AddCraft(CraftTypeTable::kJet, 0, 0, 3000, 400);
    other->dynamics.env.state_pub[1] = 0.0f;  // a craft that keeps no body velocity of its own
    other->station = 9;
    zephro_dbm_launch_from(other);
    const std::vector<craft*> chaff = OfKind(0x3000);
    ASSERT_EQ(2u, chaff.size());
    // The 400 cannot be copied from the launcher's state_pub, which was zeroed above, so it shows
    // the world velocity turned from units into feet.
    for (const craft* c : chaff) EXPECT_NEAR(400.0, c->dynamics.env.state_pub[1], 1.0);
    EXPECT_EQ(3, other->station_count[9]);
    EXPECT_EQ(9, other->station);  // a craft other than the own keeps its selection
}

TEST_F(LaunchModelsTest, ASectionShowsOnlyItselfAndTakesItsShareOfTheWeight)
{
    craft* parent = AddCraft(CraftTypeTable::kJet, 0, 0, 3000, 500);
    craft* section = zephro_dbm_add(1);
    const float parentWeight = parent->weight;
    zephro_spawn_section(section, parent, 0x2000);
    EXPECT_EQ(0x8000, craft_kind(section->status));
    EXPECT_EQ(0x2000u, section->system_bits);
    // All parts but the one released are marked: ~0x2000 is 0xffffdfff.
    EXPECT_EQ(~0x2000u, section->damage);
    EXPECT_FLOAT_EQ(0.0f, section->fuel_weight);
    EXPECT_FLOAT_EQ(0.0f, section->store_weight);
    EXPECT_FLOAT_EQ(parentWeight * 0.05f, section->weight);
    EXPECT_NE(parent->entity_number, section->entity_number);
}

TEST_F(LaunchModelsTest, ABombFallsAndExplodesOnTheGround)
{
    craft* own = AddCraft(CraftTypeTable::kJet, 0, 0, 600, 400);
    G.own_craft = own;
    own->station = 2;
    zephro_dbm_launch();
    craft* bomb = OfKind(0x6000)[0];
    CCollisionManager collisions;
    // The launch position, not updated in the loop, so the check at frame 40 compares about one
    // second of flight with the start.
    double lastHeight = bomb->Ipos_Z, lastNorth = bomb->Ipos_Y;
    // At 25 ms a frame the bomb has 10 s to reach the ground; the loop ends early once it
    // explodes. The ground check follows the flight step so that it sees the new height.
    for (int frame = 0; frame < 400 && !(bomb->status & kStatusExploding); ++frame) {
        G.sim_clock += 25;
        zephro_stores_fly();
        collisions.CheckGroundCollisions();
        if (frame == 40) {
            EXPECT_LT(bomb->Ipos_Z, lastHeight);  // falling
            EXPECT_GT(bomb->Ipos_Y, lastNorth);   // and carried forward
        }
    }
    EXPECT_TRUE(bomb->status & kStatusExploding);
    EXPECT_NEAR(100.0, bomb->Ipos_Z / kUnitsPerFoot, 5.0);
}

TEST_F(LaunchModelsTest, ARadarMissileClosesOnATargetItsLauncherSees)
{
    craft* own = AddCraft(CraftTypeTable::kJet, 0, 0, 10000, 600);
    craft* target = AddCraft(CraftTypeTable::kJet, 400, 5000, 10200, 300);
    target->vel[0] = static_cast<float>(100 * kUnitsPerFoot);  // crossing to the east as well
    G.own_craft = G.view_craft = own;
    // The lock has to be there before the launch, as the missile is to follow what its launcher
    // sees.
    zephro_hud_target(own, 3);  // the launcher's radar sees it
    ASSERT_EQ(1, G.target_lock);
    own->station = 1;
    zephro_dbm_launch();
    craft* missile = OfKind(0x4000)[0];

    const double start = DistanceFt(missile, target);
    double closest = start;
    for (int frame = 0; frame < 700; ++frame) {
        // The clock counts milliseconds, so 20 here has to match the 0.02 s the jets are moved by;
        // 700 frames make 14 s.
        G.sim_clock += 20;
        Coast(own, 0.02);
        Coast(target, 0.02);
        zephro_stores_fly();
        // The smallest distance is kept because the missile may pass the target and be far from it
        // again by the last frame.
        closest = std::min(closest, DistanceFt(missile, target));
    }
    EXPECT_LT(closest, 100.0) << "from " << start << " ft";
    EXPECT_EQ(1, G.target_lock);  // the launcher's own targeting is left as it was
}

}  // namespace
