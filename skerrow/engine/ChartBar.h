#pragma once
// The chart bar as the "Display Charts" block sees it: ten strip charts in a dockable bar of the
// main frame, showing the simulation chart data (chart mode 0) or the playback chart data (chart
// mode 1). The shell builds it (UiPort::CreateChartBar). PushSample, UpdatePlayback and IsShown
// may be called from the tick's thread and never touch a widget there; everything else belongs to
// the window thread.

class CSimulationChartData;
class CPlaybackChartData;

class ChartBar {
public:
    virtual ~ChartBar() = default;

    virtual void SetSimulationData(CSimulationChartData* data) = 0;
    virtual void SetPlaybackData(CPlaybackChartData* data) = 0;
    // The view's client rectangle: left, top, right, bottom.
    virtual void SetViewRect(const int rect[4]) = 0;

    virtual int IsShown() const = 0;
    // Stores the shown flag; once shown with a window the charts are set up again.
    virtual void SetShown(int shown) = 0;
    // Shows or hides the bar's window in the main frame.
    virtual void Show(int show) = 0;
    // 0 simulation, 1 playback; a mode without its data is reported and not taken.
    virtual void SetChartMode(int mode) = 0;
    virtual int GetChartMode() const = 0;
    // 1: the next set-up applies the stored settings as they stand; 0: what the user changed on
    // the charts themselves is read back first.
    virtual void SetApplyFromFile(int flag) = 0;
    virtual void StartRun() = 0;
    virtual void StopRun() = 0;

    // One new point for every series of a slot's chart, the values in series order.
    virtual void PushSample(int slot, int count, const double* values) = 0;
    // The playback time moved: the playback charts follow it.
    virtual void UpdatePlayback() = 0;
};
