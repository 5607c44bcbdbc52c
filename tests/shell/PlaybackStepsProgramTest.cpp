// The README's steps for playing the demo playback and for capturing a video, followed in the real
// program on a copy of the demo data under a virtual X server, through its menus, buttons and keys:
// START leaves the playback standing, play (Page Up, or the button) sets the jets flying, and a
// video captured after play shows them moving.
#include "datablocks/CBSaveVideo.h"
#include "manager/CodeBlocks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/Locale.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/AviReader.h"
#include "support/DemoProgram.h"
#include "support/MenuSteps.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

using testsupport::Choose;
using testsupport::PumpFrames;
using testsupport::PumpUntil;

namespace {

#define RERUN_UNDER_XVFB(name) TOVREK_RERUN_UNDER_XVFB("PlaybackStepsProgramTest." name)

// The program on its own copy of the demo data, in Playback mode on the demo playback as the README
// opens it: Mode > Playback, then File > Playback Init > Open... A message box fails the test.
class DemoPlayback {
public:
    DemoPlayback()
    {
        EXPECT_TRUE(m_app.InitInstance());
        Choose(Frame(), {"Mode", "Playback"});
        testsupport::ChooseFileInNextDialog((m_demo.Data() / "playback" / "demo.ply.ini").string());
        Choose(Frame(), {"File", "Playback Init", "Open..."});
    }
    ~DemoPlayback()
    {
        for (const std::string& text : m_boxes.texts) ADD_FAILURE() << "unexpected message box: " << text;
        Frame().close();
    }
    CMainFrame& Frame() { return *m_app.MainFrame(); }
    CSkerrowView& View() { return *m_app.View(); }
    CBSaveVideo& Video() { return *dynamic_cast<CBSaveVideo*>(View().GetCodeBlocks()->GetSaveVideoBlock()); }
    const std::filesystem::path& Data() const { return m_demo.Data(); }

private:
    testsupport::DemoCopy m_demo;
    testsupport::ProgramApplication m_application;
    testsupport::BoxWatcher m_boxes;
    CSkerrowApp m_app{"tovrek"};
};

// Where the viewed craft (the lead jet) is: world units east and north.
std::pair<double, double> Viewed()
{
    return G.view_craft ? std::pair<double, double>{G.view_craft->Ipos_X * G.view_craft->coslat, G.view_craft->Ipos_Y}
                        : std::pair<double, double>{0.0, 0.0};
}

double FeetBetween(std::pair<double, double> a, std::pair<double, double> b)
{
    return std::hypot(a.first - b.first, a.second - b.second) / 26.91521512;
}

// Mean difference per channel between two frames of a video.
double MeanDifference(const testsupport::AviContents& avi, size_t a, size_t b)
{
    double sum = 0.0;
    for (int y = 0; y < avi.height; ++y)
        for (int x = 0; x < avi.width; ++x) {
            const std::array<int, 3> p = avi.Pixel(a, x, y), q = avi.Pixel(b, x, y);
            sum += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
        }
    return sum / (3.0 * avi.width * avi.height);
}

}  // namespace

TEST(PlaybackStepsProgramTest, StartLeavesThePlaybackStandingAndPageUpSetsTheJetsFlying)
{
    RERUN_UNDER_XVFB("StartLeavesThePlaybackStandingAndPageUpSetsTheJetsFlying");
    DemoPlayback program;
    Choose(program.Frame(), {"Mode", "START"});
    ASSERT_TRUE(program.View().IsRunning());
    ASSERT_TRUE(PumpFrames(&program.View(), 10));
    ASSERT_NE(G.view_craft, nullptr);
    EXPECT_EQ(G.playback_speed, 0.0f);
    EXPECT_EQ(G.play_time, 0.0) << "START leaves the playback at its start";
    const auto standing = Viewed();

    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(&program.View(), &pageUp);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(&program.View(), &release);
    EXPECT_TRUE(PumpUntil([] { return G.play_time > 2.0; }, 60000)) << "the playback plays";
    EXPECT_EQ(G.playback_speed, 1.0f);
    EXPECT_GT(FeetBetween(standing, Viewed()), 200.0) << "the lead jet flies on";
    Choose(program.Frame(), {"Mode", "STOP"});
}

TEST(PlaybackStepsProgramTest, AVideoCapturedAfterPlayShowsTheJetsMoving)
{
    RERUN_UNDER_XVFB("AVideoCapturedAfterPlayShowsTheJetsMoving");
    DemoPlayback program;
    CMainFrame& frame = program.Frame();
    CSkerrowView& view = program.View();
    // Capture on (the film camera of the video tool bar), START, then play on the playback tool bar.
    testsupport::Press(frame, 156, ID_VIDEO_CAPTURE);
    Choose(frame, {"Mode", "START"});
    ASSERT_TRUE(view.IsRunning());
    testsupport::Press(frame, 155, ID_PB_FORWARD);
    ASSERT_TRUE(PumpFrames(&view, 10));
    EXPECT_EQ(G.play_time, 0.0) << "the paused capture holds the playback";

    // The video tool bar's Pause: frames are written and the playback moves at their pace, 10 a
    // second; Pause again once two seconds are in, then STOP.
    testsupport::Press(frame, 156, ID_VIDEO_PAUSE);
    EXPECT_TRUE(PumpUntil([] { return G.play_time >= 2.0; }, 120000)) << "the capture runs";
    testsupport::Press(frame, 156, ID_VIDEO_PAUSE);
    // Without a folder set, in the playback configuration's folder.
    const std::string file =
        (program.Data() / "playback" / std::filesystem::path(program.Video().Recorder().FileName()).filename()).string();
    Choose(frame, {"Mode", "STOP"});

    const testsupport::AviContents avi = testsupport::ReadAvi(file, true);
    ASSERT_TRUE(avi.Ok()) << avi.why;
    ASSERT_GE(avi.frames.size(), 20u) << avi.Summary();
    // Each second of video shows the scene moved on (the camera follows the lead jet, the ground
    // slides by); a standing playback gives the same picture again, within a few thousandths.
    const size_t last = avi.frames.size() - 1;
    for (size_t f : {size_t{10}, last})
        EXPECT_GT(MeanDifference(avi, f - 10, f), 0.05) << "frames " << f - 10 << " and " << f << " of " << file;
}
