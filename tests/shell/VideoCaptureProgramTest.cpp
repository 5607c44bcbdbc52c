// The real program captures the demo playback to AVI under a virtual X server, through its own
// commands: capture on, START, play, three "one second" captures at 10 frames per second, STOP;
// once uncompressed and once with a compressor chosen in "Configure > Video Capture". The files
// read back with libavformat as 30 frames of the view's size at 10 per second, and their last frame
// is what the view showed. A full disk is reported and the playback goes on.
#include "datablocks/CBSaveVideo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "manager/CodeBlocks.h"
#include "platform/Locale.h"
#include "platform/ProfileFile.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "shell/dialogs/VideoOptionsDlg.h"
#include "support/AviReader.h"
#include "support/FileSizeLimit.h"
#include "support/OffscreenQtApp.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "support/ModalAnswer.h"
#include "world/GlobalState.h"

namespace fs = std::filesystem;

namespace {

// The demo copy's global settings made to start in playback mode on the demo playback, with the
// videos going to out/ in the scratch folder.
void PreparePlayback(const testsupport::DemoCopy& demo)
{
    const fs::path data = demo.Data();
    fs::create_directory(demo.Scratch() + "/out");
    const std::string global = (data / "userfiles" / "Tovrek_Global.ini").string();
    const std::string playback = (data / "playback").string() + "/";
    platform::ProfileWriteString("General Section", "Start-Up Mode", "5", global);
    platform::ProfileWriteString("General Section", "Playback Initializtion File", playback + "demo.ply.ini", global);
    platform::ProfileWriteString("General Section", "Playback Initializtion Directory", playback, global);
    const char* video = "Video Save Options";
    platform::ProfileWriteString(video, "VideoBaseFileName", "capture", global);
    platform::ProfileWriteString(video, "VideoSavePath", demo.Scratch() + "/out/", global);
    platform::ProfileWriteString(video, "VideoCompressor", "None", global);
    platform::ProfileWriteString(video, "VideoPlaybackRate", "10", global);
}

class VideoCaptureProgram {
public:
    explicit VideoCaptureProgram(CSkerrowApp& app) : m_frame(*app.MainFrame()), m_view(*app.View())
    {
        // Message boxes are answered as a user would, and remembered.
        m_boxes.setInterval(50);
        QObject::connect(&m_boxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text().toStdString());
                box->accept();
            }
        });
        m_boxes.start();
    }

    CBSaveVideo& Video() { return *dynamic_cast<CBSaveVideo*>(m_view.GetCodeBlocks()->GetSaveVideoBlock()); }

    // Chooses a line of the compressor list in "Configure > Video Capture" and presses OK.
    void ChooseCompressor(const char* line)
    {
        testsupport::AnswerModal<CVideoOptionsDlg>([line](CVideoOptionsDlg& dialog) {
            auto* lines = dialog.findChild<QComboBox*>("compressor");
            ASSERT_NE(lines, nullptr);
            lines->setCurrentIndex(lines->findText(line));
            dialog.accept();
        });
        m_frame.RunCommand(ID_CONFIGURE_VIDEO);
    }

    // Capture on, START, play forward and capture `seconds` one second at a time; the view's
    // frame after the last capture. False when the run did not start.
    bool Capture(int seconds, QImage& shown)
    {
        if (!Video().CaptureEnabled()) m_frame.RunCommand(ID_VIDEO_CAPTURE);
        m_frame.RunCommand(ID_START);
        if (!m_view.IsRunning()) return false;
        m_frame.RunCommand(ID_PB_FORWARD);
        for (int s = 0; s < seconds; ++s) {
            m_frame.RunCommand(ID_VIDEO_ONE_SECOND);
            EXPECT_TRUE(testsupport::PumpUntil([this] { return Video().CapturePaused() != 0; }, 30000)) << "second " << s;
        }
        testsupport::Pump(100);
        shown = m_view.grabFramebuffer();
        return true;
    }
    // STOP; the video file is closed once the run has ended.
    void Stop() { EXPECT_TRUE(testsupport::StopTheRun(m_frame)); }
    std::string File() { return Video().Recorder().FileName(); }

    std::vector<std::string> boxes;

private:
    CMainFrame& m_frame;
    CSkerrowView& m_view;
    QTimer m_boxes;
};

// Mean difference per channel between a decoded frame and the view's image.
double MeanDifference(const testsupport::AviContents& avi, size_t frame, const QImage& shown)
{
    double sum = 0.0;
    for (int y = 0; y < avi.height; ++y)
        for (int x = 0; x < avi.width; ++x) {
            const QRgb p = shown.pixel(x, y);
            const std::array<int, 3> bgr = avi.Pixel(frame, x, y);
            sum += std::abs(bgr[0] - qBlue(p)) + std::abs(bgr[1] - qGreen(p)) + std::abs(bgr[2] - qRed(p));
        }
    return sum / (3.0 * avi.width * avi.height);
}

// Share of a frame's pixels that are not black.
double LitShare(const testsupport::AviContents& avi, size_t frame)
{
    int lit = 0;
    for (int y = 0; y < avi.height; ++y)
        for (int x = 0; x < avi.width; ++x) {
            const std::array<int, 3> p = avi.Pixel(frame, x, y);
            lit += p[0] + p[1] + p[2] > 60 ? 1 : 0;
        }
    return static_cast<double>(lit) / (avi.width * avi.height);
}

void ExpectThreeSecondsOfTheView(const std::string& file, const char* codec, const QImage& shown, double tolerance)
{
    SCOPED_TRACE(file);
    const testsupport::AviContents avi = testsupport::ReadAvi(file, true);
    ASSERT_TRUE(avi.Ok()) << avi.why;
    EXPECT_EQ(avi.Summary(), std::string(codec) + " " + std::to_string(shown.width()) + "x" +
                                 std::to_string(shown.height()) + " at 10/1, 30 frames");
    ASSERT_EQ(avi.frames.size(), 30u);
    EXPECT_GT(LitShare(avi, 29), 0.9) << "the frame is not black";
    const double difference = MeanDifference(avi, 29, shown);
    EXPECT_LT(difference, tolerance) << "the last frame is what the view showed";
    EXPECT_GT(MeanDifference(avi, 0, shown), difference) << "the playback moved during the capture";
}

TEST(VideoCaptureProgramTest, CapturesThePlaybackAndSurvivesAFullDisk)
{
    if (!testsupport::OnOwnDisplay()) {
        EXPECT_EQ(testsupport::RunUnderXvfb("VideoCaptureProgramTest.*"), 0)
            << "the run under Xvfb failed (see its output above)";
        return;
    }
    testsupport::DemoCopy demo;
    PreparePlayback(demo);
    testsupport::OffscreenQtApp();
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        app.MainFrame()->resize(480, 380);
        VideoCaptureProgram program(app);
        ASSERT_TRUE(testsupport::WaitUntilUp(*app.MainFrame()));
        const size_t startUpBoxes = program.boxes.size();
        QImage shown;
        ASSERT_TRUE(program.Capture(3, shown)) << "START begins the demo playback";
        // The playback moved at the capture's pace, one frame interval per written frame, not with
        // the 1 s or so that 30 frames take on the screen (its own rate may drop a backlog when the
        // machine is very busy).
        EXPECT_GT(G.play_time, 2.5);
        EXPECT_LT(G.play_time, 3.05);
        const std::string uncompressed = program.File();
        program.Stop();
        ExpectThreeSecondsOfTheView(uncompressed, "rawvideo", shown, 1.0);

        program.ChooseCompressor("MPEG-4 part 2");
        ASSERT_EQ(program.Video().Recorder().GetCompressorName(), "mpeg4");
        ASSERT_TRUE(program.Capture(3, shown));
        const std::string compressed = program.File();
        program.Stop();
        EXPECT_NE(compressed, uncompressed);
        ExpectThreeSecondsOfTheView(compressed, "mpeg4", shown, 12.0);

        // A disk with room for about one uncompressed frame more.
        program.ChooseCompressor("Full Frames (uncompressed)");
        ASSERT_EQ(program.boxes.size(), startUpBoxes) << program.boxes.back();
        const rlim_t frame = static_cast<rlim_t>(shown.width()) * static_cast<rlim_t>(shown.height()) * 4;
        {
            testsupport::FileSizeLimit limit(frame * 3 / 2);
            ASSERT_TRUE(program.Capture(1, shown));
            EXPECT_TRUE(testsupport::PumpFrames(app.View(), 10)) << "the view stopped drawing";
            EXPECT_TRUE(app.View()->IsRunning()) << "the playback goes on";
            program.Stop();
        }
        ASSERT_EQ(program.boxes.size(), startUpBoxes + 1);
        const std::string& report = program.boxes.back();
        EXPECT_NE(report.find("RecordVideo::Unable to write a captured frame to the video stream!"), std::string::npos)
            << report;
        EXPECT_NE(report.find("File too large"), std::string::npos) << report;
        app.MainFrame()->close();
    }
}

}  // namespace
