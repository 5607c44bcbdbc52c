// The charts dialog's rules on live chart data: lists per chart and block or entity, adding and
// removing, fewer charts clearing marks, the mode switch, the axis edit and OK.
#include "datablocks/ChartsConfigDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChartFixtures.h"
#include "support/FakeUiPort.h"

namespace {

// Reduces list items to their texts, so one comparison checks both content and order.
std::vector<std::string> Texts(const std::vector<CChartsConfigDlg::ListItem>& items)
{
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item.text);
    return texts;
}

// Two blocks, one with three signals and one with a single signal, and playback data that starts
// empty. The dialog gets pointers to both objects and edits them directly, so tests can check the
// marks in sim as well as the dialog's lists.
class ChartsConfigDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.m_blockSignals.push_back(testsupport::ChartRecord(0, "Environment", {"Altitude", "Velocity", "Phi"}));
        sim.m_blockSignals.push_back(testsupport::ChartRecord(1, "Basic FCS", {"dElevator"}));
    }

    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    CSimulationChartData sim;
    CPlaybackChartData playback;
};

// The available list shows the selected block's signals not yet in the current chart; the plotted
// list shows that chart's signals from both blocks.
TEST_F(ChartsConfigDlgTest, AddedSignalsMoveBetweenTheListsOfTheirChart)
{
    CChartsConfigDlg dlg(&sim, &playback, 0, 3, 0);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GroupText(), "Block");
    EXPECT_EQ(dlg.AxisLabel(), "Window Size (points)");
    EXPECT_EQ(dlg.AxisText(), "100");
    EXPECT_EQ(dlg.BlockItems(), (std::vector<std::string>{"Environment", "Basic FCS"}));
    EXPECT_EQ(Texts(dlg.AvailableItems()),
              (std::vector<std::string>{"[Environment]Altitude", "[Environment]Velocity", "[Environment]Phi"}));

    // Chart numbers in the dialog count from 1 and those in the data from 0, so chart 2 here is
    // chart 1 in IsSignalInChart below.
    dlg.OnChartNumber(2);
    // The numbers are positions in the available list: 0 and 2 take Altitude and Phi, leaving
    // Velocity.
    dlg.OnAdd({0, 2});
    EXPECT_EQ(Texts(dlg.AvailableItems()), std::vector<std::string>{"[Environment]Velocity"});
    EXPECT_EQ(Texts(dlg.PlottedItems()), (std::vector<std::string>{"[Environment]Altitude", "[Environment]Phi"}));
    EXPECT_TRUE(sim.GetBlock(0).IsSignalInChart(0, 1));

    // Another block's signals join the plotted list of the same chart.
    dlg.OnBlockSelected(1);
    // Position 0 now means dElevator, since selecting the other block has refilled the available
    // list.
    dlg.OnAdd({0});
    EXPECT_EQ(Texts(dlg.PlottedItems()),
              (std::vector<std::string>{"[Environment]Altitude", "[Environment]Phi", "[Basic FCS]dElevator"}));

    dlg.OnBlockSelected(0);
    dlg.OnChartNumber(1);
    EXPECT_EQ(dlg.AvailableItems().size(), 3u) << "chart 1 plots none of them";
    dlg.OnChartNumber(2);
    // Positions here refer to the plotted list, where 1 is Phi. Phi is signal 2 of its block, so
    // the dialog must map the list row back to the signal.
    dlg.OnRemove({1});
    EXPECT_FALSE(sim.GetBlock(0).GetSignal(2).IsSelected());
    EXPECT_EQ(Texts(dlg.AvailableItems()), (std::vector<std::string>{"[Environment]Velocity", "[Environment]Phi"}));
    // Block 0 is the selected one, yet the mark of dElevator in block 1 goes too: removal covers
    // the whole chart.
    dlg.OnRemoveAll();
    EXPECT_TRUE(dlg.PlottedItems().empty());
    EXPECT_FALSE(sim.GetBlock(1).GetSignal(0).IsSelected());
}

// The marks sit in charts 1, 2 and 3 counted from 0, which the dialog numbers 2, 3 and 4. Cutting
// four charts to two keeps the first mark and clears the other two.
TEST_F(ChartsConfigDlgTest, FewerChartsClearTheMarksOfTheChartsGone)
{
    sim.GetBlock(0).GetSignal(0).SetInChart(1, 1);
    sim.GetBlock(0).GetSignal(1).SetInChart(2, 1);
    sim.GetBlock(1).GetSignal(0).SetInChart(3, 1);
    CChartsConfigDlg dlg(&sim, &playback, 0, 4, 1);
    dlg.OnInitDialog();
    dlg.OnChartNumber(4);
    dlg.OnChartCount(2);
    EXPECT_EQ(dlg.GetChartCount(), 2);
    // Chart 4 was current and no longer exists, so the selection falls back to the last chart
    // left.
    EXPECT_EQ(dlg.GetChartNumber(), 2);
    EXPECT_TRUE(sim.GetBlock(0).GetSignal(0).IsInChart(1));
    EXPECT_FALSE(sim.GetBlock(0).GetSignal(1).IsSelected());
    EXPECT_FALSE(sim.GetBlock(1).GetSignal(0).IsSelected());
    // A count above the limit is cut to 10, not refused.
    dlg.OnChartCount(25);
    EXPECT_EQ(dlg.GetChartCount(), 10);

    // Cancel undoes nothing: the marks stay until the files are read again.
    dlg.OnCancel();
    EXPECT_FALSE(dlg.IsOK());
    EXPECT_FALSE(sim.GetBlock(0).GetSignal(1).IsSelected());
    EXPECT_EQ(dlg.GetSimChartCount(), 10);
}

// Switching to playback without entities is refused with one message, and the dialog stays in mode
// 0. Once two entities have signals the same call succeeds.
TEST_F(ChartsConfigDlgTest, PlaybackPageNeedsEntities)
{
    CChartsConfigDlg dlg(&sim, &playback, 0, 1, 1);
    dlg.OnInitDialog();
    dlg.OnMode(1);
    EXPECT_EQ(dlg.GetMode(), 0);
    EXPECT_EQ(dlg.GroupText(), "Block");
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Errors encountered while setting up configuration dialog in playback mode."});

    playback.SetEntityCount(2);
    for (int k = 0; k < 2; ++k)
        for (const char* column : {"time", "x"}) {
            // Builds [1]time, [1]x, [2]time and [2]x, two columns for each entity.
            CPlaybackChartSignal signal;
            signal.SetName("[" + std::to_string(k + 1) + "]" + column);
            playback.m_entitySignals[static_cast<size_t>(k)].push_back(signal);
        }
    // Entity index 1, column 1, chart 0: the dialog shows this as [2]x in chart 1. It appears in
    // the plotted list while entity 1 is selected, because that list spans the entities.
    playback.m_entitySignals[1][1].SetInChart(0, 1);
    dlg.OnMode(1);
    EXPECT_EQ(dlg.GetMode(), 1);
    EXPECT_EQ(dlg.GroupText(), "Entity #");
    EXPECT_TRUE(dlg.EntityControlsShown());
    EXPECT_EQ(dlg.AxisLabel(), "X separation (msec)");
    EXPECT_EQ(dlg.AxisText(), "5");
    EXPECT_EQ(Texts(dlg.AvailableItems()), (std::vector<std::string>{"[1]time", "[1]x"}));
    EXPECT_EQ(Texts(dlg.PlottedItems()), std::vector<std::string>{"[2]x"});
    dlg.OnEntity(2);
    EXPECT_EQ(Texts(dlg.AvailableItems()), std::vector<std::string>{"[2]time"});
    // The rate is capped at 50 and goes to the data of the current mode; the simulation's own rate
    // stays at 10.
    dlg.OnRefreshRate(80);
    EXPECT_EQ(playback.GetRefreshRate(), 50);
    EXPECT_EQ(sim.GetRefreshRate(), 10);
}

// The whole text has to be a positive integer, so "2,5" and "250x" fail although they begin with
// digits. A refused edit puts the old value back in the field and shows one message.
TEST_F(ChartsConfigDlgTest, AxisEditKeepsOnlyPositiveNumbers)
{
    CChartsConfigDlg dlg(&sim, &playback, 0, 1, 1);
    dlg.OnInitDialog();
    for (const char* text : {"0", "many", "-4", "2,5", "250x"}) {
        dlg.OnAxisEdited(text);
        EXPECT_EQ(dlg.AxisText(), "100") << text;
    }
    dlg.OnAxisEdited("250");
    EXPECT_EQ(sim.GetXWindowSize(), 250);
    // Exactly five messages, one for each refused text, so the accepted 250 added none.
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>(5, "X Axis Window Size must be greater that zero."));
    // A window beyond what the charts can hold is brought to the largest, with a word.
    dlg.OnAxisEdited("2147483647");
    EXPECT_EQ(sim.GetXWindowSize(), 100000);
    EXPECT_EQ(ui.BoxTexts().back(), "X Axis Window Size is at most 100000 points; it is 100000.");

    // Both counts passed at construction were 1; OK raises the simulation's to 3 and leaves
    // playback at 1.
    dlg.OnOK("1", "3");
    EXPECT_TRUE(dlg.IsOK());
    EXPECT_EQ(dlg.GetSimChartCount(), 3);
    EXPECT_EQ(dlg.GetPlaybackChartCount(), 1);
}

}  // namespace
