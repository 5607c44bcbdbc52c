// Runways and taxiways as the ground under a craft, and the runway direction for a craft set on it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/MessageReporter.h"
#include "scene/Ports.h"
#include "support/ScratchDir.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

// With 9,830,400 units to a degree, this makes a degree about 365,236 feet.
constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kOriginLat = 37.5, kOriginLon = -122.25;

// A runway rising 20 ft to the north along its 100 ft width, a taxiway, a marking and a runway
// after the marking, which the surface walk never reaches.
const char* kAirport =
    "TST|Test Field:lo# 37.5 -122.25:ca=runway:pt# -1000 -50 0:pt# 1000 -50 0:pt# 1000 50 20:pt# -1000 50 20:cl:\\\n"
    "    :ca=taxiway:pt# 0 100 0:pt# 200 100 0:pt# 200 300 0:pt# 0 300 0:cl:\\\n"
    "    :ca=marking:pt# -10 -1 0:pt# 10 -1 0:pt# 10 1 0:pt# -10 1 0:cl:\\\n"
    "    :ca=runway:pt# 0 -400 0:pt# 200 -400 0:pt# 200 -200 0:pt# 0 -200 0:cl:\n";

class PortsSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        // A tile's slot is its row and column modulo 4, so these must be set before a tile is
        // loaded.
        G.tile_rows = G.tile_cols = 4;
        G.height_exaggeration = 2;
        std::snprintf(G.ports_dir, sizeof G.ports_dir, "%s", dir.Path().c_str());
        dir.Write("portscap.txt", "include \"067_149.ports\"\n");
        dir.Write("067_149.ports", kAirport);
        // Compiling writes the tile file that the next call reads, so the order matters.
        ports_compile();
        ports_load_tile(67, 149);
    }
    void TearDown() override
    {
        ports_reset_tiles();
        ports_free_parse();
    }

    // A craft record at (east, north) feet from the airport's origin, before the ground test.
    static craft At(double eastFt, double northFt)
    {
        craft c{};
        c.Ipos_Y = static_cast<int32_t>((kOriginLat + 90.0) * 9830400.0 + northFt * kUnitsPerFoot);
        // The factor falls linearly from 1 at the equator to 0 at the poles: at 37.5 degrees it is
        // 1 - 37.5 / 90 = 0.5833. It needs y, and x needs it, which fixes the order of these
        // lines.
        c.coslat = static_cast<float>(1.0 - std::fabs(c.Ipos_Y * 1.130280671e-9 - 1.0));
        c.Ipos_X = static_cast<int32_t>((kOriginLon + 180.0) * 9830400.0 + eastFt * kUnitsPerFoot / c.coslat);
        // A marker value: it is still there afterwards if no polygon was found under the craft.
        c.ground_height = -9999;
        return c;
    }

    testsupport::ScratchDir dir;
};

TEST_F(PortsSurfaceTest, RunwaysAndTaxiwaysGiveTheirPlaneHeight)
{
    struct Case {
        const char* name;
        double east, north;
        int surface;
        int32_t height;  // height units, with the height exaggeration
        uint8_t slope;
    };
    // The runway's plane climbs from 0 ft at north = -50 to 20 ft at north = 50. The centre is
    // thus at 10 ft, and north = 49 at 20 x 99 / 100 = 19.8 ft; the exaggeration doubles both.
    const Case cases[] = {
        {"runway centre", 0, 0, 3, static_cast<int32_t>(10 * kUnitsPerFoot * 2), 25},
        {"runway north edge", 500, 49, 3, static_cast<int32_t>(19.8 * kUnitsPerFoot * 2), 25},
        {"taxiway", 100, 200, 4, 0, 0},
        {"runway beyond the marking", 100, -300, 0, -9999, 0},
        {"between the polygons", 0, 70, 0, -9999, 0},
        {"outside the airport", 5000, 0, 0, -9999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft rec = At(c.east, c.north);
        ports_surface(&rec);
        EXPECT_EQ(c.surface, rec.surface);
        EXPECT_NEAR(c.height, rec.ground_height, 2);
        EXPECT_EQ(c.slope, rec.state_pair[1]);
    }
}

TEST_F(PortsSurfaceTest, ACraftSetOnARunwayLinesUpWithIt)
{
    const craft centre = At(0, 0);
    const struct {
        // The runway lies east to west, and the nearer of its two directions wins: 10 is 80
        // degrees from 90 but 100 from 270, so it becomes 90.
        double given, expected;
    } cases[] = {{38.8, 90.0}, {300.0, 270.0}, {10.0, 90.0}, {200.0, 270.0}};
    for (const auto& c : cases) {
        double heading = c.given;
        EXPECT_TRUE(ports_runway_heading(centre.Ipos_X, centre.Ipos_Y, &heading));
        EXPECT_NEAR(c.expected, heading, 0.01) << "from " << c.given;
    }
    const craft taxiway = At(100, 200);
    double heading = 38.8;
    EXPECT_FALSE(ports_runway_heading(taxiway.Ipos_X, taxiway.Ipos_Y, &heading));
    // Off a runway the caller's heading must come back untouched, hence the exact comparison.
    EXPECT_EQ(38.8, heading);
}

TEST_F(PortsSurfaceTest, EmptyTileSlotsLeaveTheGroundToTheTerrain)
{
    // Undoes the load from the setup, so the position that lay on the runway now finds no polygon.
    ports_reset_tiles();
    craft rec = At(0, 0);
    ports_surface(&rec);
    EXPECT_EQ(0, rec.surface);
    EXPECT_EQ(-9999, rec.ground_height);
}

}  // namespace
