#pragma once
// A chart bar that records what the "Display Charts" block asks of it, and a UiPort that hands
// one out, for tests of the block without a window.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ChartBar.h"
#include "support/FakeUiPort.h"

class RecordingChartBar : public ChartBar {
public:
    void SetSimulationData(CSimulationChartData* data) override { simData = data; }
    void SetPlaybackData(CPlaybackChartData* data) override { playbackData = data; }
    void SetViewRect(const int rect[4]) override { viewRight = rect[2]; }
    int IsShown() const override { return shown; }
    void SetShown(int flag) override { shown = flag; }
    void Show(int show) override { windowShown = show; }
    void SetChartMode(int mode) override { chartMode = mode; }
    int GetChartMode() const override { return chartMode; }
    void SetApplyFromFile(int flag) override { applyFromFile = flag; }
    // onStartRun stands for the real bar reading back what the user changed on its charts.
    void StartRun() override
    {
        ++starts;
        if (onStartRun) onStartRun();
    }
    void StopRun() override { ++stops; }
    void PushSample(int slot, int count, const double* values) override
    {
        samples.emplace_back(slot, std::vector<double>(values, values + count));
    }
    void UpdatePlayback() override { ++playbackUpdates; }

    CSimulationChartData* simData = nullptr;
    CPlaybackChartData* playbackData = nullptr;
    int viewRight = 0;
    int shown = 0, windowShown = 0, chartMode = 0, applyFromFile = -1;
    int starts = 0, stops = 0, playbackUpdates = 0;
    std::function<void()> onStartRun;
    std::vector<std::pair<int, std::vector<double>>> samples;
};

class ChartBarPort : public FakeUiPort {
public:
    std::unique_ptr<ChartBar> CreateChartBar() override
    {
        if (!makeBars) return nullptr;
        auto bar = std::make_unique<RecordingChartBar>();
        last = bar.get();
        return bar;
    }
    bool makeBars = true;
    RecordingChartBar* last = nullptr;
};
