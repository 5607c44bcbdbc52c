// What the real program's status bar says while a user works with the demo playback under a
// virtual X server: the start-up mode, the playback speed, the video capture's state, a craft key
// that names no craft, and panes that keep their widths whatever they say. The messages of the
// playback's loading name its files by their whole paths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <filesystem>
#include <string>

#include "datablocks/CBSaveVideo.h"
#include "manager/CodeBlocks.h"
#include "platform/Locale.h"
#include "platform/ProfileFile.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"

namespace fs = std::filesystem;
using testsupport::Pump;
using testsupport::PumpUntil;

namespace {

// The demo copy made to start in playback mode on the demo playback; videos go to out/.
void StartInPlayback(const testsupport::DemoCopy& demo)
{
    const std::string global = (demo.Data() / "userfiles" / "Tovrek_Global.ini").string();
    const std::string playback = (demo.Data() / "playback").string() + "/";
    fs::create_directory(demo.Scratch() + "/out");
    platform::ProfileWriteString("General Section", "Start-Up Mode", "5", global);
    platform::ProfileWriteString("General Section", "Playback Initializtion File", playback + "demo.ply.ini", global);
    platform::ProfileWriteString("General Section", "Playback Initializtion Directory", playback, global);
    platform::ProfileWriteString("Video Save Options", "VideoSavePath", demo.Scratch() + "/out/", global);
    platform::ProfileWriteString("Video Save Options", "VideoCompressor", "None", global);
}

void Type(CSkerrowView* view, char ch)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch - '0'), Qt::NoModifier, QString(QChar(ch)));
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (ch - '0'), Qt::NoModifier, QString(QChar(ch)));
    QApplication::sendEvent(view, &release);
}

}  // namespace

TEST(StatusBarProgramTest, APlaybackStartedInPlaybackModeTellsItsModeSpeedCaptureAndCraft)
{
    TOVREK_RERUN_UNDER_XVFB("StatusBarProgramTest.*");
    testsupport::DemoCopy demo;
    StartInPlayback(demo);
    testsupport::ProgramApplication application;
    testsupport::BoxWatcher boxes;
    const std::string shots = testsupport::ShotFolder();
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        auto* video = dynamic_cast<CBSaveVideo*>(view->GetCodeBlocks()->GetSaveVideoBlock());
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(testsupport::WaitUntilUp(frame));
        const int width = frame.width();
        EXPECT_TRUE(PumpUntil([&] { return frame.PaneText(1) == "Playback"; }, 60000)) << frame.PaneText(1).toStdString();

        // Capture on between runs, then START: the capture waits, paused, and says how to go on.
        frame.RunCommand(ID_VIDEO_CAPTURE);
        EXPECT_TRUE(PumpUntil([&] { return frame.PaneText(0) == "Video capture on - START opens the video file, paused"; }, 60000))
            << frame.PaneText(0).toStdString();
        frame.RunCommand(ID_START);
        ASSERT_TRUE(view->IsRunning()) << (boxes.texts.empty() ? "" : boxes.texts.back());
        frame.RunCommand(ID_PB_FORWARD);
        EXPECT_TRUE(PumpUntil([&] { return frame.PaneText(0) == "Capture paused - press Pause, One Frame or One Second"; }, 60000))
            << frame.PaneText(0).toStdString();
        // The window's title carries it whole however narrow the window is.
        EXPECT_TRUE(frame.windowTitle().startsWith("Capture paused - press Pause, One Frame or One Second - Tovrek_Global.ini"))
            << frame.windowTitle().toStdString();
        frame.grab().save(QString::fromStdString(shots + "capture-paused.png"));

        // At normal speed the speed pane says so at every refresh.
        for (int i = 0; i < 10; ++i) {
            Pump(100);
            EXPECT_EQ(frame.PaneText(2).toStdString(), "speed = +1.000000") << "refresh " << i;
        }
        EXPECT_EQ(frame.PaneText(3).toStdString(), "Craft #0");

        // Pause lets the capture run; the pane names the file it writes.
        frame.RunCommand(ID_VIDEO_PAUSE);
        EXPECT_TRUE(PumpUntil([&] { return frame.PaneText(0).startsWith("Capturing video to TovrekVideo.1.avi"); }, 60000))
            << frame.PaneText(0).toStdString();
        frame.grab().save(QString::fromStdString(shots + "capture-recording.png"));
        frame.RunCommand(ID_VIDEO_PAUSE);

        // The demo's two craft are #0 and #1: key 3 names none, key 1 the wing man.
        Type(view, '3');
        EXPECT_TRUE(PumpUntil([&] { return frame.PaneText(0) == "No craft #3: the view stays on craft #0"; }, 60000))
            << frame.PaneText(0).toStdString();
        Type(view, '1');
        EXPECT_TRUE(PumpUntil([&] { return frame.PaneText(3) == "Craft #1"; }, 60000)) << frame.PaneText(3).toStdString();

        // A long text in any pane is shortened, never the window widened.
        frame.SetPaneText(0, QString(300, QLatin1Char('x')));
        frame.SetPaneText(3, QStringLiteral("a station name much longer than its pane"));
        Pump(300);
        EXPECT_EQ(frame.width(), width);
        frame.grab().save(QString::fromStdString(shots + "playing.png"));

        EXPECT_TRUE(testsupport::StopTheRun(frame));
        EXPECT_EQ(frame.width(), width);
        frame.RunCommand(ID_VIDEO_CAPTURE);
        EXPECT_TRUE(PumpUntil([&] { return frame.windowTitle().startsWith("Tovrek_Global.ini"); }, 60000))
            << frame.windowTitle().toStdString();
        frame.close();
    }
    // Loading the playback named its files whole, each message a line of its own.
    const std::string log = testsupport::ReadText((demo.Data() / "LogFile.txt").string());
    const std::string lead = (demo.Data() / "playback" / "lead.save.txt").string();
    EXPECT_NE(log.find("Loading ... " + lead + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Playback Data File Loaded: " + lead), std::string::npos) << log;
    EXPECT_EQ(log.find(".\\"), std::string::npos) << log;
}
