/*
 * Keeps the state behind a chart setup dialog and writes each change straight into the simulation
 * or playback chart data. Mode, chart number, and the chosen block or entity decide what FillLists
 * shows, so the handlers that change them end by rebuilding both lists. m_pChartCount has to point
 * at the count belonging to m_nMode, and the two are switched together. OnInitDialog has to run
 * before the lists and labels hold anything.
 */
#include "datablocks/ChartsConfigDlg.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/TypedNumber.h"

namespace {

// A chart number is stored as a slot in each signal, so the count can't exceed the slots a signal
// has.
constexpr int kMaxCharts = CChartSignal::kChartSlots;
const char kPlaybackSetUp[] = "Errors encountered while setting up configuration dialog in playback mode.";

}  // namespace

CChartsConfigDlg::CChartsConfigDlg(CSimulationChartData* simData, CPlaybackChartData* playbackData, int mode,
                                   int simCharts, int playbackCharts)
    : m_pChartCount(&m_nSimCharts),
      m_nMode(mode),
      m_pPlaybackData(playbackData),
      m_pSimData(simData),
      m_nSimCharts(simCharts == 0 ? 1 : simCharts),
      m_nPlaybackCharts(playbackCharts == 0 ? 1 : playbackCharts)
{
    // Only mode 1 is playback; any other value keeps the simulation count chosen above.
    if (m_nMode == 1) m_pChartCount = &m_nPlaybackCharts;
}

// Null when the data object for the current mode was not given, so callers test the result before
// use.
CChartSettings* CChartsConfigDlg::ModeData() const
{
    if (m_nMode == 1) return m_pPlaybackData;
    return m_pSimData;
}

int CChartsConfigDlg::GetEntityCount() const { return m_pPlaybackData ? m_pPlaybackData->GetEntityCount() : 0; }

int CChartsConfigDlg::GetRefreshRate() const
{
    const CChartSettings* data = ModeData();
    return data ? data->GetRefreshRate() : CChartSettings::kMinRefreshRate;
}

std::string CChartsConfigDlg::AxisText() const
{
    const CChartSettings* data = ModeData();
    if (!data) return {};
    return std::to_string(m_nMode == 1 ? data->GetXIncrement() : data->GetXWindowSize());
}

void CChartsConfigDlg::OnInitDialog() { SetUpModeControls(); }

void CChartsConfigDlg::SetUpModeControls()
{
    // The entity test also keeps the clamp below valid, since its upper bound must not fall under
    // 1.
    if (m_nMode == 1 && GetEntityCount() > 0) {
        m_strGroupText = "Entity #";
        m_bEntityShown = true;
        m_nEntity = std::clamp(m_nEntity, 1, GetEntityCount());
        m_strAxisLabel = "X separation (msec)";
        FillLists();
        return;
    }
    // Playback without entities falls back to simulation. Mode and count pointer change together,
    // or later edits would write the playback count while showing blocks.
    if (m_nMode == 1) {
        m_nMode = 0;
        m_pChartCount = &m_nSimCharts;
        Report(2, 3, 0, kPlaybackSetUp, "");
    }
    m_strGroupText = "Block";
    m_bEntityShown = false;
    m_strAxisLabel = "Window Size (points)";
    m_blockItems.clear();
    if (m_pSimData)
        for (const CBlockChartSignals& record : m_pSimData->m_blockSignals) m_blockItems.push_back(record.GetLabel());
    // The selection returns to the first block on each simulation setup; -1 makes FillLists leave
    // both lists empty.
    m_nBlockSelection = m_blockItems.empty() ? -1 : 0;
    FillLists();
}

// Rebuilds both lists for the current chart. The plotted list gathers signals from every block or
// entity, while the available list offers only those of the selected one. Items point at the
// signals inside the chart data, so they hold only while those signals stay in place.
void CChartsConfigDlg::FillLists()
{
    m_available.clear();
    m_plotted.clear();
    const int slot = Slot();
    if (m_nMode == 1) {
        if (!m_pPlaybackData) return;
        for (size_t k = 0; k < m_pPlaybackData->m_entitySignals.size(); ++k)
            for (CPlaybackChartSignal& signal : m_pPlaybackData->m_entitySignals[k]) {
                const ListItem item{signal.GetName(), &signal, static_cast<int>(k)};
                // m_nEntity counts from 1 and k from 0: entity 2 offers the signals of k = 1.
                if (signal.IsInChart(slot))
                    m_plotted.push_back(item);
                else if (static_cast<int>(k) == m_nEntity - 1)
                    m_available.push_back(item);
            }
        return;
    }
    if (!m_pSimData || m_nBlockSelection < 0 || m_nBlockSelection >= m_pSimData->GetBlockCount()) return;
    auto itemOf = [](CBlockChartSignals& record, CChartSignal& signal, int owner) {
        return ListItem{"[" + record.GetLabel() + "]" + signal.GetName(), &signal, owner};
    };
    CBlockChartSignals& offered = m_pSimData->m_blockSignals[static_cast<size_t>(m_nBlockSelection)];
    for (CChartSignal& signal : offered.m_signals)
        if (!signal.IsInChart(slot)) m_available.push_back(itemOf(offered, signal, m_nBlockSelection));
    for (size_t b = 0; b < m_pSimData->m_blockSignals.size(); ++b) {
        CBlockChartSignals& record = m_pSimData->m_blockSignals[b];
        for (CChartSignal& signal : record.m_signals)
            if (signal.IsInChart(slot)) m_plotted.push_back(itemOf(record, signal, static_cast<int>(b)));
    }
}

void CChartsConfigDlg::OnAdd(const std::vector<int>& selected)
{
    // Rows index the list as it was shown, so every flag is set before the refill renumbers them.
    // Rows out of range are skipped.
    for (int row : selected)
        if (row >= 0 && row < static_cast<int>(m_available.size()))
            m_available[static_cast<size_t>(row)].signal->SetInChart(Slot(), 1);
    FillLists();
}

void CChartsConfigDlg::OnRemove(const std::vector<int>& selected)
{
    for (int row : selected)
        if (row >= 0 && row < static_cast<int>(m_plotted.size()))
            m_plotted[static_cast<size_t>(row)].signal->SetInChart(Slot(), 0);
    FillLists();
}

void CChartsConfigDlg::OnRemoveAll()
{
    // Passing all rows in one call refills the lists once, after the last signal has left the
    // chart.
    std::vector<int> all(m_plotted.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    OnRemove(all);
}

void CChartsConfigDlg::OnChartCount(int position)
{
    const int n = std::clamp(position, 1, kMaxCharts);
    *m_pChartCount = n;
    if (m_nMode == 1) {
        if (m_pPlaybackData) m_pPlaybackData->SetChartCount(n);
    } else if (m_pSimData) {
        // Slots count from 0, so n is the first slot past the end: with 3 charts, slots 0 to 2
        // stay in use.
        for (CBlockChartSignals& record : m_pSimData->m_blockSignals) record.ClearChartsFrom(n);
    }
    // Must come before FillLists, which reads the slot: on chart 5, a cut to 3 charts moves to
    // chart 3, slot 2.
    m_nChartNumber = std::min(m_nChartNumber, n);
    FillLists();
}

// A position that matches no entity leaves the available list empty; the plotted list does not
// depend on it.
void CChartsConfigDlg::OnEntity(int position)
{
    m_nEntity = position;
    FillLists();
}

void CChartsConfigDlg::OnRefreshRate(int position)
{
    if (CChartSettings* data = ModeData()) data->SetRefreshRate(position);
}

void CChartsConfigDlg::OnChartNumber(int position)
{
    // The inner max keeps the upper bound at 1 or more, as std::clamp requires, even if the
    // constructor was given a negative count.
    m_nChartNumber = std::clamp(position, 1, std::max(1, std::min(*m_pChartCount, kMaxCharts)));
    FillLists();
}

void CChartsConfigDlg::OnMode(int mode)
{
    m_nMode = mode == 1 ? 1 : 0;
    // Switched before SetUpModeControls, which may still turn playback back into simulation.
    m_pChartCount = m_nMode == 1 ? &m_nPlaybackCharts : &m_nSimCharts;
    *m_pChartCount = std::min(*m_pChartCount, kMaxCharts);
    m_nChartNumber = 1;
    SetUpModeControls();
}

void CChartsConfigDlg::OnBlockSelected(int index)
{
    m_nBlockSelection = index;
    FillLists();
}

void CChartsConfigDlg::OnAxisEdited(const std::string& text)
{
    CChartSettings* data = ModeData();
    // Text that is no whole number ("2,5", "12x") is refused, never cut to its leading digits.
    const int value = platform::ParseTypedWholeNumber(text).value_or(0);
    // Refused text arrives as 0 and so gets the same message as a number that is not positive. A
    // good value without chart data is dropped silently.
    if (m_nMode == 1) {
        if (value > 0 && data) data->SetXIncrement(value);
        else if (value <= 0) Report(2, 3, 0, "X Axis Increment must be greater that zero.", "");
    } else {
        if (value > 0 && data) {
            data->SetXWindowSize(value);
            // Reading the value back shows whether the setter kept it; if not, the message names
            // the size now in force.
            if (data->GetXWindowSize() != value)
                Report(2, 3, 0,
                       "X Axis Window Size is at most " + std::to_string(CChartSettings::kMaxXWindowSize) +
                           " points; it is " + std::to_string(data->GetXWindowSize()) + ".",
                       "");
        } else if (value <= 0) {
            Report(2, 3, 0, "X Axis Window Size must be greater that zero.", "");
        }
    }
}

void CChartsConfigDlg::OnOK(const std::string& chartNumberText, const std::string& chartCountText)
{
    m_bOK = 1;
    char* end = nullptr;
    const long number = std::strtol(chartNumberText.c_str(), &end, 10);
    // When no digits were read, end stays at the start and the old number is kept. Clamping
    // happens in long, before the cast, so a huge entry ends at kMaxCharts instead of wrapping.
    if (end != chartNumberText.c_str()) m_nChartNumber = static_cast<int>(std::clamp<long>(number, 1, kMaxCharts));
    const long count = std::strtol(chartCountText.c_str(), &end, 10);
    if (end != chartCountText.c_str()) *m_pChartCount = static_cast<int>(std::clamp<long>(count, 1, kMaxCharts));
}
