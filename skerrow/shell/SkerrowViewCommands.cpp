// The view's run-time commands: cameras, indicators, the modeless dialogs, playback transport,
// recording, pause, video capture, gauges, networking and the mode items, with what their update
// rules read.
// The block headers come before any Qt header: Qt's "slots" keyword macro would break them.
#include "datablocks/CBDisplayCharts.h"
#include "datablocks/CBPlayBack.h"
#include "datablocks/CBRecordData.h"
#include "datablocks/CBSaveVideo.h"

#include <mutex>

#include "manager/CodeBlocks.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowView.h"
#include "shell/ViewCommands.h"
#include "world/CBGauges.h"
#include "world/GlobalState.h"
#include "world/NetworkBlock.h"
#include "world/Trails.h"

namespace {

// Null when the manager has no such block or holds one of another class, so each caller tests the
// result before using it.
CBSaveVideo* SaveVideo(CCodeBlocks& blocks) { return dynamic_cast<CBSaveVideo*>(blocks.GetSaveVideoBlock()); }

// One plugged-in dialog out of these six is enough for CommandFeatures to set kFeatSceneDialogs.
bool SceneDialog(int id)
{
    return id == ID_VISIBILITY || id == ID_TERRAIN_DETAIL || id == ID_EXAGGERATION || id == ID_LIGHTING ||
           id == ID_CLIP_NEAR || id == ID_OBJECT_SCALE;
}

}  // namespace

// ---- cameras -----------------------------------------------------------------------------------

bool CSkerrowView::OnHelmview()
{
    // The selection comes first because it can fail: false means the world lock was taken and no
    // camera state changed. Returning before the dialog and the buttons are told keeps them on the
    // old camera until the frame runs the command again. The other four camera commands follow the
    // same order.
    if (!SelectCameraCommand(ID_HELMVIEW)) return false;
    if (onCameraSelected) onCameraSelected(ID_HELMVIEW);
    if (m_pFrame) m_pFrame->UpdateCameraButtons(ID_HELMVIEW);
    return true;
}

bool CSkerrowView::OnTrailview()
{
    if (!SelectCameraCommand(ID_TRAILVIEW)) return false;
    if (onCameraSelected) onCameraSelected(ID_TRAILVIEW);
    if (m_pFrame) m_pFrame->UpdateCameraButtons(ID_TRAILVIEW);
    return true;
}

bool CSkerrowView::OnOrbitviewFixed()
{
    if (!SelectCameraCommand(ID_ORBITVIEW_FIXED)) return false;
    if (onCameraSelected) onCameraSelected(ID_ORBITVIEW_FIXED);
    if (m_pFrame) m_pFrame->UpdateCameraButtons(ID_ORBITVIEW_FIXED);
    return true;
}

bool CSkerrowView::OnOrbitviewVarying()
{
    if (!SelectCameraCommand(ID_ORBITVIEW_VARYING)) return false;
    if (onCameraSelected) onCameraSelected(ID_ORBITVIEW_VARYING);
    if (m_pFrame) m_pFrame->UpdateCameraButtons(ID_ORBITVIEW_VARYING);
    return true;
}

bool CSkerrowView::OnPylonview()
{
    if (!SelectCameraCommand(ID_PYLONVIEW)) return false;
    if (onCameraSelected) onCameraSelected(ID_PYLONVIEW);
    if (m_pFrame) m_pFrame->UpdateCameraButtons(ID_PYLONVIEW);
    return true;
}

bool CSkerrowView::OnCameraStep(int id)
{
    // True also comes back when the eye is not external and nothing moved; the dialog is then
    // merely refreshed with unchanged values.
    if (!CameraStepCommand(id)) return false;
    if (onCameraChanged) onCameraChanged();
    return true;
}

// ---- indicators --------------------------------------------------------------------------------

void CSkerrowView::OnHud()
{
    ToggleHud();
    // ToggleHud leaves hud_mode at either 2 or 0, so comparing with 2 gives the button its lit or
    // unlit state.
    if (m_pFrame) m_pFrame->SetIndicatorButton(ID_HUD, G.hud_mode == 2);
}

void CSkerrowView::OnHudCrossHairs()
{
    ToggleHudCrossHairs();
    // The toggle is a bitwise complement, which turns 0 into -1, so the button needs the test
    // against zero and not the raw value.
    if (m_pFrame) m_pFrame->SetIndicatorButton(ID_HUD_CROSS_HAIRS, G.hud_cross_hairs != 0);
}

void CSkerrowView::OnOverlay(int id)
{
    ToggleOverlay(id);
    // The flag is read back after the toggle, so the button shows the resulting state. An id
    // outside the four leaves it 0.
    int flag = 0;
    switch (id) {
    case ID_BODY_AXES: flag = G.body_axes; break;
    case ID_STABILITY_AXES: flag = G.stability_axes; break;
    case ID_EARTH_AXES: flag = G.earth_axes; break;
    case ID_VELOCITY_VECTOR: flag = G.velocity_vector; break;
    default: break;
    }
    if (m_pFrame) m_pFrame->SetIndicatorButton(id, flag);
}

namespace {

// Both buttons of a trail are set together because showing a trail can also release its hold. The
// generate button is inverted: a hold of 0 means the trail is growing, so the button is lit.
void ShowTrailButtons(CMainFrame* frame, bool path)
{
    if (!frame) return;
    if (path) {
        frame->SetIndicatorButton(ID_SHOW_FLIGHT_PATH, path_shown);
        frame->SetIndicatorButton(ID_GENERATE_FLIGHT_PATH, path_hold == 0);
    } else {
        frame->SetIndicatorButton(ID_SHOW_RIBBONS, ribbons_shown);
        frame->SetIndicatorButton(ID_GENERATE_RIBBONS, ribbons_hold == 0);
    }
}

}  // namespace

bool CSkerrowView::OnShowTrail(int id)
{
    // On false the trail flags are untouched, so the buttons are left alone too and the command
    // can be repeated whole.
    if (!TrailShowToggle(id)) return false;
    ShowTrailButtons(m_pFrame, id == ID_SHOW_FLIGHT_PATH);
    return true;
}

bool CSkerrowView::OnGenerateTrail(int id)
{
    if (!TrailGenerateToggle(id)) return false;
    ShowTrailButtons(m_pFrame, id == ID_GENERATE_FLIGHT_PATH);
    return true;
}

void CSkerrowView::OnCharts()
{
    if (!(CommandFeatures() & kFeatCharts)) return;
    // The block's answer decides the shown bit, not the bit's earlier value, so the mask cannot
    // drift from what the block reports.
    const int shown = m_pCodeBlocks->ShowCharts(1);
    if (shown) m_nShownDialogs |= 1u << kShownCharts;
    else m_nShownDialogs &= ~(1u << kShownCharts);
    // The settings' "Charts Flag" records whether the charts are shown.
    G.charts_flag = shown ? 1 : 0;
    if (m_pFrame) m_pFrame->SetIndicatorButton(ID_CHARTS, (m_nShownDialogs >> kShownCharts) & 1u);
}

void CSkerrowView::OnGauges()
{
    if (!(CommandFeatures() & kFeatGauges)) return;
    if (m_pCodeBlocks->ShowGauges()) m_nShownDialogs |= 1u << kShownGauges;
    else m_nShownDialogs &= ~(1u << kShownGauges);
}

// ---- modeless dialogs --------------------------------------------------------------------------

void CSkerrowView::OnDialogToggle(int id)
{
    auto it = m_dialogs.find(id);
    // Looking up with find adds no empty entry, which HasDialog would count as a plugged-in
    // dialog. A shownBit still at its default of -1 is refused because it cannot be used as a
    // shift count.
    if (it == m_dialogs.end() || it->second.shownBit < 0) return;
    const DialogHooks& d = it->second;
    ToggleDialog(
        m_nShownDialogs, d.shownBit, [&d] { return d.hasWindow && d.hasWindow(); },
        [&d] {
            // Calling an empty std::function throws, so each hook is tested first and a dialog may
            // leave some unset.
            if (d.destroy) d.destroy();
        },
        [&d] {
            if (d.create) d.create();
        });
}

// ---- playback, recording, pause ----------------------------------------------------------------

void CSkerrowView::OnTransport(int id)
{
    const int code = TransportCode(id);
    // Three conditions must hold: the id maps to a transport code, the mode is 4 or 5, and the
    // playback block exists. Otherwise neither the block nor the status line is touched.
    if (code < 0 || !(G.mode == 4 || G.mode == 5) || !(CommandFeatures() & kFeatPlayback)) return;
    m_pCodeBlocks->PlaybackCommand(code);
    UpdateModeStatus();
}

void CSkerrowView::OnPlaybackLoop() { TogglePlaybackLoop(); }

void CSkerrowView::OnPlaybackTime()
{
    if (!(CommandFeatures() & kFeatPlayback)) return;
    // The block is asked whether the bar is visible, and the shown bit is then set to match, so a
    // stale bit cannot reverse the toggle.
    if (m_pCodeBlocks->IsPlaybackTimeVisible()) {
        m_pCodeBlocks->ShowPlaybackTime(0);
        m_nShownDialogs &= ~(1u << kShownPlaybackTime);
    } else {
        m_pCodeBlocks->ShowPlaybackTime(1);
        m_nShownDialogs |= 1u << kShownPlaybackTime;
    }
}

void CSkerrowView::OnRecord()
{
    if (!(CommandFeatures() & kFeatRecord)) return;
    if (!m_pCodeBlocks->IsRecording()) {
        // Switching on may ask about an earlier recording that could not be written first.
        m_pCodeBlocks->SetRecording(1);
        // The block is asked again because the request may not have switched recording on; the
        // pane then stays empty.
        SetStatus(2, m_pCodeBlocks->IsRecording() ? "RECORDING" : "");
    } else {
        SetStatus(2, "");
        m_pCodeBlocks->SetRecording(0);
    }
}

void CSkerrowView::OnPauseSimulation()
{
    std::atomic<int>& paused = m_pCodeBlocks->GetPaused();
    // Any nonzero value counts as paused and becomes 0; 0 becomes 1.
    paused.store(paused.load() ? 0 : 1);
    ShowIdleMessage();
}

// ---- video capture -----------------------------------------------------------------------------

void CSkerrowView::OnVideoCapture()
{
    CBSaveVideo* video = SaveVideo(*m_pCodeBlocks);
    if (!video) return;
    // Outside mode 5 this forces capture off instead of toggling it, and the mode status is left
    // as it was.
    video->SetCaptureEnabled(G.mode == 5 ? !video->CaptureEnabled() : 0);
    if (G.mode == 5) UpdateModeStatus();
}

void CSkerrowView::OnVideoPause()
{
    CBSaveVideo* video = SaveVideo(*m_pCodeBlocks);
    if (!video) return;
    if (G.mode == 5) {
        // CapturePaused gives a reference, so this assignment changes the block's own flag.
        video->CapturePaused() = !video->CapturePaused();
        UpdateModeStatus();
    }
    // Runs in other modes too: the pause flag is unchanged there, and the button is set back to
    // match it.
    if (m_pFrame) m_pFrame->SetVideoButton(ID_VIDEO_PAUSE, video->CapturePaused());
}

void CSkerrowView::OnVideoOneFrame()
{
    if (CBSaveVideo* video = SaveVideo(*m_pCodeBlocks)) {
        video->CaptureOneFrame();
        UpdateModeStatus();
    }
}

void CSkerrowView::OnVideoOneSecond()
{
    if (CBSaveVideo* video = SaveVideo(*m_pCodeBlocks)) {
        video->CaptureOneSecond();
        UpdateModeStatus();
    }
}

// ---- networking and modes ----------------------------------------------------------------------

void CSkerrowView::OnNetwork()
{
    if (!(CommandFeatures() & kFeatNetwork)) return;
    if (m_pCodeBlocks->IsNetworking()) {
        // Mode 1 is observer mode; it is left for simulation, mode 2, before networking is
        // switched off.
        if (G.mode == 1) G.mode = 2;
        m_pCodeBlocks->SetNetworking(0);
        G.networking = 0;
    } else {
        m_pCodeBlocks->SetNetworking(1);
        // G.networking becomes 1 only once the block confirms it, so a failed start leaves the
        // flag as it was.
        if (m_pCodeBlocks->IsNetworking()) G.networking = 1;
    }
}

void CSkerrowView::SwitchMode(int mode, void (CMainFrame::*setFrameMode)())
{
    // With a frame, its member function does the switch; without one, G.mode is set directly. The
    // manager is then given G.mode and not the argument, so it follows the mode actually in force.
    // Going from 5 to 2 hides a visible playback-time bar, while going from 5 to 4 keeps it.
    if (m_pFrame) (m_pFrame->*setFrameMode)();
    else G.mode = mode;
    m_pCodeBlocks->SelectMode(G.mode);
    // The playback time means nothing outside the playback modes: its bar would show a stale time.
    if (G.mode != 4 && G.mode != 5 && m_pCodeBlocks->IsPlaybackTimeVisible()) {
        m_pCodeBlocks->ShowPlaybackTime(0);
        m_nShownDialogs &= ~(1u << kShownPlaybackTime);
    }
}

// The number in each of these calls takes effect only without a frame, so it has to agree with the
// mode its frame function stands for.
void CSkerrowView::OnModeModel() { SwitchMode(3, &CMainFrame::SetModelingMode); }
void CSkerrowView::OnModeObserver() { SwitchMode(1, &CMainFrame::SetObserverMode); }
void CSkerrowView::OnModePlayback() { SwitchMode(5, &CMainFrame::SetPlaybackMode); }
void CSkerrowView::OnModeZirOzudback() { SwitchMode(4, &CMainFrame::SetZirOzudbackMode); }
void CSkerrowView::OnModeSimulation() { SwitchMode(2, &CMainFrame::SetSimulationMode); }

// ---- what the rules read -----------------------------------------------------------------------

uint32_t CSkerrowView::CommandFeatures() const
{
    // The bits are worked out afresh on each call, so a dialog plugged in later counts at once. A
    // failed cast, on a null or another class, leaves its bit clear.
    uint32_t features = 0;
    if (dynamic_cast<CBPlayBack*>(m_pCodeBlocks->GetPlaybackBlock())) features |= kFeatPlayback;
    if (dynamic_cast<CBRecordData*>(m_pCodeBlocks->GetRecordDataBlock())) features |= kFeatRecord;
    if (dynamic_cast<CBNetwork*>(m_pCodeBlocks->GetNetworkBlock())) features |= kFeatNetwork;
    if (SaveVideo(*m_pCodeBlocks)) features |= kFeatVideo;
    // A charts block without a bar does not count, so OnCharts does nothing until the bar exists.
    if (auto* charts = dynamic_cast<CBDisplayCharts*>(m_pCodeBlocks->GetDisplayChartsBlock()); charts && charts->GetBar())
        features |= kFeatCharts;
    if (dynamic_cast<CBGauges*>(m_pCodeBlocks->GetGauges())) features |= kFeatGauges;
    if (HasDialog(ID_ADJUST_CAMERAS)) features |= kFeatCameraDialog;
    for (const auto& entry : m_dialogs)
        if (SceneDialog(entry.first)) features |= kFeatSceneDialogs;
    if (HasDialog(ID_HUD_PROPERTIES) || HasDialog(ID_SIMULATION_ID)) features |= kFeatHudDialogs;
    return features;
}

void CSkerrowView::FillCommandState(CommandState& state) const
{
    // The globals go in first, then what only the view and its blocks know. Where a block is
    // absent, its fields keep the value they had before.
    FillCommandStateFromGlobals(state);
    state.commandMask = m_nCommandMask;
    state.shownDialogs = m_nShownDialogs;
    state.running = IsRunning() ? 1 : 0;
    const uint32_t features = CommandFeatures();
    if (features & kFeatRecord) state.recording = m_pCodeBlocks->IsRecording();
    if (features & kFeatGauges) state.gaugesVisible = m_pCodeBlocks->AreGaugesVisible();
    // The chart bar's own close box hides it too: the check mark follows the bar.
    if (features & kFeatCharts) {
        // Only the copy in state is corrected; m_nShownDialogs keeps its own bit. The charts
        // feature bit already proves that the block exists, so it can be called without a null
        // test.
        state.shownDialogs &= ~(1u << kShownCharts);
        if (m_pCodeBlocks->GetDisplayChartsBlock()->IsWindowVisible()) state.shownDialogs |= 1u << kShownCharts;
    }
    state.paused = m_pCodeBlocks->GetPaused().load();
    if (CBSaveVideo* video = SaveVideo(*m_pCodeBlocks)) {
        state.captureEnabled = video->CaptureEnabled();
        state.capturePaused = video->CapturePaused();
    }
}
