// The Basic Aircraft on the demo airport's runway: a take-off from rest at full throttle, and
// landings gentle and hard. The runway, not the terrain (the sea) under it, is the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "support/FlightRun.h"
#include "support/ScratchDir.h"
#include "world/Collisions.h"
#include "world/CraftSystems.h"

namespace {

namespace fs = std::filesystem;

void SetDir(char* field, size_t size, const std::string& path) { std::snprintf(field, size, "%s/", path.c_str()); }

class RunwayFlightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlightRun::PrepareGlobals();
        // The airport compiler and the geometry cache write beside their sources: a copy of them.
        for (const char* folder : {"ports", "craft", "textures"})
            fs::copy(fs::path(TOVREK_DATA_DIR) / folder, fs::path(scratch.Path()) / folder, fs::copy_options::recursive);
        SetDir(G.ports_dir, sizeof G.ports_dir, scratch.File("ports"));
        SetDir(G.craft_dir, sizeof G.craft_dir, scratch.File("craft"));
        SetDir(G.texture_dir, sizeof G.texture_dir, scratch.File("textures"));
        SetDir(G.terrain_dir, sizeof G.terrain_dir, std::string(TOVREK_DATA_DIR) + "/terrain");
        ports_compile();
        ports_menu_read();
        ASSERT_GE(G.n_ports, 1);
        G.port_index = 0;
        zephro_terrain_init();
        NewRun();
        ASSERT_GE(G.n_craft_types, 1);
        G.craft_type_index = 0;
    }
    void TearDown() override
    {
        run.reset();
        zephro_terrain_free();
        ports_reset_tiles();
        ports_free_parse();
    }

    // A run of the program's own assembly with the demo geometry loaded.
    void NewRun()
    {
        run.reset();
        run = std::make_unique<FlightRun>();
        run->program.geometry->Load("craftcap.txt", 0);
    }

    // Starts some 60 ft above the runway, 3,000 ft west of its middle, flying east at knots and
    // sinking at sinkFt, and lowers the gear.
    void Approach(double knots, double sinkFt)
    {
        init_state_rec& init = G.init_state;
        init.use = 1;
        init.altitude = 90.0f;
        init.u = static_cast<float>(knots * 1.68);
        init.w = static_cast<float>(sinkFt);
        init.psi = 90.0f;
        init.theta = 3.0f;
        init.engine = 0.3f;
        init.x_offset = -3000;
        ASSERT_TRUE(run->Start());
        zephro_gear_toggle(G.own_craft);
    }

    bool Exploded() const { return G.own_craft && (G.own_craft->status & kStatusExploding); }

    testsupport::ScratchDir scratch;
    std::unique_ptr<FlightRun> run;
};

TEST_F(RunwayFlightTest, FullThrottleFromRestTakesOffAlongTheRunway)
{
    G.init_state.use = 0;
    ASSERT_TRUE(run->Start());
    craft* own = G.own_craft;
    ASSERT_NE(own, nullptr);
    // Set down on the runway, lined up with it, gear down and on the ground.
    ASSERT_TRUE(run->Fly(0.5));
    EXPECT_EQ(3, own->surface);
    EXPECT_NEAR(90.0, run->Output("Psi"), 0.1);
    EXPECT_NEAR(5.0, run->Output("AltAGL"), 0.5);
    EXPECT_EQ(kGearBits, own->system_bits & kGearBits);

    G.throttle = 1.0f;
    double rolled = 0.0;
    for (int s = 0; s < 40; ++s) {
        ASSERT_TRUE(run->Fly(0.5));
        ASSERT_FALSE(Exploded()) << "at " << (s + 1) * 0.5 << " s";
        if (run->Output("AltAGL") < 10.0) {
            EXPECT_EQ(3, own->surface) << "left the runway at " << (s + 1) * 0.5 << " s";
            rolled = run->Output("Rel_Pos_E");
        }
        // Rotate at 140 knots; gear up once climbing.
        if (run->Output("Velocity") > 140.0) G.stick_pitch = 0.6f;
        if (run->Output("AltAGL") > 50.0 && own->gear_command == 1) zephro_gear_toggle(own);
    }
    EXPECT_GT(rolled, 1000.0);
    EXPECT_LT(rolled, 4000.0);
    EXPECT_GT(run->Output("AltAGL"), 200.0);
    EXPECT_NEAR(0.0, run->Output("Rel_Pos_N"), 5.0);
}

TEST_F(RunwayFlightTest, AGentleTouchdownRollsOnAndAHardOneCrashes)
{
    const struct {
        const char* name;
        double sinkFt;
        bool crashes;
    } cases[] = {{"8 ft/s", 8.0, false}, {"200 ft/s", 200.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewRun();
        Approach(150, c.sinkFt);
        craft* own = G.own_craft;
        ASSERT_NE(own, nullptr);
        bool touched = false;
        for (int s = 0; s < 16 && !Exploded(); ++s) {
            ASSERT_TRUE(run->Fly(0.5));
            if (!Exploded() && run->Output("AltAGL") < 10.0) {
                touched = true;
                EXPECT_EQ(3, own->surface);
            }
        }
        EXPECT_EQ(c.crashes, Exploded());
        EXPECT_EQ(!c.crashes, touched);
    }
}

}  // namespace
