/*
 * Owns the simulation blocks and drives them through a run: Start loads the mode's configuration,
 * binds inputs to outputs, resets the blocks and starts the clock; Tick steps them; Stop
 * terminates them. Each pass visits the blocks in list order and skips those not enabled in the
 * current mode. Tick, Stop and FrameUpdate share the frame lock, while the busy flag lets a tick
 * give way to a frame update instead of waiting for it. The running flag keeps ticks from stepping
 * outside a run and the mode from changing within one.
 */
#include "manager/CodeBlocks.h"
#include "engine/Trace.h"

#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>

#include "manager/CodeBlocksBuiltIns.h"
#include "platform/Paths.h"
#include "scene/SceneTransforms.h"
#include "world/GlobalState.h"

CCodeBlocks::CCodeBlocks(CSkerrowView* view, platform::ClockSource* clockSource)
    : m_csFrame(WorldLock()), m_clock(clockSource), m_pGeometryView(view), m_pView(view)
{
    // Only these two hooks get a default here. The code that uses viewWindowRect, drawGeometry or
    // withViewContext tests for the hook first.
    m_hooks.uiMode = [] { return static_cast<int>(G.mode); };
    m_hooks.viewSetup = zephro_view_setup;
    TOVREK_TRACE("");
    m_pCollisions = CreateCollisionManager(view);
    TOVREK_TRACE("");

    // Created in this order...
    m_pEnvironment = CreateBuiltInBlock(BuiltInBlock::Environment, this, m_pCollisions, &m_clock);
    m_pRecordData = CreateBuiltInBlock(BuiltInBlock::RecordData, this, m_pCollisions, &m_clock);
    m_pSaveVideo = CreateBuiltInBlock(BuiltInBlock::SaveVideo, this, m_pCollisions, &m_clock);
    m_pNetwork = CreateBuiltInBlock(BuiltInBlock::Network, this, m_pCollisions, &m_clock);
    m_pDisplayCharts = CreateBuiltInBlock(BuiltInBlock::DisplayCharts, this, m_pCollisions, &m_clock);
    m_pPlayBack = CreateBuiltInBlock(BuiltInBlock::PlayBack, this, m_pCollisions, &m_clock);
    m_pAircraftPlaceholder = new CCodeBlock(nullptr, &m_clock);
    m_pAircraftPlaceholder->SetType(1);
    m_pAircraftPlaceholder->SetLabel("Not Used");
    m_pAircraftPlaceholder->ParseSignalNames();
    m_pFcsPlaceholder = new CCodeBlock(nullptr, &m_clock);
    m_pFcsPlaceholder->SetType(0);
    m_pFcsPlaceholder->SetLabel("Not Used");
    m_pFcsPlaceholder->ParseSignalNames();
    m_pBasicAircraft = CreateBuiltInBlock(BuiltInBlock::BasicAircraft, this, m_pCollisions, &m_clock);
    m_pBasicFcs = CreateBuiltInBlock(BuiltInBlock::BasicFcs, this, m_pCollisions, &m_clock);
    m_pModelAircraft = CreateBuiltInBlock(BuiltInBlock::ModelAircraft, this, m_pCollisions, &m_clock);
    m_pGauges = CreateBuiltInBlock(BuiltInBlock::Gauges, this, m_pCollisions, &m_clock);

    TOVREK_TRACE("");
    // ...and evaluated in this one.
    m_nEnvironmentIndex = AppendBlock(m_pEnvironment);
    m_nModelAircraftIndex = AppendBlock(m_pModelAircraft);
    m_nGaugesIndex = AppendBlock(m_pGauges);
    m_nRecordDataIndex = AppendBlock(m_pRecordData);
    m_nSaveVideoIndex = AppendBlock(m_pSaveVideo);
    m_nNetworkIndex = AppendBlock(m_pNetwork);
    m_nDisplayChartsIndex = AppendBlock(m_pDisplayCharts);
    m_nPlayBackIndex = AppendBlock(m_pPlayBack);
    m_nAircraftPlaceholderIndex = AppendBlock(m_pAircraftPlaceholder);
    m_nFcsPlaceholderIndex = AppendBlock(m_pFcsPlaceholder);
    m_nBasicAircraftIndex = AppendBlock(m_pBasicAircraft);
    m_nBasicFcsIndex = AppendBlock(m_pBasicFcs);
    m_pDisplayCharts->m_pView = view;
    m_pPlayBack->m_pView = view;

    TOVREK_TRACE("");
    SetDefaultConnections(0);
    TOVREK_TRACE("");
    CollectChartSignals(m_nCurrentMode);
    m_bPaused = 0;
}

CCodeBlocks::~CCodeBlocks()
{
    // Plug-in blocks made by LoadPlugin but never appended by LoadPlugins are owned here too.
    for (auto* list : {&m_pluginFunctionBlocks, &m_pluginObjectBlocks})
        for (CCodeBlock* block : *list)
            if (std::find(m_blocks.begin(), m_blocks.end(), block) == m_blocks.end()) delete block;
    for (CCodeBlock* block : m_blocks) delete block;
    m_blocks.clear();
    // Deleted after the blocks, since the built-in ones were created with a pointer to it.
    DeleteCollisionManager(m_pCollisions);
}

// The position in m_blocks serves as the source index in connections and also fixes the order in
// which blocks are reset and stepped. Moving a block in the list therefore changes both.
int CCodeBlocks::AppendBlock(CCodeBlock* block)
{
    const int index = static_cast<int>(m_blocks.size());
    m_blocks.push_back(block);
    block->SetIndex(index);
    return index;
}

// True means the caller must give up. Stop terminates the blocks enabled in the current mode, so a
// change during a run would end a different set from the one Start reset.
bool CCodeBlocks::RefuseModeChange(const char* what, int value)
{
    if (!m_bRunning.load()) return false;
    LogLine(std::string(what) + " " + std::to_string(value) + " refused: a run is active.");
    return true;
}

void CCodeBlocks::SelectMode(int uiMode)
{
    // Indexed by the user interface's mode. Several entries share a manager mode: 0 and 2 give 2,
    // while 3, 6 and 7 give 3.
    static const int kManagerMode[8] = {2, 6, 2, 3, 4, 5, 3, 3};
    if (uiMode < 0 || uiMode > 7) return;
    if (RefuseModeChange("Selecting mode", uiMode)) return;
    SetMode(kManagerMode[uiMode]);
}

void CCodeBlocks::SetMode(int mode)
{
    if (RefuseModeChange("Setting mode", mode)) return;
    if (mode < 2 || mode > 6) {
        Report(2, 3, 0, "Unknown mode, defaulting to simulation mode: ", std::to_string(mode));
        mode = 2;
    }
    m_nCurrentMode = mode;
    // Modes 4 and 5 have folders of their own; 2, 3 and 6 share entry 2. The change applies to the
    // whole process, so relative paths follow it. An empty folder or a failed change leaves the
    // working directory as it was, and the mode is still set.
    const std::string& folder = m_modeDirectories[static_cast<size_t>(mode == 4 || mode == 5 ? mode : 2)];
    if (!folder.empty() && ::chdir(platform::ToNativePath(folder).c_str()) != 0)
        LogLine("Cannot change to the mode's folder " + folder);
    for (CCodeBlock* block : m_blocks) block->SetMode(mode);
}

int CCodeBlocks::Start()
{
    m_dViewportWidth = 1.0;
    m_dViewportHeight = 1.0;
    if (m_hooks.uiMode) SelectMode(m_hooks.uiMode());
    if (LoadConfiguration(m_nCurrentMode, 0) != 0) return 1;

    // Binding follows the loading of the configuration, because it resolves whatever connections
    // the blocks hold at this point. Outputs are zeroed before any Reset, so values a block sets
    // in its Reset are kept.
    BindInputValues();
    ZeroOutputs();
    m_runCraft.clear();

    PassViewRectToVideo();

    int result = 1;
    for (CCodeBlock* block : m_blocks) {
        if (!block->IsEnabledInMode(m_nCurrentMode)) continue;
        // A failed Reset is only remembered in the result: the remaining blocks are still reset
        // and the run still starts.
        if (!block->Reset()) result = 0;
        const std::vector<craft*>& created = block->GetCreatedCraft();
        m_runCraft.insert(m_runCraft.end(), created.begin(), created.end());
    }
    if (m_pDisplayCharts->IsEnabledInMode(m_nCurrentMode) && m_pDisplayCharts->IsWindowVisible()) KeepChartSettings();
    // Started after the resets, so the time they take is not part of the first tick's interval.
    // The running flag comes last; until it is set, Tick does nothing.
    m_clock.Start();
    m_bRunning.store(1);
    return result;
}

void CCodeBlocks::PassViewRectToVideo()
{
    int rect[4] = {0, 0, 0, 0};
    // Without the hook, or when it fails, the video block keeps the rectangle it had.
    if (m_hooks.viewWindowRect && m_hooks.viewWindowRect(rect)) SetSaveVideoCaptureRect(m_pSaveVideo, rect);
}

int CCodeBlocks::Tick(double& dt)
{
    // Tested before the lock is tried, so a tick does not queue behind a frame update. The clock
    // is not read here, so no time is lost: the next tick that gets through receives the whole
    // interval.
    if (m_bBusy.load()) {
        dt = 0.0;
        return 1;
    }
    std::lock_guard<std::recursive_mutex> lock(m_csFrame);
    // Nothing steps outside a run: a tick that was already on its way when Stop ran finds the
    // run over once it gets the lock.
    if (!m_bRunning.load()) {
        dt = 0.0;
        return 1;
    }
    // The interval is taken before the time. AdvanceSteppedTime stores them the other way round,
    // so a tick that takes a stepped interval also sees the time that includes it.
    dt = m_clock.GetElapsed();
    const double t = m_clock.GetTime();
    const bool paused = m_bPaused.load(std::memory_order_relaxed) != 0;
    const int mode = m_nCurrentMode;
    int result = 1;
    for (CCodeBlock* block : m_blocks) {
        // A pause holds back only the blocks marked pausable; the others keep stepping with the
        // real dt and t.
        if (paused && block->m_bPausable == 1) continue;
        if (!block->IsEnabledInMode(mode)) continue;
        if (!block->Step(dt, t)) result = 0;
    }
    return result;
}

void CCodeBlocks::Stop()
{
    // Under the frame lock, so a tick in progress finishes first and none follows.
    std::lock_guard<std::recursive_mutex> lock(m_csFrame);
    // The exchange makes a second Stop return here, so blocks are terminated once per run.
    if (!m_bRunning.exchange(0)) return;
    for (CCodeBlock* block : m_blocks)
        if (block->IsEnabledInMode(m_nCurrentMode)) block->Terminate();
    // Stopped after the blocks, so the clock's times and granted keys still stand during
    // Terminate.
    m_clock.Stop();
}

void CCodeBlocks::FrameUpdate()
{
    // Set before the lock is requested: a tick already stepping is waited for, while those that
    // arrive from now on return at once with dt 0.
    m_bBusy.store(1);
    {
        std::lock_guard<std::recursive_mutex> lock(m_csFrame);
        if (m_hooks.viewSetup) m_hooks.viewSetup();
        for (CCodeBlock* block : m_blocks)
            if (block->IsEnabledInMode(m_nCurrentMode)) block->FrameUpdate();
    }
    m_bBusy.store(0);
}

int CCodeBlocks::AfterDraw()
{
    // The update runs under the frame lock and has released it by the time the blocks draw. One
    // block's failed draw does not keep the others from drawing.
    FrameUpdate();
    int result = 1;
    for (CCodeBlock* block : m_blocks)
        if (block->IsEnabledInMode(m_nCurrentMode) && !block->FrameDraw()) result = 0;
    return result;
}

int CCodeBlocks::AfterSwap()
{
    int result = 1;
    for (CCodeBlock* block : m_blocks)
        if (block->IsEnabledInMode(m_nCurrentMode) && !block->FrameSwapped()) result = 0;
    return result;
}

void CCodeBlocks::BindInputValues()
{
    for (CCodeBlock* block : m_blocks) {
        if (!block->IsEnabledInMode(m_nCurrentMode)) continue;
        for (int i = 0; i < block->GetInputCount(); ++i) {
            // The label has to be tested because a disconnected input has source index 0, which is
            // also a block's index; without the test it would be pointed at that block's output 0.
            if (block->GetInputSource(i) == "Not Connected") continue;
            const int source = block->GetInputSourceIndex(i);
            if (!ValidIndex(source)) continue;
            // An output index out of range yields a null pointer, and the input then reads its
            // default. The pointers lead into the source's value array, so they must be bound
            // again after its output count changes.
            block->SetInputValuePointer(
                i, m_blocks[static_cast<size_t>(source)]->GetOutputValuePointer(block->GetInputSourceOutputIndex(i)));
        }
    }
}

void CCodeBlocks::ZeroOutputs()
{
    // Disabled blocks are included, because an enabled block's input may be bound to one of their
    // outputs and then reads 0.0.
    for (CCodeBlock* block : m_blocks) block->ZeroOutputs();
}

void CCodeBlocks::DrawGeometry(int index, void* drawState)
{
    if (m_pGeometryView && m_hooks.drawGeometry) m_hooks.drawGeometry(index, drawState);
}

double CCodeBlocks::SetViewportWidthFraction(double fraction)
{
    // Written as a negated range so that NaN is refused too. A refused value, such as 0 or 1.5,
    // returns 1.0 and leaves the stored fraction unchanged.
    if (!(fraction > 0.0 && fraction <= 1.0)) return 1.0;
    m_dViewportWidth = fraction;
    return fraction;
}

double CCodeBlocks::SetViewportHeightFraction(double fraction)
{
    if (!(fraction > 0.0 && fraction <= 1.0)) return 1.0;
    m_dViewportHeight = fraction;
    return fraction;
}

void CCodeBlocks::SetViewport()
{
    int rect[4] = {0, 0, 0, 0};
    if (!m_hooks.viewWindowRect || !m_hooks.viewWindowRect(rect)) return;
    // Start resets both fractions to 1.0, so they hold for one run. For a rectangle of 100, 50,
    // 900, 650 and fractions 0.5 and 1.0, the size is 800 * 0.5 = 400 by 600.
    const double width = (rect[2] - rect[0]) * m_dViewportWidth;
    const double height = (rect[3] - rect[1]) * m_dViewportHeight;
    // A block's initialisation at run start sets it, when the view holds no context.
    const auto apply = [width, height] { glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height)); };
    // glViewport acts on the context current on the calling thread, so the hook is used when there
    // is one; otherwise the caller's own context must be current.
    if (m_hooks.withViewContext)
        m_hooks.withViewContext(apply);
    else
        apply();
}
