#pragma once
// The chart bar: a dock widget of the main frame with ten strip charts, of which it shows one per
// chart slot in use, side by side when docked at the top or bottom and stacked at a side. It
// shows the simulation chart data (chart mode 0) or the playback chart data (chart mode 1).
// Simulation samples arrive from the tick's thread through a queue; a timer on the window thread
// drains it at the chart refresh rate, and in playback lets the charts follow the playback time,
// so the tick never waits for a chart to draw.
#include <QDockWidget>
#include <QPointer>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "engine/ChartBar.h"
#include "engine/ChartData.h"
#include "engine/MessageReporter.h"
#include "shell/ChartBarModel.h"
#include "shell/ChartControl.h"

class QMainWindow;

// What the tick's thread shares with the window thread; it outlives the widget.
struct ChartFeed {
    ChartSampleQueue samples;
    std::atomic<int> shown{0};
    std::atomic<bool> playbackDue{false};
};

class DialogCharts : public QDockWidget, public CMessageReporter {
    Q_OBJECT
public:
    static constexpr int kCharts = CChartSignal::kChartSlots;

    explicit DialogCharts(QWidget* parent = nullptr);
    ~DialogCharts() override;

    // Docks the bar at the bottom of the frame, hidden. Returns 1.
    int Create(QMainWindow* parent, int templateId, int style, int controlId, int changeDockedSize);

    void SetSimulationData(CSimulationChartData* data) { m_pSimData = data; }
    void SetPlaybackData(CPlaybackChartData* data) { m_pPlaybackData = data; }
    void SetViewRect(const int rect[4]);
    int IsShown() const { return m_feed->shown.load(); }
    void SetShown(int shown);
    void SetChartMode(int mode);
    int GetChartMode() const { return m_nChartMode; }
    void SetApplyFromFile(int flag) { m_bApplyFromFile = flag; }
    int GetApplyFromFile() const { return m_bApplyFromFile; }
    void StartRun();
    void StopRun();
    int IsRunning() const { return m_bRunning; }

    // Charts.
    void SetupCharts();
    void ApplySettings(ChartControl& chart, int slot);
    void ReadBackSettings(ChartControl& chart, int slot, CChartSettings& data);
    void SetupSimulationAxis(ChartControl& chart);
    void SetupPlaybackAxis(ChartControl& chart);
    // Any thread: queues one point for every series of a slot's chart.
    void PushSample(int slot, int count, const double* values);
    // Any thread: the playback charts follow the playback time at the next refresh.
    void UpdatePlayback() { m_feed->playbackDue.store(true); }
    // The refresh itself (window thread): the queued samples, or the playback window.
    void Refresh();
    void DrawPlayback();

    ChartControl* Chart(int c) const { return c >= 0 && c < kCharts ? m_charts[static_cast<size_t>(c)] : nullptr; }
    // Charts laid out and shown (one per slot in use).
    int ChartsShown() const { return m_nChartsShown; }
    // The slot chart c showed at its last set-up (-1: none).
    int ChartSlot(int c) const { return c >= 0 && c < kCharts ? m_chartSlot[static_cast<size_t>(c)] : -1; }
    int RefreshIntervalMs() const;
    const std::shared_ptr<ChartFeed>& Feed() const { return m_feed; }
    ChartBarSizing& Sizing() { return m_sizing; }
    // Gives the docked bar its thickness again (the view gives way), once the frame's layout has
    // settled: when the bar or a bar docked beside it is shown.
    void TakeDockedSize();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CChartSettings* ModeData() const;
    void LayoutCharts();
    void OnDocked(Qt::DockWidgetArea area);
    void DrainSamples();
    void ShowSimulationHistory(int chart);
    void StartRefresh();

    QPointer<QMainWindow> m_pFrame;
    QWidget* m_pBody = nullptr;
    std::array<ChartControl*, kCharts> m_charts{};
    std::array<int, kCharts> m_chartSlot{};
    int m_viewRect[4] = {0, 0, 0, 0};
    ChartBarSizing m_sizing;
    int m_bChangeDockedSize = 0;
    int m_nChartMode = 0;
    int m_bApplyFromFile = 1;
    CPlaybackChartData* m_pPlaybackData = nullptr;
    CSimulationChartData* m_pSimData = nullptr;
    int m_bRunning = 0;
    int m_nChartsShown = 0;
    std::shared_ptr<ChartFeed> m_feed = std::make_shared<ChartFeed>();
    QTimer m_refreshTimer;
    // Simulation history: per chart, per series, the last points kept (oldest first).
    std::array<std::vector<std::vector<double>>, kCharts> m_history;
    std::vector<ChartSample> m_drained;
};

// The bar as the "Display Charts" block owns it. The frame may delete the widget first (at
// shut-down): from then on every call does nothing and the bar reads as hidden. The per-step
// calls go to the shared feed and never touch the widget.
class DockedChartBar : public ChartBar {
public:
    explicit DockedChartBar(DialogCharts* bar) : m_pBar(bar), m_feed(bar->Feed()) {}
    ~DockedChartBar() override;
    DockedChartBar(const DockedChartBar&) = delete;
    DockedChartBar& operator=(const DockedChartBar&) = delete;

    void SetSimulationData(CSimulationChartData* data) override;
    void SetPlaybackData(CPlaybackChartData* data) override;
    void SetViewRect(const int rect[4]) override;
    int IsShown() const override { return m_feed->shown.load(); }
    void SetShown(int shown) override;
    void Show(int show) override;
    void SetChartMode(int mode) override;
    int GetChartMode() const override { return m_pBar ? m_pBar->GetChartMode() : 0; }
    void SetApplyFromFile(int flag) override;
    void StartRun() override;
    void StopRun() override;
    void PushSample(int slot, int count, const double* values) override;
    void UpdatePlayback() override { m_feed->playbackDue.store(true); }

    DialogCharts* Bar() const { return m_pBar.data(); }

private:
    QPointer<DialogCharts> m_pBar;
    std::shared_ptr<ChartFeed> m_feed;
};
