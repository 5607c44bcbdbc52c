/*
 * Saves and loads the global settings through real ini files in a scratch directory, then checks
 * what arrived and what was logged. One settings file feeds three places, the global G, the view
 * record and the manager itself, and blocks appended to the manager read and write sections of
 * their own. G is shared by everything in the process, so the table-driven tests call
 * zephro_init_defaults before each load to keep one case from colouring the next. Tests write text
 * or call SaveSettings, load the file, and compare values, file bytes or counts of log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>

#include "platform/Paths.h"
#include "support/FileSizeLimit.h"
#include "support/ManagerSettingsFixture.h"
#include "world/SettingLimits.h"

using testsupport::ScratchDir;

namespace {

// A block that keeps a section of its own in the global settings file.
class GlobalSettingsBlock : public CCodeBlock {
public:
    GlobalSettingsBlock() : CCodeBlock(nullptr, nullptr) { SetLabel("Keeper"); }
    void ReadGlobalSettings(const std::string& file) override
    {
        // Counts how often the manager asks the block to read, so tests can tell a single read
        // from none at all.
        ++reads;
        // The current value doubles as the fallback, so a file without this key leaves the block
        // as it was.
        value = platform::ProfileGetString("Keeper Options", "Value", value, file);
    }
    void WriteGlobalSettings(const std::string& file) override
    {
        platform::ProfileWriteString("Keeper Options", "Value", value, file);
    }
    int reads = 0;
    std::string value = "kept";
};

class GlobalSettings : public testsupport::ManagerSettingsFixture {
protected:
    // The pointer is kept so that tests can inspect the block after the manager has been given it;
    // nothing here deletes it.
    GlobalSettings() { manager.AppendBlock(keeper = new GlobalSettingsBlock); }

    // Loads a settings file made of the given text.
    void LoadText(const std::string& text, const std::string& name = "hand.ini")
    {
        // The 0 means the manager does not adopt this path as its global file, so GetGlobalFile
        // still gives the earlier one.
        manager.LoadSettings(dir.Write(name, text), 0);
    }

    GlobalSettingsBlock* keeper;
};

// Every setting away from its start-up value.
void SetEverything(CCodeBlocks& manager, CViewSettingsRecord& view)
{
    std::strcpy(G.network_handle, "Station Nine");
    // Copies four letters and no terminator. Four is the full length of a port name: a longer one
    // is cut to it on load.
    std::memcpy(G.home_port, "KLAX", 4);
    // The mode files cover three path forms: a drive path with backslashes, a bare name without a
    // folder, and an absolute path with slashes. The bare name is the one that a load completes
    // with the settings file's folder.
    manager.GetModeFiles()[2] = "C:\\sims\\demo.sim.ini";
    manager.GetModeDirectories()[2] = "C:\\sims\\";
    manager.GetModeFiles()[4] = "both.simply.ini";
    manager.GetModeFiles()[5] = "/data/play.ply.ini";
    manager.GetModeDirectories()[5] = "/data/";
    G.feet_to_longitude = 0;
    G.mode = 5;
    G.playback_loop = 1;
    // Sets the view's flag and leaves G.vehicle_smoothing at 0. The two are separate values, and
    // the round trip checks each of them.
    view.SetVehicleSmoothing(1);
    view.maxFrameRate = 45;
    view.SetAntialiasing(1);
    manager.SetUpdatePeriod(5);
    G.charts_flag = 1;
    G.ribbons_flag = 1;
    G.flight_path_width = 2.5f;
    G.sim_craft_type = 3;
    G.selected_port = 2;
    // Fractions such as .5 and .25 are exact in binary and short in decimal, so they survive being
    // written as text and can be compared with EXPECT_EQ.
    G.init_state.altitude = 12345.5f;
    G.init_state.psi = -90.25f;
    G.init_state.x_offset = -4000;
    G.init_state.use_latlon = 1;
    G.init_state.longitude = -122.375;
    G.init_state.latitude = 37.625;
    G.camera_type = 3;
    // Held in radians here but written in degrees, so 1.5 becomes about 85.943669 in the file and
    // comes back with a small rounding error.
    G.orbit_azimuth = 1.5;
    G.orbit_distance = 2000.0;
    G.orbit_elevation = -0.25;
    G.tower_init[1] = 777;
    G.tower_x = -123456;
    G.tower_zoom = 0.75;
    G.chase_gain = 7;
    G.terrain_lod = 5;
    G.terrain_lod_extra = 2;
    G.near_plane = 1.25;
    G.object_scale = 3.0;
    G.light_position[2] = -0.75f;
    G.ambient_scale = 4;
    G.dead_zone[5] = 0.125f;
    G.axis_scale[2] = 3.0f;
    // 0.01 has no exact binary form, which is why this value is later compared with a tolerance.
    G.trim_step[1] = 0.01f;
    G.input_device = 2;
    G.magnetic_correction = -3.5f;
    G.hud_y = 40;
    G.hud_color[3] = 0.5f;
    G.n_user_data = 12;
}

}  // namespace

TEST_F(GlobalSettings, SaveLoadSaveIsByteIdenticalAndRestoresEveryValue)
{
    SetEverything(manager, view);
    const std::string first = dir.File("first.ini");
    ASSERT_EQ(manager.SaveSettings(first), 1);
    // A successful save also makes the saved file the manager's global file.
    EXPECT_EQ(manager.GetGlobalFile(), first);

    // G outlives the first manager's save, so it is wiped and given its defaults again. Without
    // this the checks below would pass on values left over in memory instead of values read from
    // the file.
    zephro_global_clear();
    zephro_init_defaults();
    CViewSettingsRecord freshView;
    CCodeBlocks fresh(nullptr);
    // The view has to be attached before the load, because smoothing, frame rate and antialiasing
    // are stored in it and not in G.
    fresh.SetViewServices(&freshView);
    auto* freshKeeper = new GlobalSettingsBlock;
    // Differs from the saved "kept", so finding "kept" afterwards proves that the block read its
    // section.
    freshKeeper->value = "other";
    fresh.AppendBlock(freshKeeper);
    // The 1 makes the manager adopt the loaded path as its global file, unlike the 0 in LoadText.
    fresh.LoadSettings(first, 1);
    EXPECT_EQ(fresh.GetGlobalFile(), first);

    EXPECT_STREQ(G.network_handle, "Station Nine");
    EXPECT_EQ(std::string(G.home_port), "KLAX");
    EXPECT_EQ(fresh.GetModeFiles()[2], "C:\\sims\\demo.sim.ini");
    EXPECT_EQ(fresh.GetModeDirectories()[5], "/data/");
    EXPECT_EQ(fresh.GetModeFiles()[4], dir.Path() + "/both.simply.ini");  // from the settings file's folder
    EXPECT_EQ(G.feet_to_longitude, 0);
    EXPECT_EQ(G.mode, 5);
    EXPECT_EQ(freshView.vehicleSmoothing, 1);
    EXPECT_EQ(G.vehicle_smoothing, 0);  // "Four Normals" was written from G, after the view's flag
    EXPECT_EQ(freshView.maxFrameRate, 45);
    EXPECT_EQ(freshView.antialiasing, 1);
    EXPECT_EQ(fresh.GetUpdatePeriod(), 5);
    EXPECT_EQ(G.flight_path_width, 2.5f);
    EXPECT_EQ(G.init_state.altitude, 12345.5f);
    EXPECT_EQ(G.init_state.psi, -90.25f);
    EXPECT_EQ(G.init_state.x_offset, -4000);
    EXPECT_EQ(G.init_state.use_latlon, 1);
    EXPECT_EQ(G.init_state.longitude, -122.375);  // "%g": six significant digits
    EXPECT_EQ(G.init_state.latitude, 37.625);
    EXPECT_EQ(G.camera_type, 3);
    EXPECT_NEAR(G.orbit_azimuth, 1.5, 1e-6);
    // The file holds the distance divided by 26.91521512 with six decimals. Rounding there can
    // shift the result by about 0.00001, well inside the tolerance.
    EXPECT_NEAR(G.orbit_distance, 2000.0, 1e-3);
    EXPECT_NEAR(G.orbit_elevation, -0.25, 1e-6);
    EXPECT_EQ(G.tower_init[1], 777);
    EXPECT_EQ(G.tower_x, -123456);
    EXPECT_EQ(G.tower_zoom, 0.75);
    EXPECT_EQ(G.chase_gain, 7);
    EXPECT_EQ(G.terrain_lod, 5);
    EXPECT_EQ(G.terrain_lod_extra, 2);
    EXPECT_EQ(G.near_plane, 1.25);
    EXPECT_EQ(G.object_scale, 3.0);
    EXPECT_EQ(G.light_position[2], -0.75f);
    EXPECT_EQ(G.ambient_scale, 4);
    EXPECT_EQ(G.dead_zone[5], 0.125f);
    EXPECT_EQ(G.axis_scale[2], 3.0f);
    // SetEverything leaves this axis alone, so it shows that the default of 2 also passes through
    // the file unchanged.
    EXPECT_EQ(G.axis_scale[1], 2.0f);
    EXPECT_NEAR(G.trim_step[1], 0.01f, 1e-6);
    EXPECT_EQ(G.input_device, 2);
    EXPECT_EQ(G.magnetic_correction, -3.5f);
    EXPECT_EQ(G.hud_y, 40);
    EXPECT_EQ(G.hud_color[3], 0.5f);
    EXPECT_EQ(G.n_user_data, 12);
    EXPECT_EQ(freshKeeper->value, "kept");

    const std::string second = dir.File("second.ini");
    ASSERT_EQ(fresh.SaveSettings(second), 1);
    // Comparing the bytes also covers saved settings that have no check of their own above, and
    // shows that repeated saving does not make values drift.
    EXPECT_EQ(ScratchDir::Read(second), ScratchDir::Read(first));
}

TEST_F(GlobalSettings, FileHoldsTheSectionsInOrderWithThePartsFormats)
{
    const std::string path = dir.File("order.ini");
    G.tower_x = 1234;
    G.orbit_distance = 2000.0;
    ASSERT_EQ(manager.SaveSettings(path), 1);
    const std::string text = ScratchDir::Read(path);
    const char* const sections[] = {"[General Section]",
                                    "[Indicators Section]",
                                    "[Initialization Section]",
                                    "[Aircraft State Initialization Section]",
                                    "[Camera Section]",
                                    "[Environment Section]",
                                    "[Joystick Section]",
                                    "[HUD Section]",
                                    "[Keeper Options]"};
    // Each search starts where the previous section was found, so a section that exists but stands
    // too early counts as missing.
    size_t at = 0;
    for (const char* section : sections) {
        const size_t next = text.find(section, at);
        ASSERT_NE(next, std::string::npos) << section << " missing or out of order";
        at = next;
    }
    // The newlines at both ends force a match on the whole line, so a longer key or extra digits
    // would fail. Key names are part of the file format, including their odd spelling and the
    // space before "=" in one of them. As a worked value, 2000 / 26.91521512 gives the distance
    // 74.307412.
    const char* const lines[] = {
        "\nHome Port=SFO\n",
        "\nPlayback Initializtion File=No Config File\n",
        "\nFeet to Longitiude Correction=1\n",
        "\nUse Intial Aircraft State Flag=1\n",
        "\nInitial Aircraft Altitude=5000.000000\n",
        "\nUse Lat/Long Settings Flag =0\n",
        "\nInitial Aircraft Longitude=-122.38958\n",  // "%g" would round it to -122.39
        "\nDistance=74.307412\n",
        "\nPylok X Position=1234.000000\n",
        "\nHeight Exxageration=2\n",
        "\nGlobalPerspectiveNear=0.8\n",
        "\nObject Scale=1\n",
        "\nScale Factor Z=1.000000\n",
        "\nMagnetic Correction=11.000000\nHUD Line Width=1.000000\n",
        "\nNumber User Data Entries=20\n",
    };
    for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(GlobalSettings, HandWrittenWindowsFileLoads)
{
    // Puts the reader's tolerance to the test: a comment line, CRLF endings, section and key names
    // in another case, blanks around "=" and a blank before the closing bracket.
    LoadText("; written by hand\r\n"
             "[general section]\r\n"
             "HOME PORT = LAX\r\n"
             "Simulation Initialization File=..\\configs\\demo.sim.ini\r\n"
             "Simulation Initialization Directory=..\\configs\\\r\n"
             "render: vehicle smoothing=-1\r\n"
             "[Camera Section ]\r\n"
             "distance=50.000000\r\n"
             "Pylok X Position=1234.9\r\n"
             "[Aircraft State Initialization Section ]\r\n"
             "use lat/long settings flag =1.7\r\n"
             "[Environment Section]\r\n"
             "Four Normals=2\r\n"
             "Resolution=8\r\n"
             "[Joystick Section]\r\n"
             "Scale Factor Y=4.5\r\n"
             "Scale Factor Z=-1\r\n");
    EXPECT_EQ(std::string(G.home_port), "LAX");
    // The name ends right after its three letters, so neither the carriage return nor padding got
    // into it.
    EXPECT_EQ(G.home_port[3], '\0');
    // The parent folder comes back with its trailing slash, so "configs/" can be appended
    // directly. The "..\" in the file is resolved against the settings file's folder, and the
    // backslashes turn into slashes.
    const std::string parent = platform::PathFolder(dir.Path());
    EXPECT_EQ(manager.GetModeFiles()[2], parent + "configs/demo.sim.ini");
    EXPECT_EQ(manager.GetModeDirectories()[2], parent + "configs/");
    // This switch is on only for numbers above 0, so -1 turns it off.
    EXPECT_EQ(view.vehicleSmoothing, 0);
    EXPECT_EQ(G.vehicle_smoothing, 2);  // "Four Normals" comes later and wins
    // The file's 50 is multiplied by 26.91521512 to give the stored distance.
    EXPECT_NEAR(G.orbit_distance, 1345.760756, 1e-6);
    // The fraction of 1234.9 is dropped, not rounded.
    EXPECT_EQ(G.tower_x, 1234);
    EXPECT_EQ(G.init_state.use_latlon, 1);
    // One number feeds two fields: terrain_lod takes up to 5 and terrain_lod_extra takes the rest,
    // so 8 becomes 5 and 3.
    EXPECT_EQ(G.terrain_lod, 5);
    EXPECT_EQ(G.terrain_lod_extra, 3);
    EXPECT_EQ(G.axis_scale[1], 4.5f);
    EXPECT_EQ(G.axis_scale[2], -1.0f);
    EXPECT_EQ(G.axis_scale[0], 2.0f);
    EXPECT_EQ(keeper->reads, 1);
    EXPECT_EQ(manager.GetGlobalFile(), dir.File("global.ini"));  // a load with 0 keeps the path
}

TEST_F(GlobalSettings, OneKeyChangesOnlyItsTarget)
{
    // Saved as 100 / 26.91521512 = 3.715371, the line that is looked for and swapped below.
    G.orbit_distance = 100.0;
    const std::string before = dir.File("before.ini");
    ASSERT_EQ(manager.SaveSettings(before), 1);
    LoadText("[Camera Section]\nDistance=50.000000\n");
    EXPECT_NEAR(G.orbit_distance, 1345.760756, 1e-6);
    const std::string after = dir.File("after.ini");
    ASSERT_EQ(manager.SaveSettings(after), 1);
    std::string expected = ScratchDir::Read(before);
    const std::string line = "\nDistance=3.715371\n";
    ASSERT_NE(expected.find(line), std::string::npos);
    // The expected file is the earlier one with a single line exchanged. Equal bytes then prove
    // that loading one key left all other saved settings alone.
    expected.replace(expected.find(line), line.size(), "\nDistance=50.000000\n");
    EXPECT_EQ(ScratchDir::Read(after), expected);
}

TEST_F(GlobalSettings, ValuesAreConvertedAndCutAsStored)
{
    struct Case {
        const char* text;
        std::function<void()> check;
    };
    // Whole-number fields cut toward zero, so -99.99 becomes -99, and an azimuth of 90 degrees
    // becomes 1.5707963 radians. Text is cut to its field: four letters for the port, 31
    // characters for the handle. An empty port value is accepted and empties the name.
    const Case cases[] = {
        {"[Environment Section]\nResolution=3\n",
         [] { EXPECT_EQ(G.terrain_lod, 3); EXPECT_EQ(G.terrain_lod_extra, 0); }},
        {"[General Section]\nHome Port=ABCDE\n",
         [] { EXPECT_EQ(std::memcmp(G.home_port, "ABCD", 4), 0); EXPECT_EQ(std::string(G.home_port), "ABCD"); }},
        {"[General Section]\nHome Port=\n", [] { EXPECT_EQ(std::string(G.home_port), ""); }},
        {"[General Section]\nNetwork Handle=0123456789012345678901234567890123456789\n",
         [] { EXPECT_EQ(std::string(G.network_handle), "0123456789012345678901234567890"); }},
        // Switches: any number but 0 is on.
        {"[General Section]\nPlayback Loop=257\nFeet to Longitiude Correction=-1\n",
         [] { EXPECT_EQ(G.playback_loop, 1); EXPECT_EQ(G.feet_to_longitude, 1); }},
        {"[General Section]\nRender: Antialiasing=7\n", [this] { EXPECT_EQ(view.antialiasing, 1); }},
        {"[Camera Section]\nPylok Y Position=-99.99\nAzimuth=90\n",
         [] { EXPECT_EQ(G.tower_y, -99); EXPECT_NEAR(G.orbit_azimuth, 1.5707963, 1e-6); }},
        {"[Camera Section]\nPylok Z Position=1e300\n", [] { (void)G.tower_z; }},  // no overflow trap
        {"[Aircraft State Initialization Section]\nInitial Aircraft Altitude=1e300\n",
         [] { EXPECT_TRUE(std::isfinite(G.init_state.altitude)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cases name just the keys they need, so the others must be back at their defaults before
        // each load.
        zephro_init_defaults();
        LoadText(c.text);
        c.check();
    }
}

TEST_F(GlobalSettings, UnusableValuesAreClampedWithALogLine)
{
    // The refused mode below is expected to leave 2 in place, which means nothing unless 2 is the
    // value at the start.
    ASSERT_EQ(G.mode, 2);
    LoadText("[General Section]\nMinimum Update Period MSec=0\nStart-Up Mode=9\n"
             "[Camera Section]\nType=9\n"
             "[Environment Section]\nResolution=-4\n"
             "[HUD Section]\nNumber User Data Entries=-5\n");
    EXPECT_EQ(manager.GetUpdatePeriod(), 1);
    EXPECT_EQ(G.camera_type, 4);
    EXPECT_EQ(G.terrain_lod, 0);
    EXPECT_EQ(G.terrain_lod_extra, 0);
    EXPECT_EQ(G.n_user_data, 0);
    EXPECT_EQ(G.mode, 2);   // no such mode: the one in use is kept
    // Each bad key must be reported exactly once, whether its value was clamped or refused.
    for (const char* key : {"Minimum Update Period MSec", "Start-Up Mode", "Type", "Resolution", "Number User Data Entries"})
        EXPECT_EQ(Count(std::string("Global setting \"") + key + "\""), 1) << key;

    // Now the upper ends. Resolution 99 is limited to 5 + 5, and the valid mode 5 becomes the
    // value that later refusals must keep.
    LoadText("[General Section]\nStart-Up Mode=5\n[Environment Section]\nResolution=99\n"
             "[HUD Section]\nNumber User Data Entries=100000\n");
    EXPECT_EQ(G.terrain_lod, 5);
    EXPECT_EQ(G.terrain_lod_extra, 5);
    EXPECT_EQ(G.n_user_data, 355);
    EXPECT_EQ(G.mode, 5);
    LoadText("[General Section]\nStart-Up Mode=-1\n");
    EXPECT_EQ(G.mode, 5);
    LoadText("[General Section]\nStart-Up Mode=6\n");
    EXPECT_EQ(G.mode, 5);
    // The refused modes 9, -1 and 6 give one line each; the accepted 5 adds none.
    EXPECT_EQ(Count("Global setting \"Start-Up Mode\""), 3);
    ASSERT_EQ(manager.SaveSettings(dir.File("saved.ini")), 1);
    // The file gets the mode in use, not the refused number that was loaded last.
    EXPECT_EQ(platform::ProfileGetString("General Section", "Start-Up Mode", "", dir.File("saved.ini")), "5");
}

TEST_F(GlobalSettings, ValuesTheProgramCannotUseAreClampedOrRefusedWithOneLogLineARun)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::function<double()> read;
        double used;
        // A null pointer means the value is acceptable and nothing may be logged.
        const char* said;  // the end of the log line
    };
    // The limit is defined in feet while near_plane is held in another unit, so the expected value
    // needs the conversion.
    const double nearestNearPlane = kMinNearPlaneFeet * kNearPlanePerFoot;
    // Numbers outside a range are moved to its nearer end and logged as "used"; text that is no
    // number, or a mode that does not exist, is refused and logged as "kept". Messages quote the
    // file's unit: a distance of 1e300 is reported as 1000000, while memory holds 1000000 *
    // 26.91521512.
    const Case cases[] = {
        {"General Section", "Render: Maximum Frame Rate", "0", [this] { return view.maxFrameRate; }, 1, "; 1 is used"},
        {"General Section", "Render: Maximum Frame Rate", "-5", [this] { return view.maxFrameRate; }, 1, "; 1 is used"},
        {"General Section", "Render: Maximum Frame Rate", "2147483647", [this] { return view.maxFrameRate; }, 100,
         "not a whole number from 1 to 100; 100 is used"},
        {"General Section", "Render: Maximum Frame Rate", "60", [this] { return view.maxFrameRate; }, 60, nullptr},
        {"General Section", "Start-Up Mode", "x", [] { return G.mode; }, 2, "; 2 is kept"},
        {"General Section", "Start-Up Mode", "", [] { return G.mode; }, 2, "; 2 is kept"},
        {"General Section", "Start-Up Mode", "3.5", [] { return G.mode; }, 2, "; 2 is kept"},
        {"General Section", "Start-Up Mode", "7", [] { return G.mode; }, 2, "; 2 is kept"},
        {"Aircraft State Initialization Section", "Initial Aircraft Altitude", "1e308",
         [] { return G.init_state.altitude; }, 100000, "; 100000 is used"},
        {"Aircraft State Initialization Section", "Initial Aircraft Altitude", "nan",
         [] { return G.init_state.altitude; }, 5000, "; 5000 is kept"},
        {"Environment Section", "Visibility", "-3", [] { return G.visibility; }, 0, "; 0 is used"},
        {"Environment Section", "Visibility", "5000", [] { return G.visibility; }, 200, "; 200 is used"},
        {"Initialization Section", "Selected Airport", "2147483647", [] { return G.selected_port; }, 39,
         "; 39 is used"},
        {"Initialization Section", "Selected Airport", "-7", [] { return G.selected_port; }, 0, "; 0 is used"},
        {"Environment Section", "Object Scale", "1e308", [] { return G.object_scale; }, 99, "; 99 is used"},
        {"Environment Section", "GlobalPerspectiveNear", "-1", [] { return G.near_plane; }, nearestNearPlane,
         " is used"},
        {"Environment Section", "GlobalPerspectiveNear", "0.5", [] { return G.near_plane; }, 0.5, nullptr},
        {"Aircraft State Initialization Section", "Initial Aircraft X Offset", "1e300",
         [] { return G.init_state.x_offset; }, 200000, "; 200000 is used"},
        {"Camera Section", "Distance", "1e300", [] { return G.orbit_distance; }, 1e6 * 26.91521512,
         "; 1000000 is used"},
        {"Camera Section", "Distance", "ten", [] { return G.orbit_distance; }, 1345.760756, "is kept"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string setting = std::string(c.key) + "=" + c.value;
        SCOPED_TRACE(setting);
        zephro_init_defaults();
        // The view is not part of G and needs its own reset. 30 differs from the expected 1, 60
        // and 100, so a load that did nothing would be noticed.
        view.maxFrameRate = 30;
        // Cleared for each case, so the counts below see the lines of this case alone.
        CMessageWindowHistory::Instance().Clear();
        const std::string file = dir.Write("bad" + std::to_string(++n) + ".ini",
                                           "[" + std::string(c.section) + "]\n" + setting + "\n");
        // Read at start-up and again when the settings are loaded anew: said once.
        for (int load = 0; load < 2; ++load) manager.LoadSettings(file, 0);
        // The tolerance grows with the expected value: about 0.027 for the largest distance, but
        // 1e-9 for anything up to 1.
        EXPECT_NEAR(c.read(), c.used, 1e-9 * std::max(1.0, std::fabs(c.used)));
        const std::string line = std::string("Global setting \"") + c.key + "\" is \"" + c.value + "\"";
        EXPECT_EQ(Count(line), c.said ? 1 : 0) << History();
        if (c.said) {
            EXPECT_NE(History().find(c.said), std::string::npos) << History();
        }
    }
}

// Settings the program took without a word: a flag that is neither 0 nor 1, a number too long
// for any range, a key given twice. Each is said once however often the file is read.
TEST_F(GlobalSettings, FlagsHugeNumbersAndRepeatedKeysAreSaidOnceARun)
{
    // Far beyond any integer or floating-point range. The log must shorten it to 40 characters
    // followed by dots.
    const std::string digits(100000, '9');
    struct Case {
        const char* what;
        std::string text;  // the file
        std::function<double()> read;
        double used;
        std::string said;  // the whole log line; "" when nothing is said
    };
    const std::string init = "[Aircraft State Initialization Section]\n";
    // For most switches any number but 0 is on, including 256, whose low byte is 0 and would read
    // as off if it were narrowed first. Antialiasing needs a number above 0. With a repeated key
    // the first value wins, and the count ignores case and runs across repeated sections: one
    // entry plus two later ones gives 3.
    const Case cases[] = {
        {"flag 7", init + "Use Intial Aircraft State Flag=7\n", [] { return G.init_state.use; }, 1,
         "Global setting \"Use Intial Aircraft State Flag\" is \"7\", not 0 or 1; 1 is used"},
        {"flag -1 on", "[Environment Section]\nSolid Terrain=-1\n", [] { return G.solid_terrain; }, 1,
         "Global setting \"Solid Terrain\" is \"-1\", not 0 or 1; 1 is used"},
        {"flag -1 off where only above 0 is on", "[General Section]\nRender: Antialiasing=-1\n",
         [this] { return view.antialiasing; }, 0,
         "Global setting \"Render: Antialiasing\" is \"-1\", not 0 or 1; 0 is used"},
        {"flag in a byte", "[General Section]\nPlayback Loop=256\n", [] { return G.playback_loop; }, 1,
         "Global setting \"Playback Loop\" is \"256\", not 0 or 1; 1 is used"},
        {"flag no number", "[HUD Section]\nShow Waterline=yes\n", [] { return G.show_waterline; }, 1,
         "Global setting \"Show Waterline\" is \"yes\", not 0 or 1; 1 is kept"},
        {"flag written as a real", init + "Use Lat/Long Settings Flag =1.000000\n",
         [] { return G.init_state.use_latlon; }, 1, ""},
        {"flag read as a real", init + "Use Lat/Long Settings Flag =7.5\n", [] { return G.init_state.use_latlon; }, 1,
         "Global setting \"Use Lat/Long Settings Flag \" is \"7.5\", not 0 or 1; 1 is used"},
        {"100,000 digits", "[General Section]\nMinimum Update Period MSec=" + digits + "\n",
         [this] { return manager.GetUpdatePeriod(); }, 1000,
         "Global setting \"Minimum Update Period MSec\" is \"" + digits.substr(0, 40) +
             "...\", not a whole number from 1 to 1000; 1000 is used"},
        {"minus 400 digits", init + "Initial Aircraft Altitude=-" + digits.substr(0, 400) + "\n",
         [] { return G.init_state.altitude; }, 0,
         "Global setting \"Initial Aircraft Altitude\" is \"-" + digits.substr(0, 39) +
             "...\", not a number from 0 to 100000; 0 is used"},
        {"1e400", "[Environment Section]\nObject Scale=1e400\n", [] { return G.object_scale; }, 99,
         "Global setting \"Object Scale\" is \"1e400\", not a number from 1 to 99; 99 is used"},
        {"key twice", init + "Initial Aircraft Altitude=3000\ninitial aircraft altitude = nan\n",
         [] { return G.init_state.altitude; }, 3000,
         "\": \"Initial Aircraft Altitude\" is given 2 times in [Aircraft State Initialization Section]; the "
         "first, \"3000\" on line 2, is used"},
        {"key again in a repeated section", init + "Initial Aircraft U=400\n[Camera Section]\nType=1\n" + init +
                                                "Initial Aircraft U=1\nInitial Aircraft U=2\n",
         [] { return G.init_state.u; }, 400,
         "\": \"Initial Aircraft U\" is given 3 times in [Aircraft State Initialization Section]; the first, "
         "\"400\" on line 2, is used"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zephro_init_defaults();
        // Starts switched on, so the case that expects 0 cannot pass without the load having
        // changed it.
        view.antialiasing = 1;
        CMessageWindowHistory::Instance().Clear();
        const std::string file = dir.Write("said" + std::to_string(++n) + ".ini", c.text);
        // Read at start-up and again when the settings are loaded anew: said once.
        for (int load = 0; load < 2; ++load) manager.LoadSettings(file, 0);
        EXPECT_EQ(c.read(), c.used);
        if (c.said.empty()) {
            EXPECT_EQ(History(), "");
            continue;
        }
        // Messages about repeated keys begin with the file's path, which is not known when the
        // table is built. Such entries start with a quote mark and get the path put in front here.
        const std::string line = c.said[0] == '"' ? "Settings file \"" + file + c.said : c.said;
        EXPECT_EQ(Count(line), 1) << History();
        // Counts every message, not just the expected one, so a second complaint about the same
        // value in other words would fail too.
        EXPECT_EQ(Count("\nMESSAGE>> "), 1) << History();
    }
}

TEST_F(GlobalSettings, EmptyOrMissingFileChangesNothing)
{
    G.orbit_distance = 5.0;
    view.vehicleSmoothing = 1;
    // Covers a file without content, a key outside any section, and a path where no file exists.
    for (const std::string& path : {dir.Write("empty.ini", ""), dir.Write("nosections.ini", "Distance=1\r\n"),
                                    dir.File("missing.ini")}) {
        manager.LoadSettings(path, 1);
        // The path is adopted even when there was nothing to read, so a later save can create the
        // file there.
        EXPECT_EQ(manager.GetGlobalFile(), path);
    }
    EXPECT_EQ(G.orbit_distance, 5.0);
    EXPECT_EQ(G.vehicle_smoothing, 0);
    // The block is not asked to read when the file offers no sections.
    EXPECT_EQ(keeper->reads, 0);
}

TEST_F(GlobalSettings, FailedSaveKeepsTheOldFileAndIsReported)
{
    const std::string path = dir.File("kept.ini");
    ASSERT_EQ(manager.SaveSettings(path), 1);
    const std::string old = ScratchDir::Read(path);
    G.hud_x = 1;
    {
        // 256 bytes is less than a full settings file, so the write breaks off partway. The inner
        // scope lifts the limit before the checks run.
        testsupport::FileSizeLimit limit(256);
        EXPECT_EQ(manager.SaveSettings(path), 0);
    }
    EXPECT_EQ(ScratchDir::Read(path), old);
    // The kept settings file is the single entry in the directory.
    EXPECT_EQ(dir.EntryCount(), 1u);  // no stage left behind
    EXPECT_EQ(Count("The settings file could not be saved; the previous file is kept: "), 1);
    // Must stop the test here, because calling back() on an empty list is undefined.
    ASSERT_FALSE(port.Boxes().empty());
    // The reason names the settings file, never the stage it was being written to.
    const std::string box = port.Boxes().back().text;
    EXPECT_NE(box.find("\"" + path + "\": File too large"), std::string::npos) << box;
    EXPECT_EQ(box.find(".saving-"), std::string::npos) << box;
}

TEST_F(GlobalSettings, KeysNoLongerWrittenDisappear)
{
    // One stale entry is a whole section, the other a key inside a section that is still written.
    // A save replaces the file instead of merging into it, so both must go.
    const std::string path = dir.Write("old.ini", "[Stale Section]\r\nOld=1\r\n[HUD Section]\r\nStale Key=2\r\n");
    ASSERT_EQ(manager.SaveSettings(path), 1);
    const std::string text = ScratchDir::Read(path);
    EXPECT_EQ(text.find("Stale"), std::string::npos);
    // The new file has plain newlines throughout, whatever line endings the old one used.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}
