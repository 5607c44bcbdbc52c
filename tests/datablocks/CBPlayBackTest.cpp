/*
 * Checks how CBPlayBack offers, loads, runs and charts recordings, with a fake user interface in
 * place of real boxes. The fixture sets up the global state G and the entity database before each
 * test, since both outlive a test. The tests fill m_entities by hand, from a configuration file or
 * from an accepted offer, load the data, then move the play time and read craft records, outputs
 * or chart samples. One test first flies a made-up path through CBRecordData, so recorder and
 * player are checked against each other. Answers to boxes must be queued in ui before the call
 * that asks.
 */
#include "datablocks/CBPlayBack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "datablocks/CBRecordData.h"
#include "platform/ProfileFile.h"
#include "support/FakeUiPort.h"
#include "support/ScratchDir.h"
#include "world/Craft.h"
#include "world/CraftType.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

class PlaybackBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clear comes before the defaults, which it would otherwise wipe, and the values set
        // by hand come last for the same reason. The 20 in G.n_user_data agrees with the 20 user
        // signals per entity that the chart test counts.
        zephro_global_clear();
        zephro_init_defaults();
        zephro_dbm_init();
        G.n_user_data = 20;
        G.n_craft_types = 0;
        G.mode = 5;
    }
    // Empties the entity database, so a craft added here is not met by the next test. G is put
    // back by the next SetUp.
    void TearDown() override { zephro_dbm_init(); }

    // Members are destroyed in reverse order, so ui outlives installed, which refers to it. The
    // blocks are locals of the test bodies and are gone before clock, whose address they were
    // given.
    testsupport::ScratchDir dir;
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    CSimClock clock;
};

// Stands in for the "Environment" block: the outputs a recorder reads, set by the test.
class FlightSource : public CCodeBlock {
public:
    explicit FlightSource(CSimClock* clock) : CCodeBlock(nullptr, clock)
    {
        SetLabel("Environment");
        // A name's place in this list is its output index: ElapsedTime is 0, Alt is 3, Engine is
        // 9. Set and the recorder's ConnectInput go by these indexes, so a changed order would
        // feed the wrong signals without any error. The list must be filled before
        // ParseSignalNames runs.
        m_strOutputNames = "ElapsedTime Rel_Pos_N Rel_Pos_E Alt Phi Theta Psi craftmask craft_type Engine";
        ParseSignalNames();
        SetRate(25);
    }
    // Writes into the output array with no range check, so i must be from 0 to 9.
    void Set(int i, double v) { m_signals.GetOutputs()[i] = v; }
};

}  // namespace

// The last recording offered at START and declined, with no playback file loaded: nothing is left
// to play, so the run does not start, and the user is told why rather than left with no answer.
TEST_F(PlaybackBlockTest, DecliningTheLastRecordingWithNothingElseToPlaySaysWhy)
{
    CBPlayBack player(nullptr, &clock);
    player.SetMode(5);
    player.SetLastRecordedFile(dir.File("RecordData.save.txt"));
    // Only the offer gets a queued answer. The second box is raised within the same IsReady call,
    // after the refusal.
    ui.answers.push_back(kIdNo);
    EXPECT_EQ(player.IsReady(), 0);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Load last data recorded?");
    EXPECT_EQ(ui.boxes[1].text, "Configuration file not specified.");
}

TEST_F(PlaybackBlockTest, TransportCommands)
{
    CBPlayBack b(nullptr, &clock);
    // Steps are one second long here, so command 7 must take the play time from 0 to 1.0.
    G.playback_step = 1.0f;
    b.PlaybackCommand(2);
    EXPECT_EQ(G.playback_speed, 1.0f);
    b.PlaybackCommand(9);   // pause remembers the speed
    EXPECT_EQ(G.playback_speed, 0.0f);
    EXPECT_EQ(G.playback_paused, 1);
    b.PlaybackCommand(7);   // a step keeps the pause
    EXPECT_EQ(b.PlayTime(), 1.0);
    EXPECT_EQ(G.playback_paused, 1);
    b.PlaybackCommand(9);
    EXPECT_EQ(G.playback_speed, 1.0f);
    EXPECT_EQ(G.playback_paused, 0);
    // Each press takes 0.1 off the speed: 1.0 - 12 * 0.1 = -0.2, so it passes through zero to
    // below it. The repeated float subtraction is why the check allows a tolerance.
    for (int i = 0; i < 12; ++i) b.PlaybackCommand(6);   // no bounds
    EXPECT_NEAR(G.playback_speed, -0.2f, 1e-5);
    b.PlaybackCommand(1);
    // No recording is loaded, and the end that command 1 jumps to is then 10 s.
    EXPECT_EQ(b.PlayTime(), 10.0);
    b.PlaybackCommand(7);
    EXPECT_EQ(b.PlayTime(), 10.0);   // not beyond the end
    // Command 0 goes to the start, and the step back that follows must not take the time below 0.
    b.PlaybackCommand(0);
    b.PlaybackCommand(8);
    EXPECT_EQ(b.PlayTime(), 0.0);
}

TEST_F(PlaybackBlockTest, ConfigurationKeysRoundTrip)
{
    const std::string file = dir.File("PlayInit.ply.ini");
    CBPlayBack a(nullptr, &clock);
    a.m_entities.assign(2, CPlaybackEntity(0));
    // With a first argument of 1, Reset maps each dynamics item to the column of its own number,
    // which the loop over 45 items checks after loading. With 0 the items stay unmapped, at column
    // -1, as DynamicsMap[2] shows.
    a.m_entities[0].Reset(1, 1);
    a.m_entities[1].Reset(0, 2);
    CPlaybackEntity& e = a.m_entities[1];
    e.SetPath("flights\\two.save.txt");
    e.TimeType = 1;
    e.DynamicsMap[1].Column = 4;
    e.DynamicsMap[1].Multiplier = -1;
    e.UserMap[3].Column = 9;
    e.UserMap[3].Name = "gear";
    e.SolidGround = 0;
    e.Transparency = 0.5;
    e.RibbonPortColor = 0x123456;
    e.Caption.SetColor(0x00FF8000);
    e.Caption.Text() = "Lead";
    e.Caption.TimeAppear() = 2.5;
    e.Caption.RenderingEnabled() = 1;
    e.Enabled = 0;   // neither the enable flag nor the id codes are stored
    e.TrueEastFeet = 1;   // a recording of this program, taken through "Load last data recorded?"
    e.VelocityInKnots = 1;
    // The block is saved under one section name, but its entities go to sections of their own with
    // "PlayEntity" in the name. That is why loading needs the loop over all section names as well.
    a.SaveSection("Block 8 ", file);

    CBPlayBack b(nullptr, &clock);
    b.LoadSection("Block 8 ", file, 1);
    for (const std::string& s : platform::ProfileSectionNames(file))
        if (s.find("PlayEntity") != std::string::npos) b.LoadSection(s, file, 1);
    ASSERT_EQ(b.m_entities.size(), 2u);
    const CPlaybackEntity& r = b.m_entities[1];
    EXPECT_EQ(r.Path, "flights\\two.save.txt");
    EXPECT_EQ(r.TimeType, 1);
    EXPECT_EQ(r.DynamicsMap[1].Column, 4);
    EXPECT_EQ(r.DynamicsMap[1].Multiplier, -1);
    EXPECT_EQ(r.DynamicsMap[2].Column, -1);
    EXPECT_EQ(r.UserMap[3].Column, 9);
    EXPECT_EQ(r.UserMap[3].Name, "gear");
    EXPECT_EQ(r.SolidGround, 0);
    EXPECT_EQ(r.Transparency, 0.5);
    EXPECT_EQ(r.RibbonPortColor, 0x123456u);
    // The caption's accessors are not const, so reading them through the const reference r takes a
    // cast. Nothing is changed through it.
    EXPECT_EQ(const_cast<CPlaybackEntity&>(r).Caption.GetColor(), 0x00FF8000u);
    EXPECT_EQ(const_cast<CPlaybackEntity&>(r).Caption.Text(), "Lead");
    EXPECT_EQ(const_cast<CPlaybackEntity&>(r).Caption.TimeAppear(), 2.5);
    EXPECT_EQ(r.Enabled, 1);
    EXPECT_EQ(r.TrueEastFeet, 1);
    EXPECT_EQ(b.m_entities[0].TrueEastFeet, 0);
    EXPECT_EQ(r.VelocityInKnots, 1);
    EXPECT_EQ(b.m_entities[0].VelocityInKnots, 0);
    for (int k = 0; k < 45; ++k) EXPECT_EQ(b.m_entities[0].DynamicsMap[static_cast<size_t>(k)].Column, k);
    EXPECT_TRUE(ui.boxes.empty());

    // Bad keys are logged one by one and end in one box; an entity number beyond 501 is refused.
    platform::ProfileWriteString("PlayEntity 3 ", "Entity:502:DataFile", "x", file);
    // The value is multiplier, then column, and the file counts columns from 1 while the map
    // counts from 0: "-1:3" becomes Multiplier -1 and Column 2. This good key must take effect
    // although its neighbours are bad.
    platform::ProfileWriteString("PlayEntity 3 ", "Entity:1:Dyn:time", "-1:3", file);
    platform::ProfileWriteString("PlayEntity 3 ", "Entity:1:Solid Ground", "maybe", file);
    b.LoadSection("PlayEntity 3 ", file, 1);
    EXPECT_EQ(b.m_entities.size(), 2u);
    EXPECT_EQ(b.m_entities[0].DynamicsMap[0].Multiplier, -1);
    EXPECT_EQ(b.m_entities[0].DynamicsMap[0].Column, 2);
    // Two of the three keys are bad, yet the user gets a single box for the whole section.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("Error encountered while loading the playback initialization file"), std::string::npos);
}

// Numbers an entity cannot use are brought into range or refused, each with one log line.
TEST_F(PlaybackBlockTest, EntityNumbersOutOfRangeAreClampedWithOneLogLine)
{
    const std::string file = dir.Write("Bad.ply.ini", "[PlayEntity 1 ]\n"
                                                      "Entity:1:Transparency (%)=1e308\n"
                                                      "Entity:1:Caption:FontSize=0\n"
                                                      "Entity:1:Caption:Scale=nan\n"
                                                      "Entity:1:Caption:ColorText=300:20:x\n");
    CBPlayBack b(nullptr, &clock);
    // The message history is one object shared by all tests, so lines from earlier ones must go
    // before the log is searched.
    CMessageWindowHistory::Instance().Clear();
    // Loading twice must not log twice: the search below looks for each text again after its first
    // place and must find nothing.
    for (int load = 0; load < 2; ++load) b.LoadSection("PlayEntity 1 ", file, 1);
    ASSERT_EQ(b.m_entities.size(), 1u);
    CPlaybackEntity& e = b.m_entities[0];
    EXPECT_EQ(e.Transparency, 1.0);
    EXPECT_EQ(e.Caption.FontSize(), 1);
    // A value that is not a number has no nearest bound, so the scale of a freshly made caption is
    // kept.
    EXPECT_EQ(e.Caption.Scale(), CEntityCaption().Scale());
    // The first colour part sits in the lowest byte. 300 is cut to 255 (FF), 20 stays (14 in hex)
    // and "x" gives 0, hence 0x0014FF. The mask leaves the top byte out of the comparison.
    EXPECT_EQ(e.Caption.GetColor() & 0xFFFFFFu, 0x0014FFu);
    const std::string log = CMessageWindowHistory::Instance().Text();
    for (const char* said : {"\"Entity:1:Transparency (%)\" is \"1e308\", not a number from 0 to 1; 1 is used",
                             "\"Entity:1:Caption:FontSize\" is \"0\", not a whole number from 1 to 200; 1 is used",
                             "\"Entity:1:Caption:Scale\" is \"nan\"", "part 1\" is \"300\"", "part 3\" is \"x\""}) {
        const size_t at = log.find(said);
        EXPECT_NE(at, std::string::npos) << said << "\n" << log;
        EXPECT_EQ(log.find(said, at + 1), std::string::npos) << said << "\n" << log;
    }
}

TEST_F(PlaybackBlockTest, LoopAndEnds)
{
    CBPlayBack b(nullptr, &clock);
    b.m_entities.assign(1, CPlaybackEntity(0));
    b.m_entities[0].Reset(1, 1);
    b.m_entities[0].SetPath(dir.Write("e.save.txt", "0 0\n1 10\n"));
    b.LoadData();
    // The end time comes from the last row's time, 1 s, and the steps below rely on it.
    ASSERT_EQ(b.EndTime(), 1.0);
    b.Reset();
    b.PlaybackCommand(3);
    b.PlaybackCommand(3);   // speed 2
    // Thirty steps of 1/30 s at speed 2 ask for 2 s of a recording that lasts 1 s. Without
    // looping, the play time must stop at the end and the speed drop to 0.
    for (int i = 0; i < 30; ++i) b.Step(1.0 / 30, i / 30.0);
    EXPECT_EQ(b.PlayTime(), 1.0);
    EXPECT_EQ(G.playback_speed, 0.0f);

    G.playback_loop = 1;
    b.PlaybackCommand(2);
    // Cleared by hand, so that a 1 seen afterwards can only have been set by the jump from the end
    // back to the start.
    b.m_bResetPending = 0;
    for (int i = 0; i < 2; ++i) b.Step(1.0 / 30, i / 30.0);
    EXPECT_LT(b.PlayTime(), 0.1);
    EXPECT_EQ(b.m_bResetPending, 1);
    b.Terminate();
    EXPECT_EQ(b.m_entities[0].Craft, nullptr);   // run stop lets go of the records
}

TEST_F(PlaybackBlockTest, RecordedFlightPlaysBackWhereItWasFlown)
{
    // Relative recording switched on in mid-run: the craft starts 1,000 ft north and 2,000 ft
    // east of the run's start point, at latitude 37.5.
    G.feet_to_longitude = 1;   // the reader's default; a recording of ours must not depend on it
    craft* own = zephro_dbm_add(1);
    G.view_craft = own;
    // World positions are whole numbers at 9,830,400 units a degree, counted from the south pole
    // and from longitude -180. Latitude 37.5 gives 127.5 * 9,830,400 = 1,253,376,000, which fits
    // in 32 bits. A foot is 26.91521512 units.
    const double originNorth = (37.5 + 90.0) * 9830400.0, originEast = (-122.25 + 180.0) * 9830400.0;
    auto place = [&](double n, double e) {
        own->Ipos_Y = static_cast<int32_t>(std::lround(originNorth + n * 26.91521512));
        // East-west feet are stretched by 1 / k, where k falls in a straight line from 1 at the
        // equator to 0 at the poles. At latitude 37.5 it is about 0.583, so 2,000 ft east becomes
        // about 3,430 ft worth of units. Ipos_Y must be set first, since k is worked out from it.
        double k = 1.0 - std::fabs(own->Ipos_Y * 1.130280671e-9 - 1.0);
        own->Ipos_X = static_cast<int32_t>(std::lround(originEast + e / k * 26.91521512));
    };

    FlightSource source(&clock);
    CBRecordData recorder(&clock);
    recorder.SetDataFile(dir.File("RecordData.save.txt"));
    for (int i = 0; i < 10; ++i) recorder.ConnectInput(&source, i, i);
    source.Reset();
    recorder.Reset();

    struct State {
        double t, n, e, alt, phi, theta, psi;
    };
    auto at = [](double t) {
        // The heading passes 360 at t = 10 / 12 = 0.83 s, inside the recorded two seconds, so the
        // jump back to 0 is covered too.
        return State{t, 1000 + 300 * t, 2000 + 150 * t, 4000 + 20 * t, 10 * std::sin(t), 3.0, std::fmod(350 + 12 * t, 360.0)};
    };
    // Signals and craft position must describe the same moment when the recorder steps, so both
    // are set together.
    auto feed = [&](const State& s) {
        const double values[10] = {s.t, s.n, s.e, s.alt, s.phi, s.theta, s.psi, 4294838271.0, 0, 90};
        for (int i = 0; i < 10; ++i) source.Set(i, values[i]);
        place(s.n, s.e);
    };
    feed(at(0));
    // This step runs with recording still off. The recorder thus knows the run before its first
    // sample, and flown begins only at t = 0.08 s.
    recorder.Step(0.04, 0.0);
    feed(at(0.04));
    recorder.SetActive(1);   // switched on in mid-run
    std::vector<State> flown;
    for (int i = 2; i <= 50; ++i) {
        State s = at(i * 0.04);
        feed(s);
        recorder.Step(0.04, s.t);
        flown.push_back(s);
    }
    recorder.Terminate();
    // Reading the flag also clears it, so a recording is handed over once.
    ASSERT_EQ(recorder.TakeRecordedFlag(), 1);
    EXPECT_EQ(recorder.TakeRecordedFlag(), 0);

    // Hand-over as the manager does it, and the offer accepted.
    CBPlayBack player(nullptr, &clock);
    player.SetMode(5);
    player.SetLastRecordedFile(recorder.GetRecordFile() + recorder.GetDataFile());
    ui.answers.push_back(kIdYes);
    EXPECT_EQ(player.IsReady(), 1);
    ASSERT_EQ(player.m_entities.size(), 1u);
    zephro_dbm_init();
    G.view_craft = nullptr;
    player.Reset();
    ASSERT_EQ(G.run_state, 6);
    craft* rec = player.m_entities[0].Craft;
    ASSERT_NE(rec, nullptr);

    // Play time counts from the recorder's start time, not from the first sample. The sum in the
    // loop therefore comes to s.t - m_dStartTime, which lands on the moment each sample was taken.
    const double t0 = flown.front().t - recorder.m_dStartTime;
    for (const State& s : flown) {
        player.SetPlayTime(s.t - flown.front().t + t0);
        player.FrameUpdate();
        place(s.n, s.e);
        EXPECT_NEAR(rec->Ipos_Y, own->Ipos_Y, 2) << s.t;
        EXPECT_NEAR(rec->Ipos_X, own->Ipos_X, 3) << s.t;   // a few world units: the file's six digits
        EXPECT_NEAR(rec->Ipos_Z, s.alt * 26.91521512, 30) << s.t;
        // Angles are stored with 65,536 units to the full circle, which is 182.0444444 a degree.
        // The allowed 2 units are about a hundredth of a degree.
        EXPECT_NEAR(rec->ang[1], s.phi * 182.0444444, 2) << s.t;
        EXPECT_NEAR(rec->ang[0], s.theta * 182.0444444, 2) << s.t;
        const int heading = static_cast<int16_t>(rec->ang[2]);
        // Heading is stored with its sign turned round, and the cut to 16 bits wraps it. For 350
        // degrees, -63,715 becomes 1,821, which is 10 degrees. Both sides get the same cut, so the
        // wrap cannot spoil the comparison.
        EXPECT_NEAR(heading, static_cast<int16_t>(static_cast<int32_t>(-s.psi * 182.0444444)), 3) << s.t;
    }
}

TEST_F(PlaybackBlockTest, FailedRecordingIsNotOffered)
{
    craft* own = zephro_dbm_add(1);
    G.view_craft = own;
    CBRecordData recorder(&clock);
    recorder.SetDataFile(dir.File("no/such/folder/RecordData.save.txt"));
    recorder.Reset();
    recorder.SetActive(1);
    // One sample is taken without trouble. The missing folder is only met when Terminate comes to
    // write.
    recorder.Step(0.04, 0.04);
    recorder.Terminate();
    EXPECT_EQ(recorder.TakeRecordedFlag(), 0);
    EXPECT_EQ(recorder.m_samples.size(), 1u);   // the samples stay
}

TEST_F(PlaybackBlockTest, DemoConfigurationPlaysTwoCraft)
{
    const std::string folder = std::string(TOVREK_DATA_DIR) + "/playback";
    ASSERT_EQ(::chdir(folder.c_str()), 0);   // the mode's folder, as the manager sets it
    CBPlayBack b(nullptr, &clock);
    b.SetMode(5);
    // Entities are cleared before the sections are read, and LoadData comes after them because the
    // sections name the files it loads. Only then can IsReady and Reset find something to play.
    b.ClearData(1);
    for (const std::string& s : platform::ProfileSectionNames("demo.ply.ini")) b.LoadSection(s, "demo.ply.ini", 1);
    b.LoadData();
    ASSERT_EQ(b.m_entities.size(), 2u);
    EXPECT_EQ(b.IsReady(), 1);
    EXPECT_GT(b.EndTime(), 100.0);
    EXPECT_TRUE(ui.boxes.empty());
    b.Reset();
    ASSERT_EQ(G.run_state, 6);
    for (const CPlaybackEntity& e : b.m_entities) ASSERT_NE(e.Craft, nullptr);
    b.SetPlayTime(20.0);
    b.FrameUpdate();
    const craft* lead = b.m_entities[0].Craft;
    const craft* wing = b.m_entities[1].Craft;
    // Dividing by the units per foot turns the height back into feet, with one foot of tolerance.
    // The craft are placed by FrameUpdate, not by SetPlayTime alone.
    EXPECT_NEAR(lead->Ipos_Z / 26.91521512, 3000.0, 1.0);
    EXPECT_NEAR(wing->Ipos_Z / 26.91521512, 3100.0, 1.0);
    EXPECT_NE(lead->Ipos_X, wing->Ipos_X);   // the wingman trails
}

TEST_F(PlaybackBlockTest, PlayedCraftTakeTheirLandingLimitsAndRadiusFromTheirCraftType)
{
    const std::string folder = std::string(TOVREK_DATA_DIR) + "/playback";
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    craft_type_rec jet{};
    craft_type_defaults(jet);
    jet.wh = 1200.0f;
    craft_type_rec* types[1] = {&jet};
    G.craft_types = types;
    // With a single type in the table, both played craft must end up with it.
    G.n_craft_types = 1;
    // The hook gives every type the radius 21.5, so that number on a craft shows that its radius
    // was asked for and not left over.
    EntityDatabaseHooks().geometry_radius = [](const craft_type_rec*) { return 21.5f; };
    // Records come back from the free list as the last craft left them.
    craft* used[2] = {zephro_dbm_add(1), zephro_dbm_add(1)};
    for (craft* old : used) {
        old->fuel_weight = 9000.0f;
        old->store_weight = 0.0f;
        old->radius = 0.0f;
        zephro_dbm_delete(old);
    }
    CBPlayBack b(nullptr, &clock);
    b.SetMode(5);
    b.ClearData(1);
    for (const std::string& s : platform::ProfileSectionNames("demo.ply.ini")) b.LoadSection(s, "demo.ply.ini", 1);
    b.LoadData();
    b.Reset();
    ASSERT_EQ(b.m_entities.size(), 2u);
    for (const CPlaybackEntity& e : b.m_entities) {
        ASSERT_NE(e.Craft, nullptr);
        EXPECT_EQ(e.Craft->geom, &jet);
        EXPECT_EQ(e.Craft->fuel_weight, 1.0f);
        EXPECT_EQ(e.Craft->store_weight, 1200.0f);
        EXPECT_EQ(e.Craft->radius, 21.5f);
    }
    // The hooks and the type table are global, while jet and types are locals of this test. They
    // are unhooked here so that G does not keep pointers to them.
    zephro_dbm_reset_hooks();
    G.craft_types = nullptr;
    G.n_craft_types = 0;
}

TEST_F(PlaybackBlockTest, OutputsFollowTheirEntitiesAndRewrittenFiles)
{
    // Three entities, the second disabled: its names stay, and the third's values still go to
    // the outputs named after the third.
    CBPlayBack b(nullptr, &clock);
    b.SetMode(4);
    b.m_entities.assign(3, CPlaybackEntity(0));
    const std::string path = dir.Write("f.save.txt", "0 100\n1 200\n");
    for (int k = 0; k < 3; ++k) {
        CPlaybackEntity& e = b.m_entities[static_cast<size_t>(k)];
        e.Reset(0, k + 1);
        e.DynamicsMap[0].Column = 0;
        e.DynamicsMap[kSlotAlpha].Column = 1;
        e.SetPath(path);
    }
    b.m_entities[1].Enabled = 0;
    b.LoadData();
    // Output 0 belongs to no entity, then come two for each: 1 + 3 * 2 = 7. The third entity's
    // time and alpha are thus at 5 and 6, even with the second one disabled.
    ASSERT_EQ(b.GetOutputCount(), 7);
    EXPECT_EQ(b.GetOutputName(5), "3:time");
    EXPECT_EQ(b.GetOutputName(6), "3:alpha");
    b.UpdateOutputs(0.5, 0, false);
    // Half way between the rows 100 and 200 lies 150.
    EXPECT_EQ(b.GetOutputs()[2], 150.0);
    EXPECT_EQ(b.GetOutputs()[4], 0.0);    // the disabled entity writes nothing
    EXPECT_EQ(b.GetOutputs()[6], 150.0);

    // A file rewritten during a mode-4 run is read again at the next compute step.
    dir.Write("f.save.txt", "0 1000\n1 2000\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Both writes can fall within the same second, which would leave st_mtime as it was. Moving it
    // on by 5 s makes the change visible at once.
    struct utimbuf times {st.st_atime, st.st_mtime + 5};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    b.UpdateOutputs(0.5, 0, false);
    EXPECT_EQ(b.GetOutputs()[6], 1500.0);
}

// ---- chart series ------------------------------------------------------------------------------

namespace {

// An entity over a file of rows "time x gear": time in column 1, x in column 2 and the first user
// item, "gear", in column 3.
CPlaybackEntity ChartEntity(const std::string& path, int number)
{
    CPlaybackEntity e(0);
    e.Reset(0, number);
    e.SetPath(path);
    // The map counts columns from 0, so 0, 1 and 2 are the first three columns of the file.
    e.DynamicsMap[kSlotTime].Column = 0;
    e.DynamicsMap[kItemX].Column = 1;
    e.UserMap[0].Column = 2;
    e.UserMap[0].Name = "gear";
    return e;
}

// A playback block with one chart entity over a file of the given rows, loaded.
std::unique_ptr<CBPlayBack> ChartBlock(const std::string& file, const char* rows, CSimClock& clock)
{
    // The unnamed stream is closed at the end of this statement, so the rows are on file before
    // LoadEntities reads them.
    std::ofstream(file) << rows;
    auto b = std::make_unique<CBPlayBack>(nullptr, &clock);
    b->m_entities.push_back(ChartEntity(file, 1));
    // EXPECT is used because the ASSERT macros can only return from a function of type void.
    EXPECT_EQ(b->LoadEntities(), 1);
    return b;
}

// Returns null if no signal has the name. The callers use the result unchecked, and look a signal
// up again after a reload instead of keeping the old pointer.
CPlaybackChartSignal* FindSignal(CBPlayBack& b, const std::string& name)
{
    for (auto& list : b.GetChartData().m_entitySignals)
        for (CPlaybackChartSignal& signal : list)
            if (signal.GetName() == name) return &signal;
    return nullptr;
}

}  // namespace

TEST_F(PlaybackBlockTest, ChartSamplesInterpolateTheRowsOnATenMillisecondGrid)
{
    // x runs 100 -> 200 between 0.5 s and 1.5 s, then 200 -> 0 until the last row at 2.5 s.
    const std::string file = dir.File("chart.save.txt");
    std::unique_ptr<CBPlayBack> block = ChartBlock(file, "0.5 100 1\n1.5 200 2\n2.5 0 3\n", clock);
    CBPlayBack& b = *block;

    CPlaybackChartData& data = b.GetChartData();
    ASSERT_EQ(data.GetEntityCount(), 1);
    ASSERT_EQ(data.m_entitySignals[0].size(), static_cast<size_t>(kPlaybackDynamicsItems) + 20u);
    EXPECT_EQ(data.m_entitySignals[0][kItemX].GetName(), "[1]x");
    EXPECT_EQ(data.m_entitySignals[0][kPlaybackDynamicsItems].GetName(), "[1]gear");
    EXPECT_EQ(data.m_entitySignals[0][kItemX].GetSource(), 0);

    // The time axis: 250 samples from 0, each the one before plus 0.01.
    const std::vector<double>& axis = data.m_entitySignals[0][0].m_values;
    ASSERT_EQ(axis.size(), 250u);
    EXPECT_EQ(axis[0], 0.0);
    EXPECT_NEAR(axis[249], 2.49, 1e-9);
    EXPECT_EQ(data.GetTimeAxis(), axis.data());

    // A signal plotted in three charts is sampled once, from the axis' second sample on.
    CPlaybackChartSignal& x = *FindSignal(b, "[1]x");
    for (int slot : {0, 3, 7}) x.SetInChart(slot, 1);
    FindSignal(b, "[1]gear")->SetInChart(1, 1);
    b.AddChartColumns();
    // Value i belongs to the time (i + 1) * 0.01, so index 99 is t = 1.00 s: 100 + 0.5 * 100 =
    // 150. Sampling once for each of the three charts would have given 747 values.
    ASSERT_EQ(x.m_values.size(), 249u);
    EXPECT_EQ(x.m_values[0], 100.0) << "before the first row: its value";
    EXPECT_NEAR(x.m_values[99], 150.0, 1e-9) << "t = 1.00 s";
    EXPECT_NEAR(x.m_values[199], 100.0, 1e-9) << "t = 2.00 s";
    EXPECT_NEAR(x.m_values[224], 50.0, 1e-9) << "t = 2.25 s";
    EXPECT_NEAR(FindSignal(b, "[1]gear")->m_values[99], 1.5, 1e-9) << "the user item after the 45 dynamics items";
    data.BuildChartLists();
    EXPECT_EQ(data.GetSeriesCount(3), 1);
    // The chart refers to the signal's own values and holds no copy, so the signal must outlive
    // the chart lists.
    EXPECT_EQ(data.GetSeries(3)[0].m_pValues, &x.m_values);
    EXPECT_EQ(data.m_nSampleCount, 249);

    // Past the last row a sample is 0.
    std::ofstream(file) << "0 0 0\n1 10 0\n";
    // Asks for the rewritten file to be read again by the next LoadEntities.
    b.m_entities[0].ForceReload = 1;
    b.m_entities.push_back(ChartEntity(dir.File("long.save.txt"), 2));
    std::ofstream(dir.File("long.save.txt")) << "0 0 0\n3 30 0\n";
    ASSERT_EQ(b.LoadEntities(), 1);
    FindSignal(b, "[1]x")->SetInChart(0, 1);
    b.AddChartColumns();
    const std::vector<double>& shortX = FindSignal(b, "[1]x")->m_values;
    // The longer entity sets the axis for both: 3 s make 300 samples, so 299 values. Index 150 is
    // t = 1.51 s, past the short file's last row at 1 s.
    ASSERT_EQ(shortX.size(), 299u);
    EXPECT_NEAR(shortX[49], 5.0, 1e-9);
    EXPECT_EQ(shortX[150], 0.0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PlaybackBlockTest, ChartedColumnTheEntityNoLongerHasIsReported)
{
    std::unique_ptr<CBPlayBack> block = ChartBlock(dir.File("chart.save.txt"), "0 1 0\n1 2 0\n", clock);
    CBPlayBack& b = *block;
    CPlaybackChartSignal& gear = *FindSignal(b, "[1]gear");
    gear.SetInChart(0, 1);
    // The signal was named when the entity was loaded. Renaming the item afterwards leaves the
    // charted name without a column to match.
    b.m_entities[0].UserMap[0].Name = "flaps";
    b.AddChartColumns();
    EXPECT_TRUE(gear.m_values.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "While adding chart columns, could not find column label: gear");
}

TEST_F(PlaybackBlockTest, ChartTimeAxisIsBoundedWhateverTheFileSays)
{
    // Times of day, as some recorders write them: the end time is far beyond the data's span.
    std::unique_ptr<CBPlayBack> b = ChartBlock(dir.File("clock.save.txt"), "43200 1 0\n43260 2 0\n", clock);
    // An end time of 43,260 s would take 4,326,000 samples at 10 ms, though the rows span only 60
    // s. The limit holds the axis to 7,200 s.
    EXPECT_EQ(b->GetChartData().m_entitySignals[0][0].m_values.size(), static_cast<size_t>(CBPlayBack::kMaxChartSamples));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("time axis stops at 7200 s"), std::string::npos) << ui.boxes[0].text;
}

TEST_F(PlaybackBlockTest, ChartSamplingStepAndInterpolation)
{
    // The step rounds down to a power of ten until it divides the one before, and never below 1 ms.
    struct StepCase {
        std::vector<double> steps;
        double result;
    };
    const StepCase steps[] = {{{0.05, 0.03}, 0.001}, {{0.05, 0.025}, 0.025}, {{0.1, 0.05}, 0.05},
                              {{0.02}, 0.02},        {{0.0001}, 0.001},      {{0.04, 0.05}, 0.04}};
    for (const StepCase& c : steps) {
        // DBL_MAX means that no step has been seen yet. A later step that is larger changes
        // nothing: 0.04 followed by 0.05 stays 0.04.
        double minStep = DBL_MAX;
        for (double s : c.steps) minStep = CBPlayBack::NextMinStep(minStep, s);
        EXPECT_DOUBLE_EQ(minStep, c.result) << c.steps.size() << " steps, last " << c.steps.back();
    }

    struct Case {
        double t0, t1, t, y0, y1, y;
    };
    // The first case has two rows at the same time and must give the later value instead of
    // dividing by zero. Outside the rows the nearer value is held, and 1.25 gives 10 + 0.25 * 10 =
    // 12.5.
    const Case cases[] = {{1, 1, 5, 2, 3, 3},  {1, 2, 2, 10, 20, 20}, {1, 2, 3, 10, 20, 20},
                          {1, 2, 1, 10, 20, 10}, {1, 2, 0, 10, 20, 10}, {1, 2, 1.25, 10, 20, 12.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CBPlayBack::InterpolateSample(c.t0, c.t1, c.t, c.y0, c.y1), c.y) << c.t0 << " " << c.t1 << " " << c.t;
}

TEST_F(PlaybackBlockTest, AUserItemNamedWithABlankIsOneOutput)
{
    CBPlayBack b(nullptr, &clock);
    b.m_entities.assign(1, CPlaybackEntity(0));
    b.m_entities[0].Reset(1, 1);
    b.BuildOutputNames();
    const int before = b.GetOutputCount();
    b.m_entities[0].UserMap[0].Column = 3;
    // Output names are kept as one list parted by blanks, so a blank inside a name would make two
    // outputs of it. It is replaced by an underscore.
    b.m_entities[0].UserMap[0].Name = "my value";
    b.BuildOutputNames();
    ASSERT_EQ(b.GetOutputCount(), before + 1);
    EXPECT_EQ(b.GetOutputName(before), "1:my_value");
}
