#pragma once
// The view's main loop and run control without any widget: the clock, the frame pacing, the
// dynamics and input steps with their statistics, the dynamics worker thread, and START and STOP.
// The view supplies the drawing, the timers and the window side through LoopHost; the block
// manager sits behind LoopManager so tests can drive the loop with a fake and an injected clock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/ClockSource.h"
#include "platform/PeriodicTimer.h"

// What the loop drives (CCodeBlocks in the program).
class LoopManager {
public:
    virtual ~LoopManager() = default;
    virtual int Start() = 0;
    virtual int Tick(double& dt) = 0;
    virtual void Stop() = 0;
    virtual int AfterDraw() = 0;
    virtual int AfterSwap() = 0;
    virtual int GetUpdatePeriod() const = 0;
    // The run's real-time clock goes on from now: time spent before (starting the blocks,
    // setting up the first frame) is not counted as elapsed.
    virtual void ResumeClock() {}
};

// What the loop needs of the window. Every call but ReadControls and PollJoystick comes on the
// UI thread.
class LoopHost {
public:
    virtual ~LoopHost() = default;
    virtual bool IsUiThread() const = 0;
    // Queues a call of CMainLoop::Stop on the UI thread; never waits.
    virtual void PostStopRequest() = 0;
    // Before the manager's start: viewport, local craft removed, geometries re-read.
    virtual void PrepareStart() {}
    // After a successful start (command mask, status line) and after a stop.
    virtual void RunStarted() {}
    virtual void RunStopped() {}
    // The UI-thread timers of a run: the 100 ms rate texts; stopping also drops a frame request.
    virtual void StartUiTimers() {}
    virtual void StopUiTimers() {}
    // One call of CMainLoop::RenderFrame after ms milliseconds, replacing an earlier request:
    // the UI thread wakes when a frame is due, not every millisecond.
    virtual void ScheduleFrame(int ms) { (void)ms; }
    // Under the world lock, on either thread.
    virtual void ReadControls() {}
    virtual void PollJoystick() {}
    // Frame drawing, UI thread: make the context current, set the frame state and clear.
    virtual bool BeginFrame() { return true; }
    virtual void RenderScene() {}
    virtual void SwapBuffers() {}
    // Releases the context after BeginFrame.
    virtual void EndFrame() {}
    virtual void ClearToWhite() {}
    // Whether the joystick is the input device (G.input_device == 2).
    virtual bool JoystickInput() const { return false; }
    // Run start for the joystick: trims zeroed, device opened on first use.
    virtual void PrepareJoystick() {}
};

struct LoopRate {
    std::atomic<int> busy{0};
    int count = 0;
    double sum = 0.0;
    double rate = 0.0;
};

class CMainLoop {
public:
    CMainLoop(LoopManager& manager, LoopHost& host, platform::ClockSource* clock = nullptr);
    ~CMainLoop();
    CMainLoop(const CMainLoop&) = delete;
    CMainLoop& operator=(const CMainLoop&) = delete;

    // Clock selection: 2 counter, 1 millisecond time, 0 tick count.
    void CalibrateTimers();
    int ClockKind() const { return m_nClockKind; }
    bool TimersUsable() const { return m_bTimersUsable != 0; }

    // Seconds since the stamp; the stamp moves to now. Equal readings give 0.
    double ElapsedTime(uint64_t& stamp);

    // START and STOP (UI thread). Start returns true when the run began.
    bool Start();
    void Stop();

    // One dynamics step of the dynamics timer: controls and a manager tick under the world lock.
    void DynamicsStep();
    // One joystick poll under the world lock.
    void InputStep();
    // A repaint request: draws one frame when a frame period has passed, then asks the host for
    // the next request when the next frame is due.
    void RenderFrame();

    // Whether the worker thread is running (dynamics period and the 15 ms input poll).
    bool WorkerRunning() const { return m_worker.IsRunning(); }
    // Disables the worker thread so every dynamics step comes from the frames (tests).
    void SetUseWorker(bool use) { m_bUseWorker = use; }

    int& GetMaxFrameRate() { return m_nMaxFrameRate; }
    bool IsRunning() const { return m_bRunning.load() != 0; }
    bool IsRendering() const { return m_bRendering.load() != 0; }
    bool StopRequested() const { return m_bStopRequested.load() != 0; }

    const LoopRate& Dynamics() const { return m_dyn; }
    const LoopRate& Input() const { return m_input; }
    const LoopRate& Render() const { return m_render; }
    double FramePeriod() const { return m_dFramePeriod; }
    double SinceLastFrame() const { return m_dSinceLastFrame; }
    int FramesDrawn() const { return m_nFramesDrawn; }
    // The delay of the last frame request made to the host, in ms.
    int NextFrameDelayMs() const { return m_nNextFrameMs; }

    static constexpr int kInputPeriodMs = 15;
    // Half periods of the HUD's slow and fast blink on the frame clock.
    static constexpr int64_t kSlowBlinkHalfMs = 500;
    static constexpr int64_t kFastBlinkHalfMs = 125;

private:
    uint64_t ReadClock();
    void WorkerTick();
    void WorkerInputTick();
    // counted: the step enters the "Dyn Loop" count. Steps of frames do only while no dynamics
    // timer runs; their time always does, so the rate is the dynamics timer's.
    void Step(bool counted);
    void ScheduleNextFrame();
    void RequestRealTimeWorker();
    void RequestStopFromTick();
    bool FinishStop();

    LoopManager& m_manager;
    LoopHost& m_host;
    platform::ClockSource* m_pClock;

    int m_nClockKind = 0;
    int m_bTimersUsable = 0;
    int64_t m_llFrequency = 0;

    uint64_t m_renderStamp = 0;
    uint64_t m_inputStamp = 0;
    uint64_t m_spareStamp = 0;

    LoopRate m_dyn;
    LoopRate m_input;
    LoopRate m_render;
    std::atomic<int> m_dynTimerBusy{0};
    std::atomic<int> m_inputTimerBusy{0};
    double m_dFramePeriod = 1.0 / 30.0;
    double m_dSinceLastFrame = 0.0;
    int m_nFramesDrawn = 0;
    // The frame clock since START, milliseconds: what the HUD's blink phases follow.
    int64_t m_llFrameClockMs = 0;
    int m_nNextFrameMs = -1;
    // Set at START until the first frame has drawn: that frame's set-up (terrain, tables) is
    // start-up, not lateness.
    bool m_bClockHeld = false;
    int m_nMaxFrameRate = 30;

    std::atomic<int> m_bRunning{0};
    std::atomic<int> m_bRendering{0};
    std::atomic<int> m_bStopRequested{0};
    // Set while the worker must start no further step; cleared by the next START.
    std::atomic<int> m_bWorkerHalt{1};
    // The manager was started and not yet stopped: only then does STOP terminate blocks.
    bool m_bManagerStarted = false;
    bool m_bUseWorker = true;

    platform::PeriodicTimer m_worker;
    // How long a frame holds the world lock (a slowly decaying maximum), and what a frame adds
    // to it and waits at most when it lets a dynamics step go first.
    std::chrono::nanoseconds m_worldHold{0};
    static constexpr std::chrono::microseconds kHoldMargin{300};
    static constexpr std::chrono::milliseconds kLongestYield{3};
};
