/*
 * Lets the written frames drive the simulation clock while a playback is captured. Initialize
 * opens the file, requests time control and starts paused; a capture command lifts the pause, and
 * FrameSwapped then writes each due frame and steps the clock until the countdown runs out or the
 * run ends. The recording flag is set by a successful open and cleared by a refused frame or by
 * StopRecording, while the enabled and paused flags decide whether a frame is considered at all.
 */
#include "datablocks/CBSaveVideo.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/SettingNumber.h"
#include "platform/ProfileFile.h"

namespace {

const char kSection[] = "Video Save Options";
const char kKeyNotFound[] = "KEY NOT FOUND";

// The options dialog's range, in percent and frames: a rate or key-frame interval below 1 would
// divide by zero or leave the key-frame test undefined.
constexpr int kLeast = 1, kMost = 100;

}  // namespace

int (*CBSaveVideo::s_pfnConfigureDialog)(CVideoRecorder*, CVideoOptionsValues&, void*) = nullptr;

CBSaveVideo::CBSaveVideo(CCodeBlocks* owner, CSimClock* clock)
    : CCodeBlock(owner, clock), m_pRecorder(std::make_unique<CVideoRecorder>())
{
    SetLabel("Save Video Block");
    SetType(7);
    SetRate(1);
    m_strInputNames = "";
    m_strOutputNames = "";
    m_strParameterNames = "";
    SetDataFile("Not_Used");
    m_supportedModes = {5};
    EnableInMode(1, 5);
    m_bHidden = 1;
    m_bPausable = 0;
    SetDataReady(1);
    SetConfigured(1);
    ParseSignalNames();
}

CBSaveVideo::~CBSaveVideo() = default;

void CBSaveVideo::ReadGlobalSettings(const std::string& file)
{
    CVideoRecorder& r = *m_pRecorder;
    // A missing key comes back as the marker text and the recorder keeps its value, so a partial
    // settings file changes only the options it names.
    auto read = [&](const char* key, auto store) {
        const std::string value = platform::ProfileGetString(kSection, key, kKeyNotFound, file);
        if (value != kKeyNotFound) store(value);
    };
    read("VideoBaseFileName", [&](const std::string& v) { r.BaseName() = v; });
    read("VideoSavePath", [&](const std::string& v) { r.SavePath() = v; });
    read("VideoCompressor", [&](const std::string& v) { r.SelectCompressor(v); });
    for (auto [key, field] : {std::pair<const char*, int*>{"VideoCompressionQuality", &r.Quality()},
                              {"VideoKeyFrameRate", &r.KeyFrameRate()}, {"VideoPlaybackRate", &r.PlaybackRate()}})
        read(key, [&, key = key, field = field](const std::string& v) {
            *field = ReadSettingWholeNumber("Video Save Options:", key, v, kLeast, kMost, *field);
        });
}

void CBSaveVideo::WriteGlobalSettings(const std::string& file)
{
    CVideoRecorder& r = *m_pRecorder;
    const std::pair<const char*, std::string> keys[] = {
        {"VideoBaseFileName", r.BaseName()},
        {"VideoSavePath", r.SavePath()},
        {"VideoCompressor", r.GetCompressorName()},
        {"VideoCompressionQuality", std::to_string(r.Quality())},
        {"VideoKeyFrameRate", std::to_string(r.KeyFrameRate())},
        {"VideoPlaybackRate", std::to_string(r.PlaybackRate())},
    };
    for (const auto& [key, value] : keys)
        if (!platform::ProfileWriteString(kSection, key, value, file))
            LogLine(std::string("Video Save Options: ") + key + " could not be written to " + file);
}

int CBSaveVideo::OpenRecording() { return m_pRecorder->Open(m_rectCapture); }

int CBSaveVideo::Initialize()
{
    int result = 1;
    if (m_bCaptureEnabled) {
        if (OpenRecording() == 0) {
            m_bRecording = 1;
            RequestTimeControl(1);
        } else {
            m_bRecording = 0;
            result = 0;
        }
    }
    // At a playback rate of 10 the interval is 0.1 s and the first frame is due at time 0.
    // Configure does not touch the interval, so a rate changed during a run leaves the frame
    // spacing as it is.
    m_dFrameInterval = 1.0 / m_pRecorder->SafePlaybackRate();
    m_dNextFrameTime = 0.0;
    m_bCapturePaused = 1;
    // After a failed open this is 0, so CaptureStateText speaks of waiting for START and not of a
    // run that writes nothing.
    m_bInRun = result;
    return result;
}

int CBSaveVideo::FrameSwapped()
{
    if (!m_bCaptureEnabled || m_bCapturePaused) return 1;
    // No tick has taken the last frame's interval yet (the dynamics step was busy): this frame
    // shows the playback where the last one did, and a second interval would pile onto the first.
    if (m_pClock->IsStepped() && m_pClock->HasPendingStep()) return 1;
    const double t = m_pClock->GetTime();
    if (t < m_dNextFrameTime) return 1;
    // Rounding to the nearest frame absorbs floating-point error: 0.3 / 0.1 comes out slightly
    // below 3, and truncation alone would give frame 2. The cap below avoids converting a double
    // beyond UINT_MAX, which is undefined.
    const double index = std::floor(t / m_dFrameInterval + 0.5);
    if (m_bRecording && m_pRecorder->RecordVideo(index < UINT_MAX ? static_cast<unsigned>(index) : UINT_MAX) == 2)
        m_bRecording = 0;
    // The clock advances even when the frame was refused and recording has just ended, otherwise
    // the playback would stand still.
    m_pClock->AdvanceSteppedTime(m_dFrameInterval);
    m_dNextFrameTime += m_dFrameInterval;
    // A countdown of 0 sets no limit: it is tested before it is decremented, so a capture resumed
    // without a count runs on until paused.
    if (m_nFrameCountdown > 0 && --m_nFrameCountdown == 0) m_bCapturePaused = 1;
    return 1;
}

int CBSaveVideo::StopRecording()
{
    int result = 0;
    if (m_bCaptureEnabled && m_bRecording) {
        result = m_pRecorder->Close();
        m_bRecording = 0;
    }
    return result;
}

int CBSaveVideo::Terminate()
{
    m_bInRun = 0;
    StopRecording();
    return 0;
}

void CBSaveVideo::SetCaptureEnabled(int on)
{
    on = on ? 1 : 0;
    if (on == m_bCaptureEnabled) return;
    if (on) {
        m_bCaptureEnabled = 1;
        m_bCapturePaused = 1;
    } else {
        // Must come before the switch is cleared, because StopRecording does nothing once capture
        // is off and the file would stay open.
        StopRecording();
        m_bCaptureEnabled = 0;
        m_bCapturePaused = 0;
    }
}

void CBSaveVideo::CaptureOneFrame()
{
    m_bCapturePaused = 0;
    m_nFrameCountdown = 1;
}

void CBSaveVideo::CaptureOneSecond()
{
    m_bCapturePaused = 0;
    // At a rate of 10 this allows 10 frames of 0.1 s, one second of playback however long the
    // rendering takes.
    m_nFrameCountdown = m_pRecorder->SafePlaybackRate();
}

std::string CBSaveVideo::CaptureStateText()
{
    if (!m_bCaptureEnabled) return "";
    if (!m_bInRun) return "Video capture on - START opens the video file, paused";
    if (!m_bRecording) return "Video capture on - nothing is being written (see the messages)";
    const std::string& path = m_pRecorder->FileName();
    // Without a slash find_last_of returns npos, and adding 1 wraps to 0, so the whole name is
    // kept.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (m_bCapturePaused) return "Capture paused - press Pause, One Frame or One Second";
    return "Capturing video to " + name;
}

int CBSaveVideo::Configure(void* parentWindow)
{
    if (!s_pfnConfigureDialog) return 3;
    CVideoRecorder& r = *m_pRecorder;
    // The list the dialog shows is the one for frames of the view's present size.
    const std::string chosen = r.GetCompressorName();
    r.CaptureRect() = m_rectCapture;
    r.RefreshCompressors();
    r.SelectCompressor(chosen);
    // Filled by position: the playback rate precedes the key-frame rate, and as both are int a
    // swap would compile unnoticed. The dialog edits this copy, so a cancel copies nothing back.
    CVideoOptionsValues values{r.Quality(), r.PlaybackRate(), r.KeyFrameRate(), r.BaseName(), r.SavePath()};
    if (s_pfnConfigureDialog(&r, values, parentWindow) != 1) return 3;
    r.Quality() = values.quality;
    r.PlaybackRate() = values.playbackRate;
    r.KeyFrameRate() = values.keyFrameRate;
    r.BaseName() = values.baseName;
    r.SavePath() = values.savePath;
    return 1;
}
