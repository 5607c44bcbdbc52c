#pragma once
// Chartable signals of the simulation modes as the block manager collects them: one list per
// block enabled in the simulation mode, one signal per output. The chart display keeps its own
// settings in CChartSettings; the manager only fills the lists.
#include <string>
#include <vector>

#include "engine/MessageReporter.h"

// One chartable signal: the list it belongs to, its name and the chart slots it is plotted in.
class CChartSignal {
public:
    static constexpr int kChartSlots = 10;

    void SetName(const std::string& name) { m_strName = name; }
    std::string GetName() const { return m_strName; }
    void SetSource(int source) { m_nSource = source; }
    int GetSource() const { return m_nSource; }
    void SetInChart(int chart, int flag);
    int IsInChart(int chart) const;
    int IsSelected() const { return m_bSelected; }

private:
    int m_nSource = 0;
    std::string m_strName;
    int m_bInChart[kChartSlots] = {};
    int m_bSelected = 0;
};

// Display settings shared by the simulation and playback chart data; the manager touches none.
class CChartSettings {
public:
    virtual ~CChartSettings() = default;
};

// The chartable signals of one block.
class CChartBlockSignals : public CMessageReporter {
public:
    // Also the source of every signal added from now on.
    void SetBlockPosition(int position);
    int GetBlockPosition() const { return m_nBlockPosition; }
    void SetBlockLabel(const std::string& label) { m_strBlockLabel = label; }
    const std::string& GetBlockLabel() const { return m_strBlockLabel; }
    // Resizes to n signals; new ones are copies of the template.
    void SetSignalCount(int n);
    int GetSignalCount() const { return static_cast<int>(m_signals.size()); }
    // Names signal i; an index outside the list is reported and ignored.
    void SetSignalName(int i, const std::string& name);
    const CChartSignal& GetSignal(int i) const { return m_signals.at(static_cast<size_t>(i)); }

private:
    std::vector<CChartSignal> m_signals;
    int m_nBlockPosition = 0;
    std::string m_strBlockLabel;
    CChartSignal m_template;
};

class CSimulationChartData : public CChartSettings {
public:
    std::vector<CChartBlockSignals>& GetBlockSignals() { return m_blockSignals; }
    const std::vector<CChartBlockSignals>& GetBlockSignals() const { return m_blockSignals; }
    int GetBlockCount() const { return static_cast<int>(m_blockSignals.size()); }

private:
    std::vector<CChartBlockSignals> m_blockSignals;
};

// The playback block's chart data (its columns and sampled values); the manager only passes a
// pointer to it on.
class CPlaybackChartData;
