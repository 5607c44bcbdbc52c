#pragma once
// The modeless "Cam Position Adjust" dialog: vertical sliders that place the current camera
// (orbit azimuth, distance and elevation; chase distance and gain; tower position and zoom;
// pilot-eye offset) and the head direction, written into G as they move. The view keeps one
// object for the program's life, selects its page with the camera commands and refreshes it
// whenever a camera value changes elsewhere.
//
// The cameras belong to the world, which the dynamics tick moves under the world lock. The window
// thread never waits for that lock: what the dialog reads or writes while the tick holds it is
// kept, in order, and done a moment later.
#include <QTimer>

#include <functional>
#include <vector>

#include "shell/dialogs/ModelessDialog.h"
#include "shell/dialogs/PositionAdjustModel.h"

class QSlider;

class CPositionAdjustDlg : public CModelessDialog {
public:
    explicit CPositionAdjustDlg(QWidget* parent = nullptr);

    void SelectHelmview();
    void SelectOrbitview();
    void SelectTrailview();
    void SelectPylonview();
    // Brings every control up to date from G; nothing while there is no window.
    void Refresh();
    // "Reset Pylok": the tower base moves to the viewed craft, then the Pylonview page.
    void OnResetPylok();

    CameraPage Page() const { return m_page; }
    const AxisPositions& Remembered() const { return m_remembered; }

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;

private:
    void Select(CameraPage page);
    void OnVScroll(int id, int position);
    // Does step under the world lock, after every step still waiting; while the tick holds the
    // lock, the step waits too.
    void UnderWorldLock(std::function<void()> step);
    void RunPending();
    void ShowState();
    void SetSlider(int id, const SliderSetting& setting);
    void SetLabel(int id, int value);
    void EnableGroup(std::initializer_list<int> ids, bool on);

    CameraPage m_page = CameraPage::Helmview;
    AxisPositions m_remembered{};
    std::vector<std::function<void()>> m_pending;
    QTimer m_retry;
};
