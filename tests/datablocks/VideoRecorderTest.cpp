// The AVI recorder: file names, the compressor list and choice by name, frames read from an
// offscreen OpenGL framebuffer and read back with libavformat, and its failures (a folder that is
// not there, a compressor that refuses the frame size, a full disk while writing and finishing).
#include "datablocks/VideoRecorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/AviReader.h"
#include "support/FakeUiPort.h"
#include "support/FileSizeLimit.h"
#include "support/OffscreenGL.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Members are destroyed in reverse order of declaration, so the recorder goes first, while the
// message port is still installed and the scratch folder still exists. A new member the recorder
// depends on belongs above it.
class VideoRecorderTest : public ::testing::Test {
protected:
    // The slash is needed because the recorder joins folder and base name without a separator.
    // Without it, files would land beside the scratch folder, under a name that starts with the
    // folder's own.
    void SetUp() override { recorder.SavePath() = dir.Path() + "/"; }

    bool Reported(const std::string& text) const
    {
        // The search matches part of a box's text, so a test can quote the fixed words of a
        // message and leave out a path or a system error that follows them.
        return std::any_of(ui.boxes.begin(), ui.boxes.end(),
                           [&](const FakeUiPort::Box& b) { return b.text.find(text) != std::string::npos; });
    }
    // The empty braces become a default directory_iterator, which is the end of the walk.
    // Subfolders count as entries too, so 0 also means that no folder was created.
    size_t FilesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir.Path()), {})); }
    bool Listed(const std::string& name)
    {
        // The list holds a null entry for uncompressed video, so the pointer is tested before its
        // name is read. As a result Listed("None") is false even though "None" can be selected.
        auto& list = recorder.Compressors();
        return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c && c->GetName() == name; });
    }
    // Fills the framebuffer with blue, the bottom-left quarter red and the top-right quarter a
    // green of the given level.
    static void Draw(int width, int height, int green)
    {
        // glClear respects the scissor rectangle. If the test were still enabled from elsewhere,
        // the blue would fill only that rectangle and old pixels would remain around it.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // OpenGL counts rows from the bottom, so the rectangle at 0, 0 is the bottom-left quarter.
        // The three different colours let a test detect a picture that is upside down, mirrored or
        // has its channels swapped.
        glScissor(0, 0, width / 2, height / 2);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Subtracting the half instead of using it again covers odd sizes: a width of 41 gives a
        // left part of 20 and a right part of 21.
        glScissor(width / 2, height / 2, width - width / 2, height - height / 2);
        glClearColor(0.0f, green / 255.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    testsupport::ScratchDir dir;
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    CVideoRecorder recorder;
};

TEST(VideoRecorderNames, FolderBaseNameAndCounterRunTogether)
{
    struct Case {
        const char* folder;
        const char* base;
        int counter;
        const char* name;
    } cases[] = {
        {"", "TovrekVideo", 1, "TovrekVideo.1.avi"},
        {"clips", "run", 1, "clipsrun.1.avi"},
        {"C:\\clips\\", "run", 7, "C:\\clips\\run.7.avi"},
    };
    // The second case shows that a folder without a trailing separator runs into the base name:
    // "clips" and "run" give "clipsrun.1.avi". BuildFileName hands the name to the caller and also
    // leaves it in FileName().
    for (const Case& c : cases) {
        CVideoRecorder r;
        r.SavePath() = c.folder;
        r.BaseName() = c.base;
        r.FileCounter() = c.counter;
        std::string name;
        r.BuildFileName(name);
        EXPECT_EQ(name, c.name) << c.folder << c.base;
        EXPECT_EQ(r.FileName(), c.name);
    }
}

TEST_F(VideoRecorderTest, EachRecordingTakesTheNextFreeNumber)
{
    recorder.BaseName() = "run";
    // Numbers 1 and 2 are occupied before the first Open, which must therefore settle on 3. That
    // recording leaves run.3.avi behind, so the second Open moves on to 4.
    dir.Write("run.1.avi", "one");
    dir.Write("run.2.avi", "two");
    recorder.SelectCompressor("None");
    ASSERT_EQ(recorder.Open({0, 0, 8, 8}), 0);
    EXPECT_EQ(recorder.FileName(), dir.Path() + "/run.3.avi");
    EXPECT_EQ(recorder.Close(), 0);
    ASSERT_EQ(recorder.Open({0, 0, 8, 8}), 0) << "the search goes on from the number reached";
    EXPECT_EQ(recorder.FileName(), dir.Path() + "/run.4.avi");
    EXPECT_EQ(recorder.Close(), 0);
    // A recording closed without a single frame still leaves a readable AVI, whose header counts 0
    // frames.
    EXPECT_EQ(testsupport::ReadAvi(dir.File("run.4.avi"), false).headerFrames, 0);
    EXPECT_EQ(std::filesystem::file_size(dir.File("run.1.avi")), 3u) << "an existing file is never touched";
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(VideoRecorderTest, ListsTheEncodersThatTakeTheFrameSizeThenUncompressed)
{
    // The rectangle is left, top, right, bottom, here 10 x 10. RefreshCompressors filters by this
    // size, so it has to be set before the refresh.
    recorder.CaptureRect() = {0, 0, 10, 10};
    recorder.RefreshCompressors();
    auto& list = recorder.Compressors();
    ASSERT_GE(list.size(), 2u);
    // A null pointer stands for uncompressed video. It comes last and appears once, so code that
    // walks the list must test each entry before using it.
    EXPECT_EQ(list.back(), nullptr) << "the uncompressed entry ends the list";
    EXPECT_EQ(std::count(list.begin(), list.end(), nullptr), 1);
    EXPECT_EQ(recorder.SelectedCompressor(), 0) << "a refresh selects the first entry";
    for (const auto& c : list) {
        if (!c) continue;
        EXPECT_TRUE(CVideoRecorder::ProbeCompressor(c->Codec(), 10, 10, nullptr)) << c->GetName();
    }
    ASSERT_TRUE(Listed("mpeg4"));
    // Microsoft Video-1 takes only sides that are multiples of 4: not listed for 10 x 10, listed
    // for a 64 x 48 view.
    EXPECT_FALSE(Listed("msvideo1"));
    recorder.CaptureRect() = {0, 0, 64, 48};
    recorder.RefreshCompressors();
    EXPECT_TRUE(Listed("msvideo1"));
}

TEST_F(VideoRecorderTest, ChoosesByShortNameAndFallsBackToTheFirstEntry)
{
    struct Case {
        const char* stored;
        const char* chosen;  // null: the list's first entry
    } cases[] = {{"None", "None"}, {"mpeg4", "mpeg4"}, {"no-such-codec", nullptr}, {"MPEG4", nullptr}};
    // "MPEG4" falls back like an unknown name because names are compared with case. The fallback
    // is silent, so a caller that needs a certain encoder has to check GetCompressorName
    // afterwards.
    for (const Case& c : cases) {
        recorder.SelectCompressor(c.stored);
        // front() is dereferenced, so this test needs at least one real encoder ahead of the null
        // entry.
        const std::string first = recorder.Compressors().front()->GetName();
        EXPECT_EQ(recorder.GetCompressorName(), c.chosen ? c.chosen : first) << c.stored;
    }
    recorder.SelectCompressor("None");
    // For "None" the selected pointer is null while the index is a valid one, the last in the
    // list. A null from GetSelected therefore means uncompressed, not that nothing was chosen.
    EXPECT_EQ(recorder.GetSelected(), nullptr);
    EXPECT_EQ(recorder.SelectedCompressor(), static_cast<int>(recorder.Compressors().size()) - 1);
}

TEST_F(VideoRecorderTest, UncompressedFramesReadBackAsTheFramebufferShowedThem)
{
    OffscreenGL gl(40, 30);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    recorder.SelectCompressor("None");
    recorder.PlaybackRate() = 12;
    // The rectangle's place on the screen does not matter, only its size.
    ASSERT_EQ(recorder.Open({100, 200, 140, 230}), 0);
    for (unsigned frame = 0; frame < 6; ++frame) {
        // The green level is 0, 40, 80 and so on up to 200, so each frame can be told from the
        // others and a lost, doubled or swapped frame shows up when the file is read back.
        Draw(40, 30, static_cast<int>(frame) * 40);
        ASSERT_EQ(recorder.RecordVideo(frame), 0) << frame;
    }
    // Level 250 is used by no earlier frame. It marks the picture recorded under the repeated
    // index 5, which must become the seventh frame instead of replacing the sixth.
    Draw(40, 30, 250);
    EXPECT_EQ(recorder.RecordVideo(5), 0) << "a repeated index takes the next one";
    ASSERT_EQ(recorder.Close(), 0);

    const testsupport::AviContents avi = testsupport::ReadAvi(recorder.FileName(), true);
    ASSERT_TRUE(avi.Ok()) << avi.why;
    EXPECT_EQ(avi.Summary(), "rawvideo 40x30 at 12/1, 7 frames");
    // An uncompressed frame stands on its own: every one is indexed as a key frame.
    EXPECT_EQ(avi.keyFlags, std::vector<bool>(7, true));
    ASSERT_EQ(avi.frames.size(), 7u);
    for (size_t f = 0; f < 7; ++f) {
        const int green = f < 6 ? static_cast<int>(f) * 40 : 250;
        // Pixel counts rows from the top and gives blue, green, red, so red reads as {0, 0, 255}
        // and row 29 is the bottom one of 30. OpenGL counts from the bottom, so this also checks
        // that the picture was not stored upside down.
        EXPECT_EQ(avi.Pixel(f, 0, 29), (std::array<int, 3>{0, 0, 255})) << "bottom left is red, frame " << f;
        EXPECT_EQ(avi.Pixel(f, 39, 0), (std::array<int, 3>{0, green, 0})) << "top right, frame " << f;
        EXPECT_EQ(avi.Pixel(f, 0, 0), (std::array<int, 3>{255, 0, 0})) << "top left is blue, frame " << f;
    }
}

TEST_F(VideoRecorderTest, CompressedFramesCarryAKeyFrameEveryInterval)
{
    OffscreenGL gl(48, 32);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    recorder.CaptureRect() = {0, 0, 48, 32};
    recorder.RefreshCompressors();
    // The choice comes after the refresh because a refresh goes back to the first entry. The
    // refresh itself needs the 48 x 32 size already set.
    recorder.SelectCompressor("mpeg4");
    ASSERT_EQ(recorder.GetCompressorName(), "mpeg4");
    recorder.KeyFrameRate() = 5;
    recorder.Quality() = 100;
    ASSERT_EQ(recorder.Open({0, 0, 48, 32}), 0);
    Draw(48, 32, 200);
    for (unsigned frame = 0; frame < 12; ++frame) ASSERT_EQ(recorder.RecordVideo(frame), 0) << frame;
    ASSERT_EQ(recorder.Close(), 0);

    const testsupport::AviContents avi = testsupport::ReadAvi(recorder.FileName(), true);
    ASSERT_TRUE(avi.Ok()) << avi.why;
    // No playback rate is set in this test, so 10/1 is the rate a new recorder starts with.
    EXPECT_EQ(avi.Summary(), "mpeg4 48x32 at 10/1, 12 frames");
    ASSERT_EQ(avi.keyFlags.size(), 12u);
    // With an interval of 5, frames 0, 5 and 10 are key frames and the other nine are not.
    for (size_t f = 0; f < 12; ++f) EXPECT_EQ(avi.keyFlags[f], f % 5 == 0) << f;
    ASSERT_EQ(avi.frames.size(), 12u);
    // mpeg4 is lossy, so each channel may be off by up to 24 levels. The points checked lie 4 or
    // so pixels in from the outer edges, far from the borders between the colours, where
    // compression smears most.
    const auto near = [](std::array<int, 3> p, std::array<int, 3> q) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[i] - q[i]) > 24) return false;
        return true;
    };
    EXPECT_TRUE(near(avi.Pixel(11, 4, 28), {0, 0, 255})) << "bottom left red";
    EXPECT_TRUE(near(avi.Pixel(11, 44, 4), {0, 200, 0})) << "top right green";
    EXPECT_TRUE(near(avi.Pixel(11, 4, 4), {255, 0, 0})) << "top left blue";
}

TEST_F(VideoRecorderTest, ACompressorThatRefusesTheViewSizeIsReportedAndLeavesNoFile)
{
    // Windows Media Video 7 takes 10 x 10 but no odd side.
    recorder.CaptureRect() = {0, 0, 10, 10};
    recorder.RefreshCompressors();
    ASSERT_TRUE(Listed("wmv1")) << "this FFmpeg has no wmv1 encoder";
    // The encoder is listed and chosen for 10 x 10, then Open is given 11 x 11. The refusal thus
    // has to come from Open itself, which returns 2 and must not leave an empty file behind.
    recorder.SelectCompressor("wmv1");
    EXPECT_EQ(recorder.Open({0, 0, 11, 11}), 2);
    EXPECT_FALSE(recorder.IsOpen());
    EXPECT_TRUE(Reported("cannot compress frames of 11 x 11 pixels"));
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(VideoRecorderTest, AFolderThatIsNotThereIsReported)
{
    // Open does not create the folder: the count of 0 below would otherwise include "missing".
    recorder.SavePath() = dir.Path() + "/missing/";
    recorder.SelectCompressor("None");
    EXPECT_EQ(recorder.Open({0, 0, 8, 8}), 2);
    EXPECT_TRUE(Reported("Could not open file for saving video!"));
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(VideoRecorderTest, WithoutAnOpenGLContextNoFrameIsCaptured)
{
    // Whatever an earlier test left current is released.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    ASSERT_EQ(glGetString(GL_VERSION), nullptr) << "a context is still current";
    recorder.SelectCompressor("None");
    // Open succeeds without a context because the framebuffer is not read until RecordVideo. The
    // first frame is thus where the problem shows, and that failure also closes the recording.
    ASSERT_EQ(recorder.Open({0, 0, 8, 8}), 0);
    EXPECT_EQ(recorder.RecordVideo(0), 2);
    EXPECT_TRUE(Reported("RecordVideo::Unable to capture a frame.!"));
    EXPECT_FALSE(recorder.IsOpen()) << "the failed recording is closed";
}

TEST_F(VideoRecorderTest, AFullDiskIsReportedAtTheFrameThatDidNotFit)
{
    OffscreenGL gl(64, 48);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    recorder.SelectCompressor("None");
    ASSERT_EQ(recorder.Open({0, 0, 64, 48}), 0);
    Draw(64, 48, 0);
    int failedAt = -1;
    {
        // Room for the headers and one 12 kB frame.
        testsupport::FileSizeLimit limit(30000);
        // The loop ends at the first failure, so failedAt is the index of the frame that did not
        // fit, or -1 if none failed. Frame 0 fits under the limit and frame 1 does not.
        for (unsigned frame = 0; frame < 4 && failedAt < 0; ++frame)
            if (recorder.RecordVideo(frame) == 2) failedAt = static_cast<int>(frame);
    }
    EXPECT_EQ(failedAt, 1);
    EXPECT_TRUE(Reported("RecordVideo::Unable to write a captured frame to the video stream!"));
    EXPECT_TRUE(Reported("File too large"));
    EXPECT_FALSE(recorder.IsOpen());
    // The failed write has already closed the recording. Close then has nothing to do and returns
    // 0, so a caller may call it after an error without getting a second report.
    EXPECT_EQ(recorder.Close(), 0) << "nothing is left to close";
}

TEST_F(VideoRecorderTest, AFinishThatDoesNotFitIsReportedNotShownAsSuccess)
{
    OffscreenGL gl(8, 8);
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    recorder.SelectCompressor("None");
    ASSERT_EQ(recorder.Open({0, 0, 8, 8}), 0);
    Draw(8, 8, 0);
    for (unsigned frame = 0; frame < 3; ++frame) ASSERT_EQ(recorder.RecordVideo(frame), 0);
    // Every frame is on the disk already; the index the finish appends is not.
    const auto size = fs::file_size(recorder.FileName());
    int closed = 0;
    {
        // Eight spare bytes are too few for the index, which takes 16 bytes a frame in an AVI
        // file, 48 for these three. The frames are written before the limit applies, so only the
        // finish can fail.
        testsupport::FileSizeLimit limit(static_cast<rlim_t>(size) + 8);
        closed = recorder.Close();
    }
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(Reported("The video file could not be finished: "));
    EXPECT_FALSE(recorder.IsOpen());
}

}  // namespace
