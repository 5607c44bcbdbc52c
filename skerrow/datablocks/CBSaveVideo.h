#pragma once
// "Save Video Block": captures the three-dimensional view into AVI files while a playback runs.
// It has no signals; it works through the run start, the after-swap pass of every rendered frame
// and the run stop, its section "Video Save Options" of the global settings file, and the view's
// capture commands. While it records, the simulation clock runs in stepped time and advances by
// exactly one frame interval per written frame, so a video shows the playback at its own pace
// whatever the display's frame rate, and the playback stands still while the capture is paused.
// Every operation runs on the window thread.
#include <memory>
#include <string>

#include "datablocks/VideoRecorder.h"
#include "engine/CodeBlock.h"

class CCodeBlocks;

// The five options the video options dialog edits, as the block hands them over and takes them
// back.
struct CVideoOptionsValues {
    int quality = 80;
    int playbackRate = 10;
    int keyFrameRate = 10;
    std::string baseName;
    std::string savePath;
};

class CBSaveVideo : public CCodeBlock {
public:
    CBSaveVideo(CCodeBlocks* owner, CSimClock* clock);
    ~CBSaveVideo() override;

    void ReadGlobalSettings(const std::string& file) override;
    void WriteGlobalSettings(const std::string& file) override;
    // The options dialog: 1 when it ended with OK (the values are then the recorder's), else 3.
    int Configure(void* parentWindow) override;
    // Closes the file of the run; always 0.
    int Terminate() override;
    // Writes the frame that is due and advances the stepped clock by one interval, once a tick has
    // taken the interval of the frame before; 1 always (a frame that cannot be written ends the
    // recording, reported, and the run goes on).
    int FrameSwapped() override;
    // Opens the run's file when capture is on; 0 (the run cannot start) when that fails.
    int Initialize() override;

    // The view's capture switch: on leaves the capture paused; off closes a file still open.
    void SetCaptureEnabled(int on);
    // Writes one frame, or one second of frames, then pauses again.
    void CaptureOneFrame();
    void CaptureOneSecond();
    // Closes the run's file; the recorder's close result (0 when nothing was open).
    int StopRecording();
    // Opens the run's file for the capture rectangle; the recorder's open result.
    int OpenRecording();

    // The capture's state as the status bar tells it; empty while capture is off.
    std::string CaptureStateText();

    CVideoRecorder* GetRecorder() { return m_pRecorder.get(); }
    CVideoRecorder& Recorder() { return *m_pRecorder; }
    int& CaptureEnabled() { return m_bCaptureEnabled; }
    int& CapturePaused() { return m_bCapturePaused; }
    int IsRecording() const { return m_bRecording; }
    // The view's window rectangle (screen coordinates), set by the manager before each run.
    CCaptureRect& CaptureRect() { return m_rectCapture; }
    int& FrameCountdown() { return m_nFrameCountdown; }
    double& FrameInterval() { return m_dFrameInterval; }
    double& NextFrameTime() { return m_dNextFrameTime; }

    // The options dialog; the shell installs it. It shows the recorder's compressors and edits
    // the values; 1 = OK (the dialog has applied its compressor choice), anything else = cancelled.
    static int (*s_pfnConfigureDialog)(CVideoRecorder* recorder, CVideoOptionsValues& values, void* parentWindow);

private:
    int m_bRecording = 0;
    int m_bInRun = 0;  // between the run's start and its stop
    int m_bCaptureEnabled = 0;
    int m_bCapturePaused = 0;
    double m_dNextFrameTime = 0.0;
    double m_dFrameInterval = 0.1;
    std::unique_ptr<CVideoRecorder> m_pRecorder;
    CCaptureRect m_rectCapture;
    int m_nFrameCountdown = 0;
};
