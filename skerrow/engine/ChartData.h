#pragma once
// What the strip charts show: the chartable signals, the chart slots (0 to 9 here, 1 to 10 in
// files and on screen) each signal is plotted in, the per-slot series lists the chart bar draws,
// and the display settings of every slot. The block manager owns the simulation data (one list per
// block enabled in the simulation mode, one signal per output); the playback block owns the
// playback data (one list per loaded entity, one signal per column, resampled on a fixed grid).
// The chart block, its bar and its dialog only borrow them. Window thread only, except
// CPlaybackChartData::GetTime.
#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"

// One chartable signal: the list it belongs to, its name and the chart slots it is plotted in.
class CChartSignal {
public:
    static constexpr int kChartSlots = 10;

    // Every setter keeps the selected flag the OR of the ten slot flags.
    void SetInChart(int chart, int flag);
    void SetAllCharts(int flag);
    // Clears slots n to 9.
    void ClearChartsFrom(int n);
    int IsInChart(int chart) const;
    int IsSelected() const { return m_bSelected; }

    void SetName(const std::string& name) { m_strName = name; }
    std::string GetName() const { return m_strName; }
    void SetSource(int source) { m_nSource = source; }
    int GetSource() const { return m_nSource; }

private:
    void UpdateSelected();

    int m_nSource = 0;
    std::string m_strName;
    int m_bInChart[kChartSlots] = {};
    int m_bSelected = 0;
};

// A playback column: its value at each sample of the playback chart grid.
class CPlaybackChartSignal : public CChartSignal {
public:
    std::vector<double> m_values;
};

// The chartable signals of one block, in the block's output order.
class CBlockChartSignals : public CMessageReporter {
public:
    // The record's place in the simulation data's list; also the source of signals added later.
    void SetIndex(int index);
    int GetIndex() const { return m_nRecordIndex; }
    void SetLabel(const std::string& label) { m_strBlockLabel = label; }
    const std::string& GetLabel() const { return m_strBlockLabel; }
    // n signals; new ones are copies of the fill value (source = the index, no name, no marks).
    void Resize(int n);
    int GetSignalCount() const { return static_cast<int>(m_signals.size()); }
    // Out-of-range indices are reported (information box) and change nothing.
    void SetSignalName(int i, const std::string& name);
    std::string GetSignalName(int i) const;
    int IsSignalInChart(int i, int slot) const;
    void ClearChartsFrom(int n);
    void ClearAllCharts();
    CChartSignal& GetSignal(int i) { return m_signals.at(static_cast<size_t>(i)); }
    const CChartSignal& GetSignal(int i) const { return m_signals.at(static_cast<size_t>(i)); }

    std::vector<CChartSignal> m_signals;

private:
    int m_nRecordIndex = 0;
    std::string m_strBlockLabel;
    CChartSignal m_template;
};

// One series of one chart slot as the bar draws it: the values (playback) and the legend text.
struct CChartSeriesEntry {
    const std::vector<double>* m_pValues = nullptr;
    std::string m_strName;
};

// The display settings of the ten chart slots and of the charts as a whole, shared by both data.
// Per-chart setters ignore a slot outside 0 to 9; getters give the default there.
class CChartSettings {
public:
    static constexpr int kSlots = CChartSignal::kChartSlots;
    static constexpr int kMinRefreshRate = 1;
    static constexpr int kMaxRefreshRate = 50;
    static constexpr const char* kDefaultTitle = "(Right-Click in Chart Area for Menu)";
    // Points on the horizontal axis of a simulation chart: each series keeps up to twice as many
    // values, so the largest window bounds what the charts cost.
    static constexpr int kMinXWindowSize = 1;
    static constexpr int kMaxXWindowSize = 100000;
    // The longest title a chart keeps, in bytes.
    static constexpr std::size_t kMaxTitleBytes = 256;

    virtual ~CChartSettings() = default;

    // Rebuilds the ten series lists from the marks of the signals.
    virtual void BuildChartLists();

    // Kept within 1 to 50 Hz.
    void SetRefreshRate(int hertz);
    int GetRefreshRate() const { return m_nRefreshRate; }
    // Kept within kMinXWindowSize to kMaxXWindowSize.
    void SetXWindowSize(int points) { m_nXWindowSize = std::clamp(points, kMinXWindowSize, kMaxXWindowSize); }
    int GetXWindowSize() const { return m_nXWindowSize; }
    void SetXIncrement(int samples) { m_nXIncrement = samples; }
    int GetXIncrement() const { return m_nXIncrement; }

    int GetChartsInUse() const { return m_nChartsInUse; }
    // The length of a slot's series list; -1 for a slot beyond the lists.
    int GetSeriesCount(int slot) const;
    const std::vector<CChartSeriesEntry>& GetSeries(int slot) const;
    // The slot the bar shows as its chart number `chart` (from 0): the used slots in order, so an
    // empty slot never hides a later one. A chart beyond them shows the slot of its own number.
    int GetChartSlot(int chart) const;

    void SetGallery(int slot, int v) { Put(m_nGallery, slot, v); }
    int GetGallery(int slot) const { return Get(m_nGallery, slot, 1); }
    void SetLineWidth(int slot, int v) { Put(m_nLineWidth, slot, v); }
    int GetLineWidth(int slot) const { return Get(m_nLineWidth, slot, 2); }
    // A vertical limit that is not a finite number is ignored.
    void SetYMax(int slot, double v)
    {
        if (std::isfinite(v)) Put(m_dYMax, slot, v);
    }
    double GetYMax(int slot) const { return Get(m_dYMax, slot, 10.0); }
    void SetYMin(int slot, double v)
    {
        if (std::isfinite(v)) Put(m_dYMin, slot, v);
    }
    double GetYMin(int slot) const { return Get(m_dYMin, slot, -10.0); }
    void SetYAutoscale(int slot, int v) { Put(m_bYAutoscale, slot, v); }
    int GetYAutoscale(int slot) const { return Get(m_bYAutoscale, slot, 1); }
    void SetLineStyle(int slot, int v) { Put(m_nLineStyle, slot, v); }
    int GetLineStyle(int slot) const { return Get(m_nLineStyle, slot, 0); }
    void SetMarkerShape(int slot, int v) { Put(m_nMarkerShape, slot, v); }
    int GetMarkerShape(int slot) const { return Get(m_nMarkerShape, slot, 0); }
    void SetMarkerSize(int slot, int v) { Put(m_nMarkerSize, slot, v); }
    int GetMarkerSize(int slot) const { return Get(m_nMarkerSize, slot, 3); }
    void SetMarkerStep(int slot, int v) { Put(m_nMarkerStep, slot, v); }
    int GetMarkerStep(int slot) const { return Get(m_nMarkerStep, slot, 1); }
    void SetGrid(int slot, int v) { Put(m_nGrid, slot, v); }
    int GetGrid(int slot) const { return Get(m_nGrid, slot, 1); }
    // A title is cut to kMaxTitleBytes, at a whole UTF-8 character.
    void SetTitle(int slot, const std::string& v) { Put(m_strTitle, slot, CutTitle(v)); }
    static std::string CutTitle(const std::string& title);
    std::string GetTitle(int slot) const { return Get(m_strTitle, slot, std::string(kDefaultTitle)); }
    void SetChart3D(int slot, int v) { Put(m_bChart3D, slot, v); }
    int GetChart3D(int slot) const { return Get(m_bChart3D, slot, 0); }
    void SetLegendVisible(int slot, int v) { Put(m_bLegendVisible, slot, v); }
    int GetLegendVisible(int slot) const { return Get(m_bLegendVisible, slot, 1); }
    void SetLegendDocked(int slot, int v) { Put(m_nLegendDocked, slot, v); }
    int GetLegendDocked(int slot) const { return Get(m_nLegendDocked, slot, 256); }

    // Playback display: the fields CPlaybackChartData's constructor sets and its bar moves.
    std::vector<std::vector<CChartSeriesEntry>> m_seriesLists = std::vector<std::vector<CChartSeriesEntry>>(kSlots);
    double m_dLastTime = 0.0;
    int m_nStepAtBuild = 1;
    int m_nStep = 1;
    int m_nWindow = 50;
    int m_nRunningWindow = 50;
    int m_nSampleCount = 50;
    double m_dSampleInterval = 0.01;

protected:
    static bool ValidSlot(int slot) { return slot >= 0 && slot < kSlots; }
    template <class T, class V>
    static void Put(T (&field)[kSlots], int slot, const V& value)
    {
        if (ValidSlot(slot)) field[slot] = value;
    }
    template <class T>
    static T Get(const T (&field)[kSlots], int slot, const T& fallback)
    {
        return ValidSlot(slot) ? field[slot] : fallback;
    }
    // Starts the lists of a rebuild: ten empty lists, no slot used.
    void ClearChartLists();
    // Ends it: the used slots in order and their count.
    void CountUsedSlots();

    int m_nRefreshRate = 10;
    int m_nXWindowSize = 100;
    int m_nXIncrement = 5;
    int m_nChartsInUse = 1;
    int m_nGallery[kSlots] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int m_nLineWidth[kSlots] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    double m_dYMax[kSlots] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    double m_dYMin[kSlots] = {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10};
    int m_bYAutoscale[kSlots] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int m_nLineStyle[kSlots] = {};
    int m_nMarkerShape[kSlots] = {};
    int m_nMarkerSize[kSlots] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    int m_nMarkerStep[kSlots] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int m_nGrid[kSlots] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::string m_strTitle[kSlots] = {kDefaultTitle, kDefaultTitle, kDefaultTitle, kDefaultTitle, kDefaultTitle,
                                      kDefaultTitle, kDefaultTitle, kDefaultTitle, kDefaultTitle, kDefaultTitle};
    int m_bChart3D[kSlots] = {};
    int m_bLegendVisible[kSlots] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int m_nLegendDocked[kSlots] = {256, 256, 256, 256, 256, 256, 256, 256, 256, 256};

private:
    std::vector<int> m_usedSlots;
};

// The simulation chart data: one record per block enabled in the mode it was last collected for.
class CSimulationChartData : public CChartSettings {
public:
    CSimulationChartData() { SetRefreshRate(10); }

    void BuildChartLists() override;
    // The label of record i; empty past the end.
    std::string GetBlockLabel(int i) const;
    int GetBlockCount() const { return static_cast<int>(m_blockSignals.size()); }
    CBlockChartSignals& GetBlock(int i) { return m_blockSignals.at(static_cast<size_t>(i)); }
    const CBlockChartSignals& GetBlock(int i) const { return m_blockSignals.at(static_cast<size_t>(i)); }

    std::vector<CBlockChartSignals> m_blockSignals;
};

// The playback chart data: one list per loaded entity with every column's resampled values.
class CPlaybackChartData : public CChartSettings {
public:
    CPlaybackChartData() { SetRefreshRate(5); }

    // Also the sample count (the longest charted series) and the step of the running window.
    void BuildChartLists() override;
    // n lists; new ones empty.
    void SetEntityCount(int n);
    int GetEntityCount() const { return static_cast<int>(m_entitySignals.size()); }
    void ClearAllCharts(int flag);
    // Clears the marks of slots n to 9 and makes n the charts in use.
    void SetChartCount(int n);

    // The playback block's time, read by the chart bar while the tick writes it.
    void SetTimeSource(double* time) { m_pTime = time ? time : &m_dNoTime; }
    double GetTime() const;
    // What else the playback block hands over; the charts read none of it.
    void SetPlaybackSource(const void* entities, const double* endTime, const double* timeAxis, double step)
    {
        m_pEntities = entities;
        m_pEndTime = endTime;
        m_pTimeAxis = timeAxis;
        m_dSamplingStep = step;
    }
    const double* GetTimeAxis() const { return m_pTimeAxis; }
    double GetSamplingStep() const { return m_dSamplingStep; }

    std::vector<std::vector<CPlaybackChartSignal>> m_entitySignals;

private:
    alignas(std::atomic_ref<double>::required_alignment) double m_dNoTime = 0.0;
    double* m_pTime = &m_dNoTime;
    const void* m_pEntities = nullptr;
    const double* m_pEndTime = nullptr;
    const double* m_pTimeAxis = nullptr;
    double m_dSamplingStep = 0.0;
};
