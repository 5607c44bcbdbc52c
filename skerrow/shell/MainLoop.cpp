#include "shell/MainLoop.h"

#include <algorithm>
#include <chrono>

#include <cstring>
#include <string>

#include "engine/MessageReporter.h"
#include "engine/Stopwatch.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

// Proves a clock moves; volatile keeps the optimiser from removing the loop.
void CountingLoop()
{
    volatile int sink = 0;
    for (int i = 0; i < 10000000; ++i) sink = sink + 1;
}

}  // namespace

CMainLoop::CMainLoop(LoopManager& manager, LoopHost& host, platform::ClockSource* clock)
    : m_manager(manager), m_host(host), m_pClock(clock ? clock : &platform::DefaultClockSource())
{
}

CMainLoop::~CMainLoop()
{
    m_bWorkerHalt.store(1);
    m_worker.Stop();
}

void CMainLoop::CalibrateTimers()
{
    m_llFrequency = m_pClock->CounterFrequency();
    int64_t before = 0;
    int64_t after = 0;
    if (m_llFrequency > 0 && m_pClock->ReadCounter(before)) {
        CountingLoop();
        if (m_pClock->ReadCounter(after) && CounterInterval(before, after) != 0) m_nClockKind = 2;
    }
    uint32_t minPeriod = 0;
    uint32_t maxPeriod = 0;
    if (!m_pClock->TimerCaps(minPeriod, maxPeriod)) return;
    const uint32_t msBefore = m_pClock->MultimediaMs();
    CountingLoop();
    const uint32_t msAfter = m_pClock->MultimediaMs();
    if (MillisecondInterval(msBefore, msAfter) > 0) {
        m_bTimersUsable = 1;
        m_nClockKind = m_nClockKind == 2 ? 2 : 1;
    }
}

uint64_t CMainLoop::ReadClock()
{
    switch (m_nClockKind) {
    case 2: {
        int64_t now = 0;
        m_pClock->ReadCounter(now);
        return static_cast<uint64_t>(now);
    }
    case 1:
        return m_pClock->MultimediaMs();
    default:
        return m_pClock->TickCountMs();
    }
}

double CMainLoop::ElapsedTime(uint64_t& stamp)
{
    const uint64_t now = ReadClock();
    double seconds = 0.0;
    if (m_nClockKind == 2) {
        const uint64_t d = CounterInterval(static_cast<int64_t>(stamp), static_cast<int64_t>(now));
        seconds = m_llFrequency > 0 ? static_cast<double>(d) / static_cast<double>(m_llFrequency) : 0.0;
    } else {
        seconds = MillisecondInterval(static_cast<uint32_t>(stamp), static_cast<uint32_t>(now)) / 1000.0;
    }
    stamp = now;
    return seconds;
}

bool CMainLoop::Start()
{
    if (m_bRendering.load()) return true;

    m_host.PrepareStart();
    // The mouse stick stays neutral until the pointer moves inside the view: the pointer that
    // pressed START lies outside it, and its last place inside is from another run.
    G.mouse_x = G.view_center_x;
    G.mouse_y = G.view_center_y;
    G.mouse_unmoved = 1;
    m_bManagerStarted = true;
    if (m_manager.Start() == 0) G.run_state = 4;
    if (G.run_state != 6) {
        m_bRendering.store(0);
        // Blocks whose reset ran get their terminate now; none runs again at the next STOP.
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        m_manager.Stop();
        m_bManagerStarted = false;
        G.run_state = 4;
        return false;
    }

    m_dyn.busy.store(0);
    m_dyn.count = 0;
    m_dyn.sum = 0.0;
    m_dyn.rate = 0.0;
    ElapsedTime(m_spareStamp);
    m_input.busy.store(0);
    m_input.count = 0;
    m_input.sum = 0.0;
    m_input.rate = 0.0;
    ElapsedTime(m_inputStamp);
    m_render.busy.store(0);
    m_render.count = 0;
    m_render.sum = 0.0;
    m_render.rate = 0.0;
    m_dFramePeriod = m_nMaxFrameRate > 0 ? 1.0 / m_nMaxFrameRate : 1.0;
    m_dSinceLastFrame = 0.0;
    m_llFrameClockMs = 0;
    ElapsedTime(m_renderStamp);

    m_bStopRequested.store(0);
    m_nNextFrameMs = -1;
    m_bClockHeld = true;
    m_bRendering.store(1);
    G.scene_run_state = 0;
    G.run_state = 7;
    m_bRunning.store(1);
    m_host.RunStarted();
    RenderFrame();

    G.sim_clock = 0;
    G.frame_msec = 0;
    G.blink_slow = 0;
    G.blink_fast = 0;
    G.hud_cursor_x = G.view_width / 2 + 1;
    G.hud_cursor_y = G.view_height / 2 - 4;

    const bool joystick = m_host.JoystickInput();
    if (joystick) m_host.PrepareJoystick();
    G.rudder_source = G.rudder_mouse ? 0 : (joystick ? 1 : 0);
    G.throttle_source = G.throttle_mouse ? 1 : (joystick ? 2 : 0);
    {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        zephro_view_select(0, 0);
    }

    m_host.StartUiTimers();
    // The blocks are ready: what starting them took is not the first tick's elapsed time.
    m_manager.ResumeClock();
    m_bWorkerHalt.store(0);
    if (m_bUseWorker) {
        int period = m_manager.GetUpdatePeriod();
        if (period < 1) period = 1;
        // The joystick is polled every 15 ms whatever the dynamics period, on the same thread.
        m_worker.Start(std::chrono::milliseconds(period), [this] { WorkerTick(); },
                       std::chrono::milliseconds(kInputPeriodMs), [this] { WorkerInputTick(); });
        RequestRealTimeWorker();
    }
    return true;
}

void CMainLoop::RequestRealTimeWorker()
{
    const int error = m_worker.RequestRealTime();
    static std::atomic<bool> told{false};
    if (error == 0 || told.exchange(true)) return;
    LogLine(std::string("Real-time scheduling is not available (") + std::strerror(error) +
            "): the dynamics worker runs at normal priority, and a busy machine can make its steps late.");
}

void CMainLoop::WorkerTick()
{
    if (m_bWorkerHalt.load()) return;
    // Set busy before looking at the halt flag again: STOP sets the flag before it looks at busy,
    // so one of the two always sees the other.
    if (m_dynTimerBusy.exchange(1)) return;
    if (!m_bWorkerHalt.load()) DynamicsStep();
    m_dynTimerBusy.store(0);
}

void CMainLoop::WorkerInputTick()
{
    if (m_bWorkerHalt.load()) return;
    // The same handshake with STOP as the dynamics step.
    if (m_inputTimerBusy.exchange(1)) return;
    if (!m_bWorkerHalt.load() && m_host.JoystickInput()) InputStep();
    m_inputTimerBusy.store(0);
}

void CMainLoop::DynamicsStep() { Step(true); }

void CMainLoop::Step(bool counted)
{
    if (m_dyn.busy.exchange(1)) return;
    double dt = 0.0;
    if (m_bRunning.load() && !m_bStopRequested.load()) {
        std::unique_lock<std::recursive_mutex> lock(WorldLock());
        // STOP may have ended the run while this step waited for the lock.
        if (m_bRunning.load() && !m_bStopRequested.load()) {
            m_host.ReadControls();
            const int ok = m_manager.Tick(dt);
            lock.unlock();
            if (!ok) {
                if (m_host.IsUiThread())
                    Stop();
                else
                    RequestStopFromTick();
            }
        }
    }
    m_dyn.sum += dt;
    if (counted && ++m_dyn.count >= 50) {
        m_dyn.rate = m_dyn.sum > 0.0 ? m_dyn.count / m_dyn.sum : 0.0;
        m_dyn.sum = 0.0;
        m_dyn.count = 0;
    }
    m_dyn.busy.store(0);
}

void CMainLoop::RequestStopFromTick()
{
    if (!m_bStopRequested.exchange(1)) m_host.PostStopRequest();
}

void CMainLoop::InputStep()
{
    if (m_input.busy.exchange(1)) return;
    {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        m_host.PollJoystick();
    }
    m_input.sum += ElapsedTime(m_inputStamp);
    if (++m_input.count >= 30) {
        m_input.rate = m_input.sum > 0.0 ? m_input.count / m_input.sum : 0.0;
        m_input.sum = 0.0;
        m_input.count = 0;
    }
    m_input.busy.store(0);
}

void CMainLoop::RenderFrame()
{
    if (!m_bRendering.load()) return;
    if (m_render.busy.exchange(1)) return;
    m_dSinceLastFrame += ElapsedTime(m_renderStamp);
    if (!(m_dSinceLastFrame > m_dFramePeriod)) {
        ScheduleNextFrame();
        m_render.busy.store(0);
        return;
    }
    // A dynamics step due while this frame would hold the world goes first: the frame starts
    // right after it instead of making it wait (and late) for the whole scene pass.
    if (m_worker.IsRunning())
        m_worker.YieldToNextTick(std::min<std::chrono::nanoseconds>(m_worldHold + kHoldMargin, kLongestYield), kLongestYield);
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) {
        // The dynamics step holds the world for a moment: try again shortly.
        m_nNextFrameMs = 1;
        m_host.ScheduleFrame(1);
        m_render.busy.store(0);
        return;
    }
    m_render.sum += m_dSinceLastFrame > 0.0 ? 1.0 / m_dSinceLastFrame : 0.0;
    // The frame clock: what burns down a fire and gives the frame rate output.
    G.frame_msec = static_cast<int32_t>(std::min(m_dSinceLastFrame, 10.0) * 1000.0 + 0.5);
    m_dSinceLastFrame = 0.0;
    // The HUD's blink phases: the slow one about once a second, the fast one four times.
    m_llFrameClockMs += G.frame_msec;
    G.blink_slow = static_cast<int32_t>((m_llFrameClockMs / kSlowBlinkHalfMs) & 1);
    G.blink_fast = static_cast<int32_t>((m_llFrameClockMs / kFastBlinkHalfMs) & 1);
    if (++m_render.count >= 10) {
        m_render.rate = m_render.sum / m_render.count;
        m_render.sum = 0.0;
        m_render.count = 0;
    }

    const auto held = std::chrono::steady_clock::now();
    const bool current = m_host.BeginFrame();
    Step(!m_worker.IsRunning());
    if (!m_bRendering.load()) {
        // The tick failed and the stop has already cleared the window.
        lock.unlock();
        if (current) m_host.EndFrame();
        m_render.busy.store(0);
        return;
    }
    m_host.RenderScene();
    if (m_bClockHeld) {
        // Still under the world lock, so a tick waiting for it finds the clock resumed.
        m_bClockHeld = false;
        m_manager.ResumeClock();
    }
    lock.unlock();
    // How long frames hold the world: the longest of late, forgotten slowly.
    m_worldHold = std::max<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - held, m_worldHold * 95 / 100);

    if (!m_manager.AfterDraw()) {
        Stop();
    } else {
        m_host.SwapBuffers();
        ++m_nFramesDrawn;
        if (!m_manager.AfterSwap()) Stop();
    }
    if (current) m_host.EndFrame();
    ScheduleNextFrame();
    m_render.busy.store(0);
}

void CMainLoop::ScheduleNextFrame()
{
    if (!m_bRendering.load()) return;
    m_dSinceLastFrame += ElapsedTime(m_renderStamp);
    const double remaining = m_dFramePeriod - m_dSinceLastFrame;
    // Whole milliseconds past the due time, so the request finds the frame due; an overdue
    // frame comes as soon as the events waiting before it are handled.
    m_nNextFrameMs = remaining >= 0.0 ? static_cast<int>(remaining * 1000.0) + 1 : 0;
    m_host.ScheduleFrame(m_nNextFrameMs);
}

void CMainLoop::Stop()
{
    m_bRendering.store(0);
    m_bStopRequested.store(1);
    m_host.StopUiTimers();
    m_bWorkerHalt.store(1);
    if (!FinishStop()) m_host.PostStopRequest();
}

bool CMainLoop::FinishStop()
{
    // A worker step still under way ends first; this request comes back for it.
    if (m_dynTimerBusy.load() || m_inputTimerBusy.load()) return false;
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) return false;

    // The running flag falls under the lock, before the blocks stop: no tick can follow Stop.
    m_bRunning.store(0);
    if (m_bManagerStarted) {
        m_manager.Stop();
        m_bManagerStarted = false;
    }
    G.run_state = 4;
    zephro_dbm_delete_local();
    G.own_craft = nullptr;
    G.view_craft = nullptr;
    if (G.craft_list && (G.mode == 0 || G.mode == 1)) {
        G.start_longitude = 0.0f;
        G.start_latitude = 0.0f;
    }
    lock.unlock();

    // Halted and idle: joining only waits for the worker's sleep to end.
    m_worker.Stop();
    m_host.ClearToWhite();
    m_bStopRequested.store(0);
    m_host.RunStopped();
    return true;
}
