#pragma once
// The "Charts Configuration" dialog's state and rules: which signals each chart plots, how many
// charts there are, the refresh rate and the horizontal axis, for the simulation charts (mode 0)
// and the playback charts (mode 1). It edits the two chart data objects in place as the user
// works; Cancel undoes nothing (the block manager reloads the files for that). The shell's widget
// shows the state below and calls the On* operations.
#include <string>
#include <vector>

#include "engine/ChartData.h"
#include "engine/MessageReporter.h"

class CChartsConfigDlg : public CMessageReporter {
public:
    // One line of "Available Signals" or "Signals to Plot".
    struct ListItem {
        std::string text;
        CChartSignal* signal = nullptr;
        // The block record (simulation) or entity list (playback) it belongs to.
        int owner = 0;
    };

    // A chart count of 0 counts as 1.
    CChartsConfigDlg(CSimulationChartData* simData, CPlaybackChartData* playbackData, int mode, int simCharts,
                     int playbackCharts);

    void OnInitDialog();
    // Add: the selected rows of "Available Signals" go into the current chart.
    void OnAdd(const std::vector<int>& selected);
    // Remove: the selected rows of "Signals to Plot" leave it.
    void OnRemove(const std::vector<int>& selected);
    void OnRemoveAll();
    // The up-downs: number of charts, entity, refresh rate, chart number.
    void OnChartCount(int position);
    void OnEntity(int position);
    void OnRefreshRate(int position);
    void OnChartNumber(int position);
    // The radio buttons: 0 "Simulation", 1 "Playback".
    void OnMode(int mode);
    void OnBlockSelected(int index);
    // The axis edit lost the focus; it then shows AxisText() again.
    void OnAxisEdited(const std::string& text);
    // OK reads back the two number edits (the count as typed); Cancel leaves everything.
    void OnOK(const std::string& chartNumberText, const std::string& chartCountText);
    void OnCancel() { m_bOK = 0; }

    int GetSimChartCount() const { return m_nSimCharts; }
    int GetPlaybackChartCount() const { return m_nPlaybackCharts; }
    int IsOK() const { return m_bOK; }

    // What the widget shows.
    int GetMode() const { return m_nMode; }
    int GetChartNumber() const { return m_nChartNumber; }
    int GetChartCount() const { return *m_pChartCount; }
    int GetEntity() const { return m_nEntity; }
    int GetEntityCount() const;
    int GetRefreshRate() const;
    const std::string& GroupText() const { return m_strGroupText; }
    const std::string& AxisLabel() const { return m_strAxisLabel; }
    std::string AxisText() const;
    bool EntityControlsShown() const { return m_bEntityShown; }
    const std::vector<std::string>& BlockItems() const { return m_blockItems; }
    int GetBlockSelection() const { return m_nBlockSelection; }
    const std::vector<ListItem>& AvailableItems() const { return m_available; }
    const std::vector<ListItem>& PlottedItems() const { return m_plotted; }

private:
    void SetUpModeControls();
    void FillLists();
    CChartSettings* ModeData() const;
    int Slot() const { return m_nChartNumber - 1; }

    int m_nChartNumber = 1;
    int* m_pChartCount;
    int m_bOK = 0;
    int m_nMode;
    CPlaybackChartData* m_pPlaybackData;
    CSimulationChartData* m_pSimData;
    int m_nEntity = 1;
    int m_nSimCharts;
    int m_nPlaybackCharts;

    std::string m_strGroupText;
    std::string m_strAxisLabel;
    bool m_bEntityShown = false;
    std::vector<std::string> m_blockItems;
    int m_nBlockSelection = -1;
    std::vector<ListItem> m_available;
    std::vector<ListItem> m_plotted;
};
