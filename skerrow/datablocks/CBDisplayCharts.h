#pragma once
// The "Display Charts" block behind the strip charts. It owns the chart bar, keeps the chart
// selection and settings of the simulation modes and of the playback modes in the two chart data
// objects (which it borrows), reads and writes them as the keys of its section in the per-mode
// configuration files, makes one block input per charted simulation signal ("Chart1", "Chart2",
// ...), and at each step hands the bar the new input values (simulation) or lets it follow the
// playback time (playback). With "-no_charts" there is no bar: the keys are still read and
// written, so a configuration saved then keeps its charts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ChartBar.h"
#include "engine/ChartData.h"
#include "engine/CodeBlock.h"

class CChartsConfigDlg;

// A playback chart entry read before the playback data existed.
struct CPendingChartEntry {
    std::string m_strValue;  // entity number and signal name joined by a colon
    int m_nChart = 0;        // chart number as read, from 1
};

class CBDisplayCharts : public CCodeBlock {
public:
    explicit CBDisplayCharts(CSimClock* clock);
    ~CBDisplayCharts() override;

    int IsWindowVisible() override;
    // A show request while shown hides the bar: repeated requests toggle it. The shown flag after.
    int ShowWindow(int show) override;
    int ReadConfiguration(const std::string& section, const std::string& file, int force) override;
    void WriteConfiguration(const std::string& section, const std::string& file) override;
    int Prepare() override;
    // The "Charts Configuration" dialog on both chart data: 1 after OK, else 3.
    int Configure(void* parentWindow) override;
    int Terminate() override;
    int Initialize() override;
    int Compute() override;
    void SetMode(int mode) override;
    // The place of the current mode group's section (simulation or playback).
    SectionPlace GetSectionPlace() const override;
    using CCodeBlock::SetSectionPlace;
    void SetSectionPlace(const SectionPlace& place) override;

    void SetSimulationChartData(CSimulationChartData* data);
    void SetPlaybackChartData(CPlaybackChartData* data);
    void SetViewRect(const int rect[4]);
    // Marks the playback entries read before the playback data were loaded.
    void ReconcileChartEntries();
    // Marks the playback entries in force again on playback data loaded since (a recording taken
    // in place of the file's entities); an entry whose signal they lack is logged as missing and
    // kept. true when a mark changed.
    bool ApplyPlaybackEntries();
    // The playback entries in force, in the order the section lists them.
    // One input per charted simulation signal, grouped by chart slot.
    void BuildInputs();
    // A simulation entry "block label:signal name" marked in chart number `chart` (from 1).
    void AddSimulationEntry(const std::string& value, int chart);
    void ShowBar(int show);

    ChartBar* GetBar() const { return m_pBar.get(); }
    CSimulationChartData* GetSimulationData() const { return m_pSimData; }
    CPlaybackChartData* GetPlaybackData() const { return m_pPlaybackData; }
    int GetSimChartCount() const { return m_nSimCharts; }
    int GetPlaybackChartCount() const { return m_nPlaybackCharts; }
    const std::vector<int>& GetInputCounts() const { return m_inputCounts; }
    const std::vector<CPendingChartEntry>& GetPendingEntries() const { return m_pendingEntries; }
    static bool IsPlaybackMode(int mode) { return mode == 4 || mode == 5; }

    // Runs the configuration dialog modally (installed by the shell): its answer is ignored, the
    // dialog's own OK flag counts. Without it the block has no dialog.
    static std::function<void(CChartsConfigDlg& dialog, void* parent)> s_showDialog;

private:
    CChartSettings* ModeData() const;
    void ReadKey(const std::string& key, const std::string& value);
    void WriteEntries(const std::string& section, const std::string& path, std::vector<int>& used);
    // The playback signal an entry names; null when the loaded data lack it.
    CPlaybackChartSignal* FindPlaybackSignal(const CPendingChartEntry& entry) const;
    // The entries in force after the user's choice in the dialog: those the user left, in their
    // order, those whose signal is missing, then those the user added.
    void TakePlaybackEntriesFromMarks();

    std::string m_strSimSection, m_strPlaybackSection;
    std::string m_strSimFile = ".\\UCBInit.ini", m_strPlaybackFile = ".\\UCBInit.ini";
    int m_nSimCharts = 1;
    int m_nPlaybackCharts = 1;
    std::vector<int> m_inputCounts;
    CSimulationChartData* m_pSimData = nullptr;
    CPlaybackChartData* m_pPlaybackData = nullptr;
    std::unique_ptr<ChartBar> m_pBar;
    std::vector<CPendingChartEntry> m_pendingEntries;
    // What the playback section charts until the user changes it: kept whole while the playback
    // data change under it, so a save writes back an entry whose signal a loaded file lacks.
    std::vector<CPendingChartEntry> m_playbackEntries;
    // A playback section was read since the last reconcile.
    bool m_bPlaybackSectionRead = false;
};
