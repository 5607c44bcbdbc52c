// The "Charts Configuration" dialog's widgets over its rules: the lists, Add and Remove by button
// and by double click, the number of charts, the axis edit, OK.
#include "engine/ChartData.h"
#include "shell/dialogs/ChartsConfigDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "support/ChartFixtures.h"
#include "support/FakeUiPort.h"
#include "support/OffscreenQtApp.h"

namespace {

TEST(ChartsConfigDialogTest, WidgetsDriveTheChartData)
{
    testsupport::OffscreenQtApp();
    FakeUiPort ui;
    FakeUiPort::Installed installed(ui);
    CSimulationChartData sim;
    sim.m_blockSignals.push_back(testsupport::ChartRecord(0, "Environment", {"Alt", "Velocity"}));
    sim.m_blockSignals.push_back(testsupport::ChartRecord(1, "Basic FCS", {"dElevator", "dAileron"}));
    CPlaybackChartData playback;
    CChartsConfigDlg model(&sim, &playback, 0, 2, 1);
    ChartsConfigDialog dialog(model);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Charts Configuration");
    ASSERT_EQ(dialog.Available()->count(), 2);
    EXPECT_EQ(dialog.Available()->item(0)->text(), "[Environment]Alt");
    EXPECT_EQ(dialog.ChartCount()->value(), 2);

    // Add by button and by double click; the signals leave "Available Signals".
    dialog.Available()->item(1)->setSelected(true);
    dialog.findChild<QPushButton*>("1271")->click();
    EXPECT_TRUE(sim.GetBlock(0).GetSignal(1).IsInChart(0));
    ASSERT_EQ(dialog.Plotted()->count(), 1);
    EXPECT_EQ(dialog.Available()->count(), 1);
    dialog.Blocks()->setCurrentIndex(1);
    emit dialog.Available()->itemDoubleClicked(dialog.Available()->item(0));
    EXPECT_TRUE(sim.GetBlock(1).GetSignal(0).IsInChart(0));
    EXPECT_EQ(dialog.Plotted()->count(), 2);

    // Chart 2 gets one signal; fewer charts then clear it.
    dialog.ChartNumber()->setValue(2);
    EXPECT_EQ(dialog.Plotted()->count(), 0);
    dialog.Available()->item(1)->setSelected(true);
    dialog.findChild<QPushButton*>("1271")->click();
    EXPECT_TRUE(sim.GetBlock(1).GetSignal(1).IsInChart(1));
    dialog.ChartCount()->setValue(1);
    EXPECT_FALSE(sim.GetBlock(1).GetSignal(1).IsSelected());
    EXPECT_EQ(dialog.ChartNumber()->value(), 1);
    EXPECT_EQ(dialog.ChartNumber()->maximum(), 1);

    // The axis edit keeps only positive numbers.
    dialog.Axis()->setText("0");
    emit dialog.Axis()->editingFinished();
    EXPECT_EQ(dialog.Axis()->text(), "100");
    dialog.Axis()->setText("300");
    emit dialog.Axis()->editingFinished();
    EXPECT_EQ(sim.GetXWindowSize(), 300);

    dialog.findChild<QPushButton*>("1272")->click();  // nothing selected: nothing removed
    EXPECT_EQ(dialog.Plotted()->count(), 2);
    dialog.findChild<QPushButton*>("1273")->click();
    EXPECT_EQ(dialog.Plotted()->count(), 0);

    dialog.findChild<QPushButton*>("1295")->click();
    EXPECT_TRUE(model.IsOK());
    EXPECT_EQ(model.GetSimChartCount(), 1);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"X Axis Window Size must be greater that zero."});
}

}  // namespace
