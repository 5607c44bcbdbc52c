/*
 * Turns the chart marks on signals into the series lists that the charts draw. Marks are set per
 * signal and slot; a later BuildChartLists empties the lists, walks the signals, adds an entry for
 * each marked slot and finally counts the used slots. Changing a mark does not touch the lists, so
 * they must be rebuilt afterwards. Playback entries point into the signals' own value vectors,
 * while simulation entries carry just a name.
 */
#include "engine/ChartData.h"

#include <algorithm>
#include <cstdint>

// ---- one signal ---------------------------------------------------------------------------------

void CChartSignal::UpdateSelected()
{
    // Recomputed from zero, because clearing one slot must not deselect a signal still marked
    // elsewhere: with slots 2 and 5 marked, clearing 2 leaves it selected.
    m_bSelected = 0;
    for (int flag : m_bInChart) m_bSelected |= flag;
}

void CChartSignal::SetInChart(int chart, int flag)
{
    if (chart < 0 || chart >= kChartSlots) return;
    m_bInChart[chart] = flag;
    UpdateSelected();
}

void CChartSignal::SetAllCharts(int flag)
{
    std::fill(std::begin(m_bInChart), std::end(m_bInChart), flag);
    UpdateSelected();
}

void CChartSignal::ClearChartsFrom(int n)
{
    // A negative n clears every slot, and n of 10 or more clears none; n = 7 clears slots 7, 8 and
    // 9.
    for (int slot = std::max(n, 0); slot < kChartSlots; ++slot) SetInChart(slot, 0);
}

int CChartSignal::IsInChart(int chart) const
{
    return chart >= 0 && chart < kChartSlots ? m_bInChart[chart] : 0;
}

// ---- one block's signals ------------------------------------------------------------------------

void CBlockChartSignals::SetIndex(int index)
{
    m_nRecordIndex = index;
    // Only the template changes, so signals already in the list keep their old source; set the
    // index before Resize.
    m_template.SetSource(index);
}

// Growing keeps existing signals and their marks, shrinking drops them from the end, and a
// negative n empties the list.
void CBlockChartSignals::Resize(int n) { m_signals.resize(static_cast<size_t>(std::max(n, 0)), m_template); }

void CBlockChartSignals::SetSignalName(int i, const std::string& name)
{
    if (i < 0 || i >= GetSignalCount()) {
        Report(2, 3, 0, "Chart index out of range for label", name);
        return;
    }
    m_signals[static_cast<size_t>(i)].SetName(name);
}

std::string CBlockChartSignals::GetSignalName(int i) const
{
    if (i < 0 || i >= GetSignalCount()) {
        Report(2, 3, 0, "Chart index out of range.", "");
        return {};
    }
    return m_signals[static_cast<size_t>(i)].GetName();
}

int CBlockChartSignals::IsSignalInChart(int i, int slot) const
{
    // Unlike the name accessors, an index out of range is answered with 0 and not reported.
    return i >= 0 && i < GetSignalCount() ? m_signals[static_cast<size_t>(i)].IsInChart(slot) : 0;
}

void CBlockChartSignals::ClearChartsFrom(int n)
{
    for (CChartSignal& signal : m_signals) signal.ClearChartsFrom(n);
}

void CBlockChartSignals::ClearAllCharts()
{
    for (CChartSignal& signal : m_signals) signal.SetAllCharts(0);
}

// ---- settings -----------------------------------------------------------------------------------

void CChartSettings::SetRefreshRate(int hertz)
{
    m_nRefreshRate = std::clamp(hertz, kMinRefreshRate, kMaxRefreshRate);
}

int CChartSettings::GetSeriesCount(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_seriesLists.size())) return -1;
    return static_cast<int>(m_seriesLists[static_cast<size_t>(slot)].size());
}

const std::vector<CChartSeriesEntry>& CChartSettings::GetSeries(int slot) const
{
    // Static, so the reference returned for a slot out of range stays valid after the call.
    static const std::vector<CChartSeriesEntry> none;
    return slot >= 0 && slot < static_cast<int>(m_seriesLists.size()) ? m_seriesLists[static_cast<size_t>(slot)] : none;
}

int CChartSettings::GetChartSlot(int chart) const
{
    // With slots 0 and 4 used, chart 1 shows slot 4, while chart 2 lies past the list and shows
    // slot 2.
    return chart >= 0 && chart < static_cast<int>(m_usedSlots.size()) ? m_usedSlots[static_cast<size_t>(chart)] : chart;
}

void CChartSettings::BuildChartLists()
{
    // The base class has no signals to walk, so this leaves ten empty lists and no charts in use.
    ClearChartLists();
    CountUsedSlots();
}

void CChartSettings::ClearChartLists()
{
    m_seriesLists.assign(kSlots, {});
    m_usedSlots.clear();
}

void CChartSettings::CountUsedSlots()
{
    // Series in slots 0, 3 and 7 give the list {0, 3, 7} and three charts in use.
    m_usedSlots.clear();
    for (int slot = 0; slot < kSlots; ++slot)
        if (!m_seriesLists[static_cast<size_t>(slot)].empty()) m_usedSlots.push_back(slot);
    m_nChartsInUse = static_cast<int>(m_usedSlots.size());
}

// ---- simulation data ----------------------------------------------------------------------------

void CSimulationChartData::BuildChartLists()
{
    ClearChartLists();
    // The walk fixes the series order within a slot: by block, then by signal. Values pushed to a
    // chart have to follow that same order.
    for (const CBlockChartSignals& block : m_blockSignals)
        for (const CChartSignal& signal : block.m_signals) {
            if (!signal.IsSelected()) continue;
            for (int slot = 0; slot < kSlots; ++slot)
                if (signal.IsInChart(slot)) m_seriesLists[static_cast<size_t>(slot)].push_back({nullptr, signal.GetName()});
        }
    CountUsedSlots();
}

std::string CSimulationChartData::GetBlockLabel(int i) const
{
    return i >= 0 && i < GetBlockCount() ? m_blockSignals[static_cast<size_t>(i)].GetLabel() : std::string();
}

// ---- playback data ------------------------------------------------------------------------------

void CPlaybackChartData::BuildChartLists()
{
    ClearChartLists();
    size_t longest = 0;
    for (const std::vector<CPlaybackChartSignal>& entity : m_entitySignals)
        for (const CPlaybackChartSignal& signal : entity) {
            // A marked column without samples gets no series, so it cannot make a slot count as
            // used.
            if (!signal.IsSelected() || signal.m_values.empty()) continue;
            for (int slot = 0; slot < kSlots; ++slot) {
                if (!signal.IsInChart(slot)) continue;
                // The entry borrows the signal's vector. Removing or replacing signals leaves it
                // dangling until the lists are rebuilt.
                m_seriesLists[static_cast<size_t>(slot)].push_back({&signal.m_values, signal.GetName()});
                // Only charted signals count here, so a longer unmarked column does not stretch
                // the axis; with nothing charted the sample count becomes 0.
                longest = std::max(longest, signal.m_values.size());
            }
        }
    CountUsedSlots();
    m_nStepAtBuild = GetXIncrement();
    // Limited before the cast, since a size above INT32_MAX would not fit an int.
    m_nSampleCount = static_cast<int>(std::min<size_t>(longest, static_cast<size_t>(INT32_MAX)));
}

// Shrinking destroys the dropped entities' signals, which series entries may still point to, so
// rebuild the lists before they are drawn again.
void CPlaybackChartData::SetEntityCount(int n) { m_entitySignals.resize(static_cast<size_t>(std::max(n, 0))); }

void CPlaybackChartData::ClearAllCharts(int flag)
{
    for (std::vector<CPlaybackChartSignal>& entity : m_entitySignals)
        for (CPlaybackChartSignal& signal : entity) signal.SetAllCharts(flag);
}

void CPlaybackChartData::SetChartCount(int n)
{
    for (std::vector<CPlaybackChartSignal>& entity : m_entitySignals)
        for (CPlaybackChartSignal& signal : entity) signal.ClearChartsFrom(n);
    // Holds until the next BuildChartLists, which replaces n with the number of slots that really
    // have series.
    m_nChartsInUse = n;
}

double CPlaybackChartData::GetTime() const
{
    // The tick may write the time during this read, and the atomic access prevents a torn value.
    // Relaxed order is enough because the time is used alone and orders no other data. The pointer
    // is never null: SetTimeSource substitutes m_dNoTime.
    return std::atomic_ref<double>(*m_pTime).load(std::memory_order_relaxed);
}

std::string CChartSettings::CutTitle(const std::string& title)
{
    if (title.size() <= kMaxTitleBytes) return title;
    // Index 256 exists because the title is longer than that. If a three-byte character fills
    // bytes 255 to 257, title[256] is a continuation byte, so end steps back to 255 and the whole
    // character is dropped.
    std::size_t end = kMaxTitleBytes;
    // Back over continuation bytes (10xxxxxx) to the start of the character that would be split.
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
    return title.substr(0, end);
}
