/*
 * Builds every dialog object once and leaves showing and hiding to the view: a dialog with a
 * command id hands over closures that ask for its window, destroy it or create it. A closed window
 * reports back through onClosed, so the view can clear the dialog's shown bit. These closures keep
 * raw pointers to the dialogs and the view, so both must outlive any call made through them.
 */
#include "shell/ViewDialogs.h"

#include "shell/CommandRules.h"
#include "shell/SkerrowView.h"

template <class Dialog>
void CViewDialogs::Plug(std::unique_ptr<Dialog>& dialog, int id, int shownBit)
{
    dialog = std::make_unique<Dialog>(&m_view);
    Dialog* d = dialog.get();
    CSkerrowView* view = &m_view;
    d->onClosed = [view, shownBit] { view->ClearShownDialog(shownBit); };
    // With id 0 the dialog gets its close callback but no toggle hooks.
    if (id == 0) return;
    CSkerrowView::DialogHooks hooks;
    hooks.shownBit = shownBit;
    hooks.hasWindow = [d] { return d->HasWindow(); };
    hooks.destroy = [d] { d->DestroyWindow(); };
    hooks.create = [d] { d->Create(); };
    m_view.PlugDialog(id, std::move(hooks));
}

CViewDialogs::CViewDialogs(CSkerrowView& view) : m_view(view)
{
    Plug(m_positionAdjust, ID_ADJUST_CAMERAS, kShownCameraAdjust);
    Plug(m_terrainDetail, ID_TERRAIN_DETAIL, kShownTerrainDetail);
    Plug(m_exaggeration, ID_EXAGGERATION, kShownExaggeration);
    Plug(m_lighting, ID_LIGHTING, kShownLighting);
    Plug(m_visibility, ID_VISIBILITY, kShownVisibility);
    Plug(m_clipNear, ID_CLIP_NEAR, kShownClipNear);
    Plug(m_objectScale, ID_OBJECT_SCALE, kShownObjectScale);
    Plug(m_hudProperties, ID_HUD_PROPERTIES, kShownHudProperties);
    Plug(m_simulationId, ID_SIMULATION_ID, kShownSimulationId);
    // No command shows the time slider; its close still clears the playback-time bit.
    Plug(m_timeSlider, 0, kShownPlaybackTime);

    CPositionAdjustDlg* camera = m_positionAdjust.get();
    m_view.onCameraSelected = [camera](int cameraId) {
        switch (cameraId) {
        case ID_HELMVIEW: camera->SelectHelmview(); break;
        case ID_TRAILVIEW: camera->SelectTrailview(); break;
        case ID_ORBITVIEW_FIXED:
        case ID_ORBITVIEW_VARYING: camera->SelectOrbitview(); break;
        case ID_PYLONVIEW: camera->SelectPylonview(); break;
        default: break;
        }
    };
    m_view.onCameraChanged = [camera] { camera->Refresh(); };
    CSkerrowView* v = &m_view;
    // The dialog may call this when the view's context is not current, so the function is
    // bracketed here.
    m_terrainDetail->inViewContext = [v](const std::function<void()>& fn) {
        v->makeCurrent();
        fn();
        v->doneCurrent();
    };
}

CViewDialogs::~CViewDialogs()
{
    // Both callbacks capture the raw camera dialog pointer and must be gone before the reset below
    // frees it.
    m_view.onCameraSelected = nullptr;
    m_view.onCameraChanged = nullptr;
    // Left to the members, destruction would run in reverse order of declaration, with the time
    // slider first.
    m_positionAdjust.reset();
    m_terrainDetail.reset();
    m_exaggeration.reset();
    m_lighting.reset();
    m_visibility.reset();
    m_clipNear.reset();
    m_objectScale.reset();
    m_hudProperties.reset();
    m_simulationId.reset();
    m_timeSlider.reset();
}
