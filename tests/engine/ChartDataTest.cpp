// The chart data: slot marks and the selected flag, the refresh-rate clamp, the series lists
// rebuilt from the marks for both kinds of data, and the slots the bar shows.
#include "engine/ChartData.h"

#include <gtest/gtest.h>

#include "support/ChartFixtures.h"

#include <string>

#include "support/FakeUiPort.h"

namespace {

using testsupport::ChartRecord;

// A simulation record with the given signal names.
CPlaybackChartSignal Column(const std::string& name, size_t values)
{
    // The tests look at how many values a signal has, not at what they are, so each one is 1.0.
    CPlaybackChartSignal signal;
    signal.SetName(name);
    signal.m_values.assign(values, 1.0);
    return signal;
}

TEST(ChartDataTest, RefreshRateIsKeptWithinOneToFiftyHertz)
{
    struct Case {
        int in, out;
    };
    // Values outside the range are moved to the nearer limit and not refused: -3 becomes 1 and 75
    // becomes 50.
    for (const Case c : {Case{0, 1}, {-3, 1}, {1, 1}, {25, 25}, {50, 50}, {75, 50}}) {
        CSimulationChartData data;
        data.SetRefreshRate(c.in);
        EXPECT_EQ(data.GetRefreshRate(), c.out) << c.in;
    }
    // The two kinds start with different rates, 10 for simulation and 5 for playback.
    EXPECT_EQ(CSimulationChartData().GetRefreshRate(), 10);
    EXPECT_EQ(CPlaybackChartData().GetRefreshRate(), 5);
}

TEST(ChartDataTest, SelectedFollowsEverySlotFlag)
{
    CChartSignal signal;
    signal.SetInChart(2, 1);
    // Two slots are marked so that clearing one leaves the other. The signal counts as selected
    // until the last mark is gone.
    signal.SetInChart(4, 1);
    EXPECT_TRUE(signal.IsSelected());
    signal.SetInChart(2, 0);
    EXPECT_TRUE(signal.IsSelected());
    signal.SetInChart(4, 0);
    EXPECT_FALSE(signal.IsSelected());
    signal.SetAllCharts(1);
    // Slot 3 itself is cleared along with those above it, and slots 0 to 2 keep their marks.
    signal.ClearChartsFrom(3);
    EXPECT_TRUE(signal.IsInChart(2));
    EXPECT_FALSE(signal.IsInChart(3));
    signal.SetInChart(12, 1);  // no such slot: nothing
    EXPECT_FALSE(signal.IsInChart(12));
}

TEST(ChartDataTest, SimulationListsFollowTheMarks)
{
    CSimulationChartData data;
    data.m_blockSignals.push_back(ChartRecord(0, "Environment", {"Altitude", "Velocity"}));
    data.m_blockSignals.push_back(ChartRecord(1, "Basic FCS", {"dElevator"}));
    data.GetBlock(0).GetSignal(0).SetInChart(2, 1);
    data.GetBlock(0).GetSignal(0).SetInChart(4, 1);
    data.GetBlock(1).GetSignal(0).SetInChart(2, 1);
    // Marks alone change no list. The series have to be rebuilt after marking, and they follow the
    // order of the blocks and then of the signals.
    data.BuildChartLists();

    ASSERT_EQ(data.GetSeriesCount(2), 2);
    EXPECT_EQ(data.GetSeries(2)[0].m_strName, "Altitude");
    EXPECT_EQ(data.GetSeries(2)[1].m_strName, "dElevator");
    // A simulation series carries no pointer to values, unlike a playback one, so code shared by
    // both must allow for null.
    EXPECT_EQ(data.GetSeries(2)[0].m_pValues, nullptr);
    EXPECT_EQ(data.GetSeriesCount(4), 1);
    EXPECT_EQ(data.GetSeriesCount(0), 0);
    // -1 means there is no such slot, while an existing slot without series gives 0.
    EXPECT_EQ(data.GetSeriesCount(12), -1);
    EXPECT_EQ(data.GetChartsInUse(), 2);
    EXPECT_EQ(data.GetBlockLabel(1), "Basic FCS");
    EXPECT_EQ(data.GetBlockLabel(2), "");
    EXPECT_EQ(data.GetBlock(1).GetSignal(0).GetSource(), 1);
}

TEST(ChartDataTest, AnEmptyFirstSlotDoesNotHideALaterOne)
{
    CSimulationChartData data;
    data.m_blockSignals.push_back(ChartRecord(0, "Environment", {"Altitude", "Velocity"}));
    data.GetBlock(0).GetSignal(0).SetInChart(1, 1);
    data.GetBlock(0).GetSignal(1).SetInChart(6, 1);
    data.BuildChartLists();
    EXPECT_EQ(data.GetChartsInUse(), 2);
    // GetChartSlot turns a place in the bar into a slot number. Slots 1 and 6 are in use, so
    // places 0 and 1 lead to them and the empty slots are passed over.
    EXPECT_EQ(data.GetChartSlot(0), 1);
    EXPECT_EQ(data.GetChartSlot(1), 6);
}

TEST(ChartDataTest, RecordNamesOutsideTheListAreReported)
{
    FakeUiPort ui;
    FakeUiPort::Installed installed(ui);
    CBlockChartSignals record = ChartRecord(3, "Sink", {"alpha"});
    // The record has one signal, so index 1 is just past the end. Both the write and the read
    // report it in a box, and the read returns an empty name.
    record.SetSignalName(1, "beta");
    EXPECT_EQ(record.GetSignalName(1), "");
    EXPECT_EQ(record.GetSignalName(0), "alpha");
    EXPECT_EQ(record.GetSignal(0).GetSource(), 3);
    EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"Chart index out of range for labelbeta", "Chart index out of range."}));
}

TEST(ChartDataTest, PlaybackListsLeaveOutSignalsWithoutValues)
{
    CPlaybackChartData data;
    data.SetEntityCount(2);
    data.m_entitySignals[0] = {Column("[1]time", 300), Column("[1]x", 250), Column("[1]y", 0)};
    data.m_entitySignals[1] = {Column("[2]x", 120)};
    data.m_entitySignals[0][1].SetInChart(0, 1);
    data.m_entitySignals[0][2].SetInChart(0, 1);
    data.m_entitySignals[0][2].SetInChart(3, 1);  // only a signal without values in slot 3
    data.m_entitySignals[1][0].SetInChart(0, 1);
    data.SetXIncrement(7);
    data.BuildChartLists();

    ASSERT_EQ(data.GetSeriesCount(0), 2);
    // The series points at the signal's own values and holds no copy. After the signals are
    // replaced or moved, the lists must be built again before they are used.
    EXPECT_EQ(data.GetSeries(0)[0].m_pValues, &data.m_entitySignals[0][1].m_values);
    EXPECT_EQ(data.GetSeries(0)[1].m_strName, "[2]x");
    EXPECT_EQ(data.GetSeriesCount(3), 0);
    EXPECT_EQ(data.GetChartsInUse(), 1);
    // This is the length of "[1]x", the longer of the two charted signals (250 and 120). The time
    // column has 300 values but is not marked, so it does not count.
    EXPECT_EQ(data.m_nSampleCount, 250);
    // The step is noted when the lists are built, so SetXIncrement has to come first to be seen
    // here.
    EXPECT_EQ(data.m_nStepAtBuild, 7);

    data.m_entitySignals[1][0].SetAllCharts(1);
    // Lowering the count removes the marks from slot 3 upward. The slots in use rise from 1 to 3
    // without a separate call to BuildChartLists.
    data.SetChartCount(3);
    EXPECT_TRUE(data.m_entitySignals[1][0].IsInChart(2));
    EXPECT_FALSE(data.m_entitySignals[1][0].IsInChart(3));
    EXPECT_FALSE(data.m_entitySignals[1][0].IsInChart(9));
    EXPECT_EQ(data.GetChartsInUse(), 3);
}

TEST(ChartDataTest, PlaybackTimeComesFromItsSource)
{
    CPlaybackChartData data;
    EXPECT_EQ(data.GetTime(), 0.0);
    alignas(8) double t = 12.5;
    data.SetTimeSource(&t);
    EXPECT_EQ(data.GetTime(), 12.5);
    // A null source is allowed and gives 0.0, the same as before any source was set, and not the
    // last time read.
    data.SetTimeSource(nullptr);
    EXPECT_EQ(data.GetTime(), 0.0);
}

}  // namespace
