#pragma once
// The dockable playback-time bar: a slider in hundredths of a second and a read-out. It is bound
// to the playback block's playback time and end time; dragging the slider writes the playback
// time, and while the bar is visible it follows the time the playback publishes.
#include <QDockWidget>
#include <QTimer>

#include "shell/PlaybackTimeModel.h"

class QLineEdit;
class QMainWindow;
class QSlider;

class DockingBarPBTime : public QDockWidget {
    Q_OBJECT
public:
    DockingBarPBTime(double* time, double* endTime, QWidget* parent = nullptr);

    // Puts the bar into the frame (docked at the bottom, top and bottom allowed). Returns 1.
    int Create(QMainWindow* parent, int templateId, int style, int controlId, int dynamic, int unused);

    void Bind(double* time, double* endTime);
    int ResetRange();
    void SetTime(double t);
    int IsShown() const { return m_model.IsShown(); }
    void SetShown(int shown) { m_model.SetShown(shown); }

    PlaybackTimeModel& Model() { return m_model; }
    QSlider* Slider() const { return m_pSlider; }
    QLineEdit* Readout() const { return m_pReadout; }

    // How often a visible bar looks at the playback time.
    static constexpr int kFollowPeriodMs = 50;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnHScroll(int position);
    void ShowModel();
    void Follow();

    PlaybackTimeModel m_model;
    QWidget* m_pBody = nullptr;
    QSlider* m_pSlider = nullptr;
    QLineEdit* m_pReadout = nullptr;
    QTimer m_followTimer;
    double m_dLaidOutEnd = -1.0;
    int m_bDynamic = 0;
};
