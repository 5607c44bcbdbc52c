// One captured frame of an 800 x 600 view: read from the framebuffer and written to an AVI file,
// uncompressed and through the MPEG-4 compressor. The capture runs on the window thread, so its
// cost is taken from a frame; at 10 frames per second it should stay well under a 30 Hz frame
// (33 ms) for the uncompressed stream.
#include <benchmark/benchmark.h>

#include <string>

#include "datablocks/VideoRecorder.h"
#include "support/OffscreenGL.h"
#include "support/ScratchDir.h"

namespace {

void CaptureFrame(benchmark::State& state, const char* compressor)
{
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    OffscreenGL gl(kWidth, kHeight);
    if (!gl.Ok()) {
        state.SkipWithError(gl.Why().c_str());
        return;
    }
    testsupport::ScratchDir dir;
    CVideoRecorder recorder;
    recorder.SavePath() = dir.Path() + "/";
    recorder.CaptureRect() = {0, 0, kWidth, kHeight};
    recorder.RefreshCompressors();
    recorder.SelectCompressor(compressor);
    if (recorder.Open({0, 0, kWidth, kHeight}) != 0) {
        state.SkipWithError("the file could not be opened");
        return;
    }
    unsigned frame = 0;
    for (auto _ : state) {
        glClearColor((frame % 7) / 7.0f, 0.5f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (recorder.RecordVideo(frame++) != 0) {
            state.SkipWithError("a frame could not be written");
            break;
        }
    }
    recorder.Close();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_CaptureFrameUncompressed(benchmark::State& state) { CaptureFrame(state, "None"); }
void BM_CaptureFrameMpeg4(benchmark::State& state) { CaptureFrame(state, "mpeg4"); }

BENCHMARK(BM_CaptureFrameUncompressed)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_CaptureFrameMpeg4)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
