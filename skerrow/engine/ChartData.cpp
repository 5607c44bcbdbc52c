#include "engine/ChartData.h"

void CChartSignal::SetInChart(int chart, int flag)
{
    if (chart < 0 || chart >= kChartSlots) return;
    m_bInChart[chart] = flag;
    m_bSelected = 0;
    for (int slot : m_bInChart) m_bSelected |= slot;
}

int CChartSignal::IsInChart(int chart) const
{
    return chart >= 0 && chart < kChartSlots ? m_bInChart[chart] : 0;
}

void CChartBlockSignals::SetBlockPosition(int position)
{
    m_nBlockPosition = position;
    m_template.SetSource(position);
}

void CChartBlockSignals::SetSignalCount(int n)
{
    m_signals.resize(static_cast<size_t>(n < 0 ? 0 : n), m_template);
}

void CChartBlockSignals::SetSignalName(int i, const std::string& name)
{
    if (i >= 0 && i < GetSignalCount()) {
        m_signals[static_cast<size_t>(i)].SetName(name);
        return;
    }
    Report(2, 3, 0, "Chart index out of range for label", name);
}
