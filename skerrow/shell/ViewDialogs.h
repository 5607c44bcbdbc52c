#pragma once
// The modeless dialogs the view owns for its whole life (their windows come and go with the
// toggle commands): the camera adjustment dialog, the six scene settings dialogs, the HUD
// properties and identification dialogs and the time slider. Plug hands each to the view's
// toggle table and connects the camera dialog to the camera commands.
#include <memory>

#include "shell/dialogs/HudDialogs.h"
#include "shell/dialogs/PositionAdjustDlg.h"
#include "shell/dialogs/SceneDialogs.h"
#include "shell/dialogs/TimeSliderDlg.h"

class CSkerrowView;

class CViewDialogs {
public:
    explicit CViewDialogs(CSkerrowView& view);
    // Windows go in the order the view's destruction names: the camera dialog first.
    ~CViewDialogs();
    CViewDialogs(const CViewDialogs&) = delete;
    CViewDialogs& operator=(const CViewDialogs&) = delete;

    // The terrain level buttons follow the run: off at START, on at STOP.
    void RunStarted() { m_terrainDetail->EnableDetailLevels(0); }
    void RunStopped() { m_terrainDetail->EnableDetailLevels(1); }

    CPositionAdjustDlg& PositionAdjust() { return *m_positionAdjust; }
    CTerrainDetailDlg& TerrainDetail() { return *m_terrainDetail; }

private:
    template <class Dialog>
    void Plug(std::unique_ptr<Dialog>& dialog, int id, int shownBit);

    CSkerrowView& m_view;
    std::unique_ptr<CPositionAdjustDlg> m_positionAdjust;
    std::unique_ptr<CTerrainDetailDlg> m_terrainDetail;
    std::unique_ptr<CExaggerationDlg> m_exaggeration;
    std::unique_ptr<CLightingDlg> m_lighting;
    std::unique_ptr<CVisibilityDlg> m_visibility;
    std::unique_ptr<CClipNearDlg> m_clipNear;
    std::unique_ptr<CObjectScaleDlg> m_objectScale;
    std::unique_ptr<CHudPropertiesDlg> m_hudProperties;
    std::unique_ptr<CSimulationIdDlg> m_simulationId;
    std::unique_ptr<CTimeSliderDlg> m_timeSlider;
};
