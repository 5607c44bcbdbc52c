#pragma once
// The dockable playback-time bar: a slider in hundredths of a second and a read-out. It is bound
// to the playback block's playback time and end time; dragging the slider writes the playback
// time, and while the bar is visible it follows the time the playback publishes.
#include <QDockWidget>
#include <QPointer>
#include <QTimer>

#include "engine/PlaybackTimeBar.h"
#include "shell/PlaybackTimeModel.h"

class QLineEdit;
class QMainWindow;
class QSlider;

class DockingBarPBTime : public QDockWidget {
    Q_OBJECT
public:
    DockingBarPBTime(double* time, double* endTime, QWidget* parent = nullptr);

    // Puts the bar into the frame (docked at the bottom, top and bottom allowed), hidden until the
    // playback block shows it. Returns 1.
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
    // Closing the bar from its title bar is a hide the playback block must know of.
    void closeEvent(QCloseEvent* event) override;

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

// The bar as the playback block owns it. The frame the bar is docked in may delete the widget
// first (at shut-down); from then on every call does nothing and the bar reads as hidden.
class DockedPlaybackTimeBar : public PlaybackTimeBar {
public:
    explicit DockedPlaybackTimeBar(DockingBarPBTime* bar) : m_pBar(bar) {}
    ~DockedPlaybackTimeBar() override;
    DockedPlaybackTimeBar(const DockedPlaybackTimeBar&) = delete;
    DockedPlaybackTimeBar& operator=(const DockedPlaybackTimeBar&) = delete;

    int ResetRange() override { return m_pBar ? m_pBar->ResetRange() : 1; }
    void SetTime(double t) override
    {
        if (m_pBar) m_pBar->SetTime(t);
    }
    int IsShown() const override { return m_pBar ? m_pBar->IsShown() : 0; }
    void SetShown(int shown) override
    {
        if (m_pBar) m_pBar->SetShown(shown);
    }
    void Show(int show) override
    {
        if (m_pBar) m_pBar->setVisible(show != 0);
    }

    DockingBarPBTime* Bar() const { return m_pBar.data(); }

private:
    QPointer<DockingBarPBTime> m_pBar;
};
