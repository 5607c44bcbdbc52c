// The "Save Video Block": its settings section, and a run as the manager drives it (reset, clock
// start, the after-swap pass, stop): stepped time per written frame, pause, one frame and one
// second, the next file per run, and what a failed open or a full disk do.
#include "datablocks/CBSaveVideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/ProfileFile.h"
#include "support/AviReader.h"
#include "support/FakeUiPort.h"
#include "support/FileSizeLimit.h"
#include "support/OffscreenGL.h"
#include "support/ScratchDir.h"

namespace {

// Each test gets a block set up to record uncompressed 32x24 frames into its own scratch folder,
// with message boxes collected in ui.boxes instead of shown. Members are destroyed in reverse
// order, so the block goes before the clock it points to, the fake port is uninstalled before it
// dies, and the folder outlives them all.
class SaveVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        block.Recorder().SavePath() = dir.Path() + "/";
        block.Recorder().SelectCompressor("None");
        block.CaptureRect() = {0, 0, 32, 24};
    }
    // Tests that call Stop themselves pass through it a second time here, so Terminate has to
    // accept a block that is already stopped.
    void TearDown() override { Stop(); }

    // Run start and stop as the manager does them.
    int Start()
    {
        // The block is reset while the clock still stands, so a recording run is set up before
        // time can move. The clock is started even when Reset returns 0; callers judge the start
        // by the returned value.
        const int result = block.Reset();
        clock.Start();
        return result;
    }
    void Stop()
    {
        block.Terminate();
        clock.Stop();
    }
    bool Reported(const std::string& text) const
    {
        // Matches part of a box's text, so a test can name the message and ignore whatever
        // surrounds it.
        return std::any_of(ui.boxes.begin(), ui.boxes.end(),
                           [&](const FakeUiPort::Box& b) { return b.text.find(text) != std::string::npos; });
    }
    size_t FilesInDir() const
    {
        // The empty braces become a default directory_iterator, which is the end iterator, so the
        // distance is the number of entries directly in the folder.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
    }

    testsupport::ScratchDir dir;
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    CSimClock clock;
    // Takes the clock's address, so it must stay declared after clock.
    CBSaveVideo block{nullptr, &clock};
};

// Uses a bare block without the fixture, since none of these answers needs a folder or a run. Of
// modes 0 to 6, mode 5 alone enables the block.
TEST(SaveVideoBlock, RunsOnlyInPlaybackModeAndThroughPauses)
{
    CSimClock clock;
    CBSaveVideo block(nullptr, &clock);
    EXPECT_EQ(block.GetLabel(), "Save Video Block");
    EXPECT_EQ(block.GetType(), 7);
    for (int mode = 0; mode < 7; ++mode) EXPECT_EQ(block.IsEnabledInMode(mode), mode == 5 ? 1 : 0) << mode;
    EXPECT_EQ(block.IsHidden(), 1);
    EXPECT_EQ(block.GetPausable(), 0);
    EXPECT_EQ(block.GetInputCount() + block.GetOutputCount(), 0);
}

// Writes six settings, reads them into a second block, then feeds bad numbers through the same
// file. A rate or key frame interval below 1 is raised to 1, while text that is no number leaves
// the recorder's value as it was.
TEST_F(SaveVideoTest, SettingsRoundTripAndBadNumbersNeverReachTheRecorder)
{
    const std::string file = dir.File("global.ini");
    CVideoRecorder& r = block.Recorder();
    r.BaseName() = "run";
    r.SavePath() = "C:\\clips\\";
    r.SelectCompressor("mpeg4");
    r.Quality() = 55;
    r.KeyFrameRate() = 7;
    r.PlaybackRate() = 25;
    block.WriteGlobalSettings(file);
    // The vector comparison fixes the key order as well as the names, so an added, renamed or
    // reordered key fails here.
    EXPECT_EQ(platform::ProfileKeyNames("Video Save Options", file),
              (std::vector<std::string>{"VideoBaseFileName", "VideoSavePath", "VideoCompressor",
                                        "VideoCompressionQuality", "VideoKeyFrameRate", "VideoPlaybackRate"}));

    // A fresh block shows that the values come from the file and not from the first recorder's
    // memory.
    CBSaveVideo other(nullptr, &clock);
    other.ReadGlobalSettings(file);
    CVideoRecorder& o = other.Recorder();
    EXPECT_EQ(o.BaseName(), "run");
    EXPECT_EQ(o.SavePath(), "C:\\clips\\");
    EXPECT_EQ(o.GetCompressorName(), "mpeg4");
    EXPECT_EQ(o.Quality(), 55);
    EXPECT_EQ(o.KeyFrameRate(), 7);
    EXPECT_EQ(o.PlaybackRate(), 25);

    // Each case spoils one key and lists what both settings must be afterwards: with a playback
    // rate of -3 the rate becomes 1 and the key frame interval stays 7.
    struct Case {
        const char* key;
        const char* value;
        int rate, keyFrames;
    } cases[] = {{"VideoPlaybackRate", "0", 1, 7}, {"VideoPlaybackRate", "-3", 1, 7},
                 {"VideoKeyFrameRate", "0", 25, 1}, {"VideoKeyFrameRate", "x", 25, 7}};  // not a number: kept
    // File and recorder both go back to 25 and 7 before each case; otherwise a 1 left by an
    // earlier case could pass for the result of this one.
    for (const Case& c : cases) {
        platform::ProfileWriteString("Video Save Options", "VideoPlaybackRate", "25", file);
        platform::ProfileWriteString("Video Save Options", "VideoKeyFrameRate", "7", file);
        platform::ProfileWriteString("Video Save Options", c.key, c.value, file);
        o.PlaybackRate() = 25;
        o.KeyFrameRate() = 7;
        other.ReadGlobalSettings(file);
        EXPECT_EQ(o.PlaybackRate(), c.rate) << c.key << "=" << c.value;
        EXPECT_EQ(o.KeyFrameRate(), c.keyFrames) << c.key << "=" << c.value;
    }
    // The recorder still has mpeg4 selected here, so reading "None" must drop an existing
    // selection and not merely leave an empty one alone.
    platform::ProfileWriteString("Video Save Options", "VideoCompressor", "None", file);
    other.ReadGlobalSettings(file);
    EXPECT_EQ(o.GetCompressorName(), "None");
    EXPECT_EQ(o.GetSelected(), nullptr);
}

// With capture off no GL context is created, because a swap has nothing to read. The swap still
// returns 1, which lets the run continue.
TEST_F(SaveVideoTest, CaptureOffMakesNoFileAndKeepsRealTime)
{
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(clock.IsStepped(), 0);
    EXPECT_EQ(block.FrameSwapped(), 1);
    EXPECT_EQ(FilesInDir(), 0u);
}

// At 10 frames per second each written frame is worth 0.1 s of playback. Twelve swaps follow the
// request for one second: the first ten write and step the clock, the last two do neither. One
// single-frame request then brings the file to 11 frames.
TEST_F(SaveVideoTest, OneSecondWritesTenFramesAndMovesTheClockOneSecond)
{
    // Has the same size as the fixture's capture rectangle and must exist before the first swap
    // that writes a frame.
    OffscreenGL gl(32, 24);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    block.SetCaptureEnabled(1);
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(clock.IsStepped(), 1);
    EXPECT_TRUE(std::filesystem::exists(block.Recorder().FileName())) << "the run's file is open";
    // Paused at the start: no frame, and the playback stands at its start time.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block.FrameSwapped(), 1);
    EXPECT_EQ(clock.GetTime(), 0.0);
    EXPECT_EQ(clock.GetElapsed(), 0.0);

    block.CaptureOneSecond();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(block.FrameSwapped(), 1);
        // The next tick takes exactly the interval of a written frame, once.
        EXPECT_DOUBLE_EQ(clock.GetElapsed(), i < 10 ? 0.1 : 0.0) << i;
        EXPECT_EQ(clock.GetElapsed(), 0.0);
    }
    // Ten additions of 0.1 in double arithmetic fall just short of 1.0, hence a tolerance instead
    // of an exact comparison.
    EXPECT_NEAR(clock.GetTime(), 1.0, 1e-12);
    EXPECT_EQ(block.CapturePaused(), 1);
    // Two swaps follow one request, yet the total below grows from 10 to 11, so the second swap
    // writes nothing and the block is paused again.
    block.CaptureOneFrame();
    EXPECT_EQ(block.FrameSwapped(), 1);
    EXPECT_EQ(block.FrameSwapped(), 1);
    EXPECT_EQ(block.CapturePaused(), 1);
    const std::string file = block.Recorder().FileName();
    // The file is read back after the run has stopped and the recorder has closed it.
    Stop();
    EXPECT_EQ(block.IsRecording(), 0);
    EXPECT_EQ(block.CaptureEnabled(), 1) << "capture stays on for the next run";

    const testsupport::AviContents avi = testsupport::ReadAvi(file, false);
    ASSERT_TRUE(avi.Ok()) << avi.why;
    EXPECT_EQ(avi.Summary(), "rawvideo 32x24 at 10/1, 11 frames");
    EXPECT_TRUE(ui.boxes.empty());
}

// Swaps can outnumber clock ticks. A frame is written once the clock has handed out the interval
// of the frame before, so four swaps with one tick between the third and the fourth give two
// frames and 0.2 s.
TEST_F(SaveVideoTest, AFrameWaitsForTheTickToTakeTheLastInterval)
{
    OffscreenGL gl(32, 24);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    block.SetCaptureEnabled(1);
    ASSERT_EQ(Start(), 1);
    // CapturePaused returns a reference; clearing it starts capture without asking for one frame
    // or one second.
    block.CapturePaused() = 0;
    // Three frames drawn while the dynamics step was busy: one written, one interval handed over.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block.FrameSwapped(), 1);
    EXPECT_DOUBLE_EQ(clock.GetElapsed(), 0.1);
    EXPECT_EQ(block.FrameSwapped(), 1);
    EXPECT_DOUBLE_EQ(clock.GetElapsed(), 0.1);
    EXPECT_NEAR(clock.GetTime(), 0.2, 1e-12);
    const std::string file = block.Recorder().FileName();
    Stop();
    EXPECT_EQ(testsupport::ReadAvi(file, false).headerFrames, 2);
}

// No swap happens in either run, so no GL context is needed, and both files must still be readable
// AVI files with no frame written. The file number goes from 1 to 2 at the second start.
TEST_F(SaveVideoTest, EachRunWritesTheNextFile)
{
    block.SetCaptureEnabled(1);
    ASSERT_EQ(Start(), 1);
    Stop();
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(block.Recorder().FileName(), dir.Path() + "/TovrekVideo.2.avi");
    // Switched off in the middle of a run, without Stop: the file is closed and the pause that a
    // capturing run begins with is lifted.
    block.SetCaptureEnabled(0);
    EXPECT_EQ(block.IsRecording(), 0) << "switching capture off closes the file";
    EXPECT_EQ(block.CapturePaused(), 0);
    EXPECT_TRUE(testsupport::ReadAvi(dir.File("TovrekVideo.1.avi"), false).Ok());
    EXPECT_TRUE(testsupport::ReadAvi(dir.File("TovrekVideo.2.avi"), false).Ok());
}

TEST_F(SaveVideoTest, AFileThatCannotBeOpenedStopsTheStart)
{
    // The folder does not exist and is not created, so the open fails and Reset returns 0.
    block.Recorder().SavePath() = dir.Path() + "/missing/";
    block.SetCaptureEnabled(1);
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(block.IsRecording(), 0);
    EXPECT_TRUE(Reported("Could not open file for saving video!"));
}

// Ten frames of 64x48 hold 30720 pixels, more than the 30000 bytes allowed even at one byte per
// pixel, so a write must fail before the loop ends.
TEST_F(SaveVideoTest, AFullDiskEndsTheRecordingAndThePlaybackGoesOn)
{
    OffscreenGL gl(64, 48);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    // Replaces the fixture's 32x24 rectangle before the start, so that it agrees with the larger
    // context.
    block.CaptureRect() = {0, 0, 64, 48};
    block.SetCaptureEnabled(1);
    ASSERT_EQ(Start(), 1);
    block.CaptureOneSecond();
    {
        // The inner braces end the limit before the checks and the teardown run.
        testsupport::FileSizeLimit limit(30000);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(block.FrameSwapped(), 1) << "the run goes on";
            clock.GetElapsed();  // the tick
        }
    }
    EXPECT_EQ(block.IsRecording(), 0);
    EXPECT_EQ(ui.boxes.size(), 1u) << "one report for the failure";
    EXPECT_TRUE(Reported("RecordVideo::Unable to write a captured frame to the video stream!"));
    // Ten ticks of 0.1 s make 1.0 s, so swaps after the failure still hand over an interval
    // although nothing is written any more.
    EXPECT_NEAR(clock.GetTime(), 1.0, 1e-12) << "the playback keeps the capture's pace";
}

}  // namespace
