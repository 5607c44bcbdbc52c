#include "world/CBModelAircraft.h"

#include <gtest/gtest.h>

#include "support/FlightRun.h"

namespace {

constexpr double kUnitsPerFoot = 26.91521512;

// A collision test that lifts the own craft by 1000 units once.
bool g_lift = false;
void LiftOnce(CCollisionManager*)
{
    if (!g_lift || !G.own_craft) return;
    G.own_craft->Ipos_Z += 1000;
    g_lift = false;
}

// What the camera hooks were handed.
craft* g_cameraCraft = nullptr;
int g_cameraCalls = 0;
void RecordCamera(craft* rec, camera_rec*, hud_data_rec*)
{
    g_cameraCraft = rec;
    ++g_cameraCalls;
}

class ModelAircraftTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlightRun::PrepareGlobals();
        G.mode = 3;
        G.init_state.altitude = 250.0f;
        g_cameraCraft = nullptr;
        g_cameraCalls = 0;
    }
    void TearDown() override
    {
        // The camera and collision slots this file replaces go back to the program's own.
        CBEnvironmentResetHooks();
        InstallProgramHooks();
        G.run_state = 4;
        zephro_dbm_delete_local();
    }

    CSimClock clock;
    CBModelAircraft model{nullptr, &clock};
};

TEST_F(ModelAircraftTest, IdentityModelingModeOnlyAndNoSignals)
{
    EXPECT_EQ(model.GetLabel(), "Model Aircraft");
    EXPECT_EQ(model.GetType(), 4);
    EXPECT_EQ(model.GetRate(), 30);
    EXPECT_EQ(model.GetInputCount() + model.GetOutputCount() + model.GetParameterCount(), 0);
    EXPECT_EQ(model.GetDataFile(), "Not_Used");
    EXPECT_EQ(model.IsReady(), 1);
    for (int mode = 0; mode < 7; ++mode) EXPECT_EQ(model.IsEnabledInMode(mode), mode == 3 ? 1 : 0) << mode;
    model.EnableInMode(1, 2);
    EXPECT_EQ(model.IsEnabledInMode(2), 0) << "the Environment's modes are not this block's";
}

TEST_F(ModelAircraftTest, PlacesTheCraftWhateverTheRunStateAndHoldsIt)
{
    G.ports[0].longitude = -122.0f;
    G.ports[0].latitude = 37.5f;
    G.port_index = 0;
    G.run_state = 7;  // the Environment block would add nothing now
    ASSERT_EQ(model.Reset(), 1);
    EXPECT_EQ(G.run_state, 6);
    craft* own = G.own_craft;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(G.view_craft, own);
    EXPECT_EQ(model.GetCreatedCraft(), std::vector<craft*>{own});
    EXPECT_EQ(own->Ipos_Z, static_cast<int32_t>(250.0 * kUnitsPerFoot));
    EXPECT_EQ(own->Ipos_X, static_cast<int32_t>((-122.0 + 180.0) * 9830400.0)) << "at the selected airport";
    EXPECT_EQ(own->Ipos_Y, static_cast<int32_t>((37.5 + 90.0) * 9830400.0));

    // No integration: ticks and frames leave it where it was placed, whatever its start speed.
    const int32_t x = own->Ipos_X, y = own->Ipos_Y, z = own->Ipos_Z;
    for (int i = 0; i < 100; ++i) {
        model.Step(1.0 / 30.0, i / 30.0);
        if (i % 4 == 0) {
            EXPECT_EQ(model.FrameUpdate(), 1);
        }
    }
    EXPECT_EQ(own->Ipos_X, x);
    EXPECT_EQ(own->Ipos_Y, y);
    EXPECT_EQ(own->Ipos_Z, z);

    // What a collision test does to the published state is kept.
    CBEnvironmentHooks().check_ground_collisions = LiftOnce;
    g_lift = true;
    model.FrameUpdate();
    model.FrameUpdate();
    EXPECT_EQ(own->Ipos_Z, z + 1000);
}

TEST_F(ModelAircraftTest, ExternalCameraFollowsTheViewedCraftEveryFrame)
{
    CBEnvironmentHooks().orbit_update = RecordCamera;
    CBEnvironmentHooks().chase_update = RecordCamera;
    ASSERT_EQ(model.Reset(), 1);
    craft* other = zephro_dbm_add(1);
    ASSERT_NE(other, nullptr);
    G.view_craft = other;
    G.eye.external = 1;
    G.camera_type = 2;
    model.FrameUpdate();
    model.FrameUpdate();
    EXPECT_EQ(g_cameraCalls, 2);
    EXPECT_EQ(g_cameraCraft, other);
    EXPECT_EQ(G.hud_data.frame_msec, 33);

    // No viewed craft, or the pilot's view: the camera is left alone, and nothing breaks.
    G.view_craft = nullptr;
    EXPECT_EQ(model.FrameUpdate(), 1);
    G.view_craft = G.own_craft;
    G.eye.external = 0;
    EXPECT_EQ(model.FrameUpdate(), 1);
    EXPECT_EQ(g_cameraCalls, 2);
}

TEST_F(ModelAircraftTest, ARecordHandedBackIsLeftAlone)
{
    ASSERT_EQ(model.Reset(), 1);
    craft* own = G.own_craft;
    zephro_dbm_delete(own);
    EXPECT_EQ(model.GetCraft(), nullptr);
    EXPECT_EQ(model.FrameUpdate(), 1);
    model.InputsToCraft();
    EXPECT_EQ(model.Compute(), 1);
}

TEST_F(ModelAircraftTest, AtRestTheCraftShowsItsEngineLitAndFullTanks)
{
    ASSERT_EQ(model.Reset(), 1);
    craft* own = G.own_craft;
    own->dynamics.env.vel_body[1] = 400.0f;
    own->surfaces[3] = 0.5;
    model.InputsToCraft();
    EXPECT_EQ(own->thrust, 128);
    EXPECT_EQ(own->system_bits & 0x380u, 0x380u);
    EXPECT_FLOAT_EQ(own->fuel_fraction, 1.0f);
    EXPECT_EQ(own->surfaces[3], 0.0);
    EXPECT_EQ(own->dynamics.env.state_pub[1], 0.0f);
}

// The manager runs it, and only it places a craft, when the user's mode is modeling.
TEST_F(ModelAircraftTest, AModelingStartThroughTheManagerIsReady)
{
    FlightRun run;
    ASSERT_EQ(run.manager.Start(), 1);
    EXPECT_EQ(run.manager.GetMode(), 3);
    EXPECT_EQ(G.run_state, 6);
    int local = 0;
    for (craft* c = G.craft_list; c; c = c->next) local += (c->status & kStatusLocal) ? 1 : 0;
    EXPECT_EQ(local, 1);
    EXPECT_EQ(run.manager.GetRunCraft(), std::vector<craft*>{G.own_craft});
}

}  // namespace
