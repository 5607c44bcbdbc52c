// Craft against craft, craft against the ground, crashes and the explosion that follows.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "support/FlightRun.h"
#include "world/Collisions.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kUpSpeedScale = 0.0011547742;
constexpr int32_t kX = 100 * 9830400, kY = 120 * 9830400;

// Flat ground at g_groundFt: land, or water when it is at sea level.
double g_groundFt = 0.0;
void FlatGround(craft* rec)
{
    rec->ground_height = static_cast<int32_t>(g_groundFt * kUnitsPerFoot);
    if (rec->surface == 0) rec->surface = g_groundFt == 0.0 ? 2 : 1;
}
void Runway(craft* rec)
{
    rec->ground_height = static_cast<int32_t>(g_groundFt * kUnitsPerFoot);
    rec->surface = 3;
}

// A small craft: radius 20 ft, a nose point (component 0) and two main wheels (components 12, 13),
// with the craft file's names of its components.
std::vector<collision_shape::point> g_points = {{0, 10, -5, 0}, {-4, 0, -6, 12}, {4, 0, -6, 13}};
std::vector<std::string> g_names = [] {
    std::vector<std::string> n(64, "other");
    n[0] = "canopy";
    n[12] = "gear-port";
    n[13] = "gear-starboard";
    return n;
}();
int SmallCraft(const craft*, collision_shape* out)
{
    out->radius = 20.0f;
    const float box[6] = {-5, 5, -10, 10, -6, 3};
    for (int i = 0; i < 6; ++i) out->box[i] = box[i];
    out->base_weight = 10000.0f;
    out->inertia[0] = out->inertia[1] = out->inertia[2] = 1000.0f;
    out->points = &g_points;
    out->names = &g_names;
    return 1;
}

class CollisionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlightRun::PrepareGlobals();
        zephro_collision_reset_hooks();
        CollisionHooksTable().terrain_height = FlatGround;
        g_groundFt = 100.0;
        G.sim_clock = 60000;
    }
    void TearDown() override { zephro_collision_reset_hooks(); }

    // A level local craft of kind 0 at heightFt, created 10 s ago.
    craft* Add(double eastFt, double heightFt)
    {
        craft* c = zephro_dbm_add(1);
        c->status = static_cast<int16_t>(kStatusLocal | kStatusAlive);
        c->created_at = G.sim_clock - 10000;
        c->Ipos_X = kX + static_cast<int32_t>(eastFt * 32);
        c->Ipos_Y = kY;
        c->Ipos_Z = static_cast<int32_t>(heightFt * kUnitsPerFoot);
        c->coslat = 1.0f;
        c->radius = 30.0f;
        c->weight = 10000.0f;
        c->collision_interval_s = 0.1f;
        c->system_bits = 0xffffffffu;
        for (int i = 0; i < 3; ++i) c->axes[i][i] = 1.0f;
        return c;
    }

    std::lock_guard<std::recursive_mutex> lock{WorldLock()};
    CCollisionManager manager;
};

TEST_F(CollisionsTest, CraftToCraftRule)
{
    struct Case {
        const char* what;
        double apart;     // centre distance in R (the sum of the radii)
        int ageMs;
        int mode;
        double heightFt;  // above the ground
        bool collide, crash;
    } cases[] = {
        {"0.9 R apart", 0.9, 10000, 2, 1000, true, false},
        {"1.1 R apart", 1.1, 10000, 2, 1000, false, false},
        {"created 4.9 s ago", 0.9, 4900, 2, 1000, false, false},
        {"simulation with playback", 0.9, 10000, 4, 1000, false, false},
        {"playback", 0.9, 10000, 5, 1000, false, false},
        {"low: the survivor crashes", 0.9, 10000, 2, 150, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        zephro_dbm_delete_local();
        G.mode = k.mode;
        G.crash_event = 0;
        craft* a = Add(0, 100 + k.heightFt);
        craft* b = Add(k.apart * 60.0, 100 + k.heightFt);
        a->created_at = G.sim_clock - k.ageMs;
        a->ground_height = b->ground_height = static_cast<int32_t>(100 * kUnitsPerFoot);
        manager.CheckCraftCollisions();
        // The newer record (the head of the list) is tested first and takes the blow.
        EXPECT_EQ((b->status & 0x100) != 0, k.collide);
        EXPECT_EQ((b->damage & 0x2) != 0, k.collide);
        EXPECT_EQ(G.crash_event, k.collide ? 3 : 0);
        EXPECT_EQ((b->status & kStatusExploding) != 0, k.crash);
        EXPECT_EQ(a->status & kStatusExploding, 0);
    }
}

TEST_F(CollisionsTest, AStoreThatHitsACraftIsRemoved)
{
    craft* a = Add(0, 1100);
    craft* store = Add(30, 1100);
    store->status = static_cast<int16_t>(store->status | 0x2000);
    manager.CheckCraftCollisions();
    EXPECT_EQ(G.crash_event, 3);
    bool aListed = false;
    for (craft* c = G.craft_list; c; c = c->next) {
        EXPECT_NE(c, store);
        aListed = aListed || c == a;
    }
    EXPECT_TRUE(aListed);
    EXPECT_NE(a->status & kStatusAlive, 0);
}

// The gear takes a touchdown sinking at up to 15 ft/s, whatever the craft carries; a part other
// than the gear takes 5 ft/s; water takes nothing; a broken-up airframe lands nowhere. The limits
// had been compared with the sink in feet per second divided by 32.174, so they acted at 161 and
// 482 ft/s, and a craft with neither fuel nor stores was never crashed by its sink at all. The log
// line of the own craft names the part and gives the sink and the ground speed.
TEST_F(CollisionsTest, SinkRateAndSurfaceDecideBetweenLandingAndCrash)
{
    struct Case {
        const char* what;
        double sinkFt;     // feet per second, down
        double heightFt;   // of the reference point above the ground: 5.5 the wheels alone touch, 4 the nose too
        float stores, fuel;
        bool water, wreck;
        const char* line;  // the log line, or nullptr for no crash
    } cases[] = {
        {"4 ft/s on the gear", 4, 5.5, 0, 0, false, false, nullptr},
        {"10 ft/s on the gear, stores and fuel aboard", 10, 5.5, 500, 2000, false, false, nullptr},
        {"14.9 ft/s on the gear", 14.9, 5.5, 0, 2000, false, false, nullptr},
        {"15.6 ft/s on the gear, nothing aboard", 15.6, 5.5, 0, 0, false, false,
         "Crash: the port main gear (gear-port) met the runway, sinking at 16 ft/s (936 ft/min) at a ground speed of "
         "10 ft/s (6 kt): the gear takes at most 15 ft/s."},
        {"35 ft/s on the gear, fuel aboard", 35, 5.5, 0, 2000, false, false,
         "Crash: the port main gear (gear-port) met the runway, sinking at 35 ft/s (2100 ft/min) at a ground speed of "
         "10 ft/s (6 kt): the gear takes at most 15 ft/s."},
        {"4.9 ft/s on the nose", 4.9, 4, 0, 0, false, false, nullptr},
        {"5.6 ft/s on the nose", 5.6, 4, 0, 0, false, false,
         "Crash: the nose (canopy) met the runway, sinking at 6 ft/s (336 ft/min) at a ground speed of 10 ft/s (6 kt): "
         "a part other than the gear takes at most 5 ft/s."},
        {"a wreck gently on its gear", 2, 5.5, 0, 0, false, true,
         "Crash: the port main gear (gear-port) of the broken-up airframe met the runway, sinking at 2 ft/s (120 "
         "ft/min) at a ground speed of 10 ft/s (6 kt)."},
        {"gently on water", 0.1, 5.5, 0, 0, true, false,
         "Crash: it came down on water, sinking at 0 ft/s (6 ft/min) at a ground speed of 10 ft/s (6 kt)."},
    };
    CollisionHooksTable().shape = SmallCraft;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        zephro_dbm_delete_local();
        CMessageWindowHistory::Instance().Clear();
        g_groundFt = k.water ? 0.0 : 100.0;
        CollisionHooksTable().airport_surface = k.water ? [](craft*) {} : Runway;
        craft* c = Add(0, g_groundFt + k.heightFt);
        G.own_craft = c;
        c->dynamics.env.broken_up = k.wreck ? 1 : 0;
        c->store_weight = k.stores;
        c->fuel_weight = k.fuel;
        c->vel[1] = static_cast<float>(10.0 * kUnitsPerFoot);  // slow enough for the nose to rest on the runway
        c->vel[2] = static_cast<float>(-k.sinkFt * kUnitsPerFoot);
        c->prev_pos[0] = c->Ipos_X;
        c->prev_pos[1] = c->Ipos_Y;
        c->prev_pos[2] = c->Ipos_Z + 200;
        c->prev_ground_height = static_cast<int32_t>(g_groundFt * kUnitsPerFoot);
        manager.CheckGroundCollisions();
        const bool crash = k.line != nullptr;
        EXPECT_EQ((c->status & kStatusExploding) != 0, crash);
        EXPECT_EQ((c->status & kStatusAlive) == 0, crash);
        const std::string log = CMessageWindowHistory::Instance().Text();
        if (crash) {
            EXPECT_NE(log.find(k.line), std::string::npos) << log;
            EXPECT_EQ(c->Ipos_Z, c->ground_height);
            EXPECT_EQ(c->explosion.effects, k.water ? 0x3 : (k.fuel != 0 ? 0x1d : 0x11));
            EXPECT_EQ(c->explosion.fire_time, k.water ? 0.0f : std::trunc(k.fuel));
        } else {
            EXPECT_EQ(log.find("Crash:"), std::string::npos) << log;
            // Standing on its wheels: pushed up out of the ground, the sink removed, gear down.
            EXPECT_EQ(c->surface, 3);
            EXPECT_EQ(c->vel[2], 0.0f);
            EXPECT_GE(c->Ipos_Z, static_cast<int32_t>((g_groundFt + 6.0) * kUnitsPerFoot) - 1);
            EXPECT_EQ(c->gear_on_ground, 1);
            EXPECT_GT(c->contact_state[2], 0.0f);
        }
    }
    G.own_craft = nullptr;
}

// A shape without size, inertia or weight, and a steered wheel right under the eye point (no arm):
// contact still gives finite ground reactions, never a division by zero.
std::vector<collision_shape::point> g_degeneratePoints = {{0, 0, -6, 11}, {-4, 0, -6, 12}};
int DegenerateCraft(const craft*, collision_shape* out)
{
    const float box[6] = {-5, 5, -10, 10, -6, 3};
    for (int i = 0; i < 6; ++i) out->box[i] = box[i];
    out->points = &g_degeneratePoints;
    return 1;
}

TEST_F(CollisionsTest, DegenerateShapesGiveFiniteGroundReactions)
{
    CollisionHooksTable().shape = DegenerateCraft;
    CollisionHooksTable().airport_surface = Runway;
    G.stick_yaw = 0.5f;
    for (const float weight : {10000.0f, 0.0f}) {
        SCOPED_TRACE(weight);
        zephro_dbm_delete_local();
        craft* c = Add(0, 100 - 1.0);  // without a radius, only a craft below the ground is tested
        c->weight = weight;
        c->vel[1] = 500.0f;
        manager.CheckGroundCollisions();
        EXPECT_FALSE(c->status & kStatusExploding);
        for (const float v : c->contact_state) EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(c->Ipos_Z, c->ground_height);
    }
}

TEST_F(CollisionsTest, ExplosionLifeOnWater)
{
    g_groundFt = 0.0;
    craft* c = Add(0, -1);
    c->vel[2] = -10.0f;
    manager.CheckGroundCollisions();
    ASSERT_NE(c->status & kStatusExploding, 0);
    EXPECT_EQ(c->surface, 2);
    for (int frame = 0; frame < 2048; ++frame) {
        zephro_explosions_step();
        if (frame == 5) {
            EXPECT_EQ(G.explosion_effects, 0x3);
        }
        if (frame == 40) {
            EXPECT_EQ(G.explosion_effects, 0x1);
        }
    }
    EXPECT_EQ(c->status & kStatusExploding, 0);
    EXPECT_EQ(c->explosion.effects, 0);
    zephro_explosions_step();
    EXPECT_EQ(G.explosion_effects, 0);
    zephro_dbm_update();
    for (craft* r = G.craft_list; r; r = r->next) EXPECT_NE(r, c);
}

TEST_F(CollisionsTest, OnLandTheBlastEndsWhileTheFireBurnsOn)
{
    craft* c = Add(0, 99);
    c->fuel_weight = 5000.0f;
    c->vel[2] = static_cast<float>(-20.0 / kUpSpeedScale);
    manager.CheckGroundCollisions();
    ASSERT_NE(c->status & kStatusExploding, 0);
    ASSERT_NE(c->surface, 2);
    G.frame_msec = 16;
    for (int frame = 0; frame < 2047; ++frame) zephro_explosions_step();
    EXPECT_NE(c->explosion.effects & kExplosionBlast, 0);
    zephro_explosions_step();
    EXPECT_EQ(c->explosion.effects & kExplosionBlast, 0);
    EXPECT_NE(c->explosion.effects & kExplosionFire, 0);
    EXPECT_NE(c->explosion.effects & kExplosionSmoke, 0);
    EXPECT_NE(c->status & kStatusExploding, 0);
}

TEST_F(CollisionsTest, FireBurnsOutThenTheSmokeClears)
{
    craft* c = Add(0, 99);
    c->fuel_weight = 1.0f;
    c->store_weight = 1.0f;
    c->vel[2] = static_cast<float>(-6.0 / kUpSpeedScale);
    manager.CheckGroundCollisions();
    ASSERT_NE(c->status & kStatusExploding, 0);
    // Land: one pound of fuel plus twice the scale (100 + 5 sqrt(1.5) -> 106) in seconds.
    EXPECT_EQ(c->explosion.fire_time, 1.0f + 212.0f);
    G.frame_msec = 10000;
    int fireOut = -1, smokeOut = -1;
    for (int frame = 0; frame < 4000 && smokeOut < 0; ++frame) {
        zephro_explosions_step();
        if (fireOut < 0 && !(c->explosion.effects & kExplosionFire)) fireOut = c->explosion.frame;
        if (fireOut >= 0 && !(c->explosion.effects & kExplosionSmoke)) smokeOut = c->explosion.frame;
    }
    EXPECT_EQ(fireOut, 32);
    EXPECT_EQ(smokeOut, 32 + 1024);
    EXPECT_NE(c->status & kStatusExploding, 0);  // on land the explosion stays
}

TEST_F(CollisionsTest, NearAndInsideAFire)
{
    craft* burning = Add(0, 100);
    burning->fuel_weight = 50.0f;
    manager.Crash(burning);
    ASSERT_NE(burning->explosion.effects & kExplosionFire, 0);
    const int32_t size = burning->explosion.size;
    craft* near = Add(size * 3.0 / 32, 100 + size * 2.0 / kUnitsPerFoot);
    craft* inside = Add(size * 0.5 / 32, 100);
    near->radius = inside->radius = 0.0f;  // too small to strike each other
    manager.CheckGroundCollisions();
    EXPECT_EQ(near->surface, 5);
    EXPECT_EQ(inside->surface, 6);
    // Inside the fire: struck as by another craft, and low enough to crash.
    manager.CheckCraftCollisions();
    EXPECT_NE(inside->status & kStatusExploding, 0);
    EXPECT_EQ(near->status & kStatusExploding, 0);
}

// A craft in stepped-time flight that dives into the ground crashes where its last step met it,
// and the run keeps it there.
TEST(CollisionsFlightTest, DiveIntoTheGroundCrashesAndExplodes)
{
    FlightRun::PrepareGlobals();
    g_groundFt = 1000.0;
    G.init_state.use = 1;
    G.init_state.altitude = 1400.0f;
    G.init_state.u = 800.0f;
    G.init_state.theta = -60.0f;
    G.init_state.engine = 0.5f;
    {
        FlightRun run;
        // Flat ground and no vehicle geometry in place of the program's terrain and geometry.
        zephro_collision_reset_hooks();
        CollisionHooksTable().terrain_height = FlatGround;
        ASSERT_TRUE(run.Start());
        craft* own = G.own_craft;
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(run.Fly(2.0));
        ASSERT_EQ(G.own_craft, own);
        EXPECT_NE(own->status & kStatusExploding, 0);
        EXPECT_EQ(own->status & kStatusAlive, 0);
        EXPECT_NEAR(own->Ipos_Z, 1000.0 * kUnitsPerFoot, 2.0);
        EXPECT_EQ(own->ground_height, own->Ipos_Z);
        EXPECT_EQ(G.crash_event, 3);
        EXPECT_NE(own->explosion.effects & (kExplosionBlast | kExplosionFire), 0);
        const int32_t x = own->Ipos_X, z = own->Ipos_Z;
        ASSERT_TRUE(run.Fly(1.0));
        EXPECT_EQ(own->Ipos_X, x);
        EXPECT_EQ(own->Ipos_Z, z);
    }
    zephro_collision_reset_hooks();
}

TEST(CollisionsFlightTest, ASlowDescentStopsOnTheGround)
{
    FlightRun::PrepareGlobals();
    g_groundFt = 1000.0;
    G.init_state.use = 1;
    G.init_state.altitude = 1005.0f;
    G.init_state.u = 0.0f;
    G.init_state.engine = 0.0f;
    {
        FlightRun run;
        zephro_collision_reset_hooks();
        CollisionHooksTable().terrain_height = FlatGround;
        CollisionHooksTable().shape = SmallCraft;
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.Fly(3.0));
        craft* own = G.own_craft;
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own->status & kStatusAlive, 0);
        EXPECT_EQ(own->status & kStatusExploding, 0);
        own->system_bits |= 0x1000u;  // main wheels
        ASSERT_TRUE(run.Fly(2.0));
        EXPECT_NE(own->status & kStatusAlive, 0);
        // Standing on its wheels, six feet under the reference point.
        EXPECT_NEAR(run.Output("AltAGL"), 6.0, 2.0);
    }
    zephro_collision_reset_hooks();
}

}  // namespace
