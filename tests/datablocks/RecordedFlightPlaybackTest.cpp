// A flight recorded and played back through the program's own assembly: the HUD of the played
// craft shows what the pilot saw at the same moment, and a pause in the recorded run shows as the
// craft standing still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "datablocks/CBPlayBack.h"
#include "datablocks/CBRecordData.h"
#include "scene/Hud.h"
#include "scene/SceneTransforms.h"
#include "support/DemoAirport.h"
#include "support/FakeUiPort.h"
#include "support/FlightRun.h"
#include "support/ScratchDir.h"
#include "world/Craft.h"

namespace {

// What the HUD shows, read back from its texts, and where the viewed craft is.
struct Seen {
    double t = 0.0;   // simulation time in flight, playback time when played
    double speed = 0.0, altitude = 0.0, load = 0.0, heading = 0.0, climb = 0.0;
    int32_t x = 0, y = 0, z = 0;
};

Seen ReadTheHud(double t)
{
    G.head_azimuth = G.head_elevation = 0;   // the pilot looks ahead, through the HUD
    zephro_hud_update();
    Seen s;
    s.t = t;
    s.speed = std::atof(G.hud_speed_text);
    s.altitude = std::atof(G.hud_alt_text);
    s.load = std::atof(G.hud_g_text + 2);   // " G  1.2"
    s.climb = std::atof(G.hud_vs_text);      // feet per minute
    s.heading = static_cast<uint16_t>(-G.hud_heading_offset) / 182.0444444;
    s.x = G.view_craft->Ipos_X;
    s.y = G.view_craft->Ipos_Y;
    s.z = G.view_craft->Ipos_Z;
    return s;
}

double DegreesApart(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

double FeetApart(const Seen& a, const Seen& b)
{
    const double east = (double(a.x) - b.x) * G.view_craft->coslat, north = double(a.y) - b.y, up = double(a.z) - b.z;
    return std::sqrt(east * east + north * north + up * up) / 26.91521512;
}

class RecordedFlightPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlightRun::PrepareGlobals();
        airport.emplace();
        run = std::make_unique<FlightRun>();
        run->program.geometry->Load("craftcap.txt", 0);
        ASSERT_GE(G.n_craft_types, 1);
        G.craft_type_index = 0;
        G.view_width = 800;
        G.view_height = 600;
        G.view_center_x = 400;
        G.view_center_y = 300;
        zephro_view_matrices();
        recorder = dynamic_cast<CBRecordData*>(run->manager.GetRecordDataBlock());
        player = dynamic_cast<CBPlayBack*>(run->manager.GetPlaybackBlock());
        ASSERT_TRUE(recorder && player);
        recorder->SetDataFile(dir.File("RecordData.save.txt"));
    }
    void TearDown() override
    {
        run.reset();
        airport.reset();
    }

    // Starts a recorded run 3,000 ft up at 400 knots heading east, the stick neutral.
    void StartRecordedFlight()
    {
        init_state_rec& init = G.init_state;
        init.use = 1;
        init.altitude = 3000.0f;
        init.u = static_cast<float>(400 * 1.68);
        init.psi = 90.0f;
        init.theta = 2.0f;
        init.engine = 0.8f;
        run->manager.SetRecording(1);
        ASSERT_TRUE(run->Start());
        ASSERT_EQ(G.view_craft, G.own_craft);
    }

    // Flies seconds, reading the HUD after every frame.
    void FlyAndWatch(double seconds, std::vector<Seen>& seen)
    {
        for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) {
            ASSERT_TRUE(run->Fly(0.02));
            seen.push_back(ReadTheHud(run->Output("ElapsedTime")));
        }
    }

    // Stops the run, which writes the recording, and starts its playback as the program offers
    // it: "Load last data recorded?" answered yes.
    void PlayTheRecording()
    {
        run->manager.Stop();
        ASSERT_EQ(recorder->TakeRecordedFlag(), 1);
        {
            std::lock_guard<std::recursive_mutex> lock(WorldLock());
            zephro_dbm_delete_local();
            G.own_craft = G.view_craft = nullptr;
        }
        G.mode = 5;
        player->SetMode(5);
        player->SetLastRecordedFile(recorder->LastRecordedFile());
        ui.answers.push_back(kIdYes);
        ASSERT_EQ(player->IsReady(), 1);
        ASSERT_EQ(ui.boxes.back().text, "Load last data recorded?");
        player->Reset();
        ASSERT_NE(G.view_craft, nullptr);
    }

    Seen PlayedAt(double t)
    {
        player->SetPlayTime(t);
        player->FrameUpdate();
        return ReadTheHud(t);
    }

    testsupport::ScratchDir dir;
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    std::optional<testsupport::DemoAirport> airport;
    std::unique_ptr<FlightRun> run;
    CBRecordData* recorder = nullptr;
    CBPlayBack* player = nullptr;
};

}  // namespace

// The HUD's speed, altitude, heading and load factor of the played craft equal, within 1 %, what
// the HUD showed in flight at the same time: the recording's speed is in knots, the HUD's in feet
// per second.
TEST_F(RecordedFlightPlaybackTest, ThePlayedHudShowsWhatWasFlownAtTheSameTime)
{
    StartRecordedFlight();
    std::vector<Seen> flown;
    // Rolled into a bank, then pulled round the turn.
    G.stick_roll = 0.3f;
    FlyAndWatch(1.0, flown);
    G.stick_roll = 0.0f;
    G.stick_pitch = 0.4f;
    FlyAndWatch(4.0, flown);
    ASSERT_GT(flown.back().speed, 600.0);
    ASSERT_GT(DegreesApart(flown.back().heading, flown.front().heading), 5.0) << "the craft should turn";
    ASSERT_GT(std::max_element(flown.begin(), flown.end(), [](const Seen& a, const Seen& b) { return a.load < b.load; })->load, 1.5);
    PlayTheRecording();

    for (size_t i = 2; i < flown.size(); i += 10) {
        const Seen& f = flown[i];
        const Seen p = PlayedAt(f.t);
        SCOPED_TRACE(testing::Message() << "at " << f.t << " s");
        EXPECT_NEAR(p.speed, f.speed, 0.01 * f.speed);
        EXPECT_NEAR(p.altitude, f.altitude, 0.01 * f.altitude);
        EXPECT_NEAR(p.load, f.load, std::max(0.01 * f.load, 0.1));   // the text's one decimal
        EXPECT_LT(DegreesApart(p.heading, f.heading), 1.0);
        EXPECT_NEAR(p.climb, f.climb, std::max(0.01 * std::abs(f.climb), 50.0));   // shown in tens
        EXPECT_LT(FeetApart(p, f), 5.0);
    }
}

// A pause in the recorded run: the played craft stands where the pause held it, for as long, and
// after it the HUD again shows what was flown at the same time.
TEST_F(RecordedFlightPlaybackTest, APauseInTheRecordedRunShowsAsTheCraftStandingStill)
{
    StartRecordedFlight();
    std::vector<Seen> before, during, after;
    FlyAndWatch(2.0, before);
    run->manager.GetPaused() = 1;
    FlyAndWatch(10.0, during);
    run->manager.GetPaused() = 0;
    FlyAndWatch(2.0, after);
    ASSERT_LT(FeetApart(during.front(), during.back()), 0.1) << "the flown craft stood still";
    const double pauseStart = before.back().t, pauseEnd = after.front().t;
    ASSERT_GT(pauseEnd - pauseStart, 10.0);
    PlayTheRecording();

    // Standing still from soon after the pause began until just before it ended, no more than
    // one sample's travel from where the pause held the flown craft.
    const Seen first = PlayedAt(pauseStart + 0.1);
    for (double t = pauseStart + 0.1; t < pauseEnd - 0.1; t += 0.5) {
        const Seen p = PlayedAt(t);
        SCOPED_TRACE(testing::Message() << "at " << t << " s");
        EXPECT_LT(FeetApart(p, first), 0.1);
        EXPECT_LT(FeetApart(p, during.front()), 30.0);
    }
    for (const Seen& f : after) {
        const Seen p = PlayedAt(f.t);
        SCOPED_TRACE(testing::Message() << "at " << f.t << " s");
        EXPECT_NEAR(p.speed, f.speed, 0.01 * f.speed);
        EXPECT_LT(FeetApart(p, f), 30.0);
    }
}
