// The chart bar on a real (offscreen) Qt platform: simulation samples pushed from another thread
// become plotted points at the next refresh, the playback window and its position line follow
// the playback time, a closed bar works again when shown, and the chart settings travel between
// the chart data and the charts.
#include "engine/ChartData.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include "support/ChartFixtures.h"

#include <thread>

#include "shell/DialogCharts.h"
#include "support/FakeUiPort.h"
#include "support/OffscreenQtApp.h"

namespace {

using testsupport::ChartRecord;

// The application exists before the fixture's widgets.
struct WithApplication {
    WithApplication() { testsupport::OffscreenQtApp(); }
};

// Both bases are constructed before the members, so the application exists by the time frame is
// built; Qt allows no widget without one. The tests share this fixture: sim feeds the bar, and the
// bar is driven directly.
class DialogChartsTest : public ::testing::Test, protected WithApplication {
protected:
    void SetUp() override
    {
        // Block 0 holds Altitude, Velocity and Phi as signals 0, 1 and 2; the tests pick them by
        // these indices.
        sim.m_blockSignals.push_back(ChartRecord(0, "Environment", {"Altitude", "Velocity", "Phi"}));
        bar = new DialogCharts(&frame);
        bar->SetSimulationData(&sim);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(bar->Create(&frame, 239, 0, 239, 1), 1);
        frame.resize(900, 600);
        frame.show();
    }
    // The bar goes while frame and sim both still live. Left to the members' destruction, sim,
    // declared last, would be gone before frame.
    void TearDown() override { delete bar; }

    void Show()
    {
        bar->show();
        bar->SetShown(1);
        // Posted events are delivered here, so visibility and layout are settled before a test
        // reads them.
        QCoreApplication::processEvents();
    }

    FakeUiPort ui;
    // Takes ui by reference, so it has to be declared after it and is destroyed first.
    FakeUiPort::Installed installed{ui};
    QMainWindow frame;
    DialogCharts* bar = nullptr;
    CSimulationChartData sim;
};

TEST_F(DialogChartsTest, SamplesFromTheTickThreadBecomePointsAtTheNextRefresh)
{
    // Charts 2 and 4 in use (chart 1 and 3 empty): two charts show, in slot order.
    sim.GetBlock(0).GetSignal(0).SetInChart(1, 1);
    // Slots count from 0: slot 1 is chart 2 and gets two series, Altitude and then Phi.
    sim.GetBlock(0).GetSignal(2).SetInChart(1, 1);
    sim.GetBlock(0).GetSignal(1).SetInChart(3, 1);
    sim.SetXWindowSize(5);
    sim.SetTitle(1, "Heights");
    Show();
    ASSERT_EQ(bar->ChartsShown(), 2);
    EXPECT_EQ(bar->ChartSlot(0), 1);
    EXPECT_EQ(bar->ChartSlot(1), 3);
    // Chart() counts the shown charts, while SetTitle and PushSample take slots: the title set for
    // slot 1 is therefore found on Chart(0).
    ChartControl& first = *bar->Chart(0);
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(bar->Chart(2)->isVisible());
    EXPECT_EQ(first.GetSettings().title, "Heights");
    ASSERT_EQ(first.SeriesCount(), 2);
    EXPECT_EQ(first.SeriesName(1), "Phi");
    EXPECT_EQ(first.SeriesColor(1), QColor(200, 0, 0));
    // Five points lie at x = 0 to 4, so the axis ends one below the window size.
    EXPECT_EQ(first.XMax(), 4.0);
    EXPECT_EQ(bar->RefreshIntervalMs(), 100);
    // Side by side, the first 6 pixels in.
    EXPECT_EQ(first.geometry().x(), 6);
    EXPECT_EQ(bar->Chart(1)->geometry().x(), 6 + first.width());

    std::thread tick([this] {
        for (int k = 0; k < 7; ++k) {
            // One value per series, in series order: Altitude climbs from 100 to 106, Phi falls
            // from 0 to -3.
            const double values[2] = {100.0 + k, -k * 0.5};
            bar->PushSample(1, 2, values);
            const double velocity = 400.0;
            bar->PushSample(3, 1, &velocity);
        }
        const double stray = 1.0;
        bar->PushSample(0, 1, &stray);  // a slot no chart shows
    });
    tick.join();
    EXPECT_TRUE(first.SeriesPoints(0).isEmpty()) << "nothing is drawn on the tick's thread";
    bar->Refresh();
    const QList<QPointF>& altitude = first.SeriesPoints(0);
    // Of the seven samples, k = 0 and 1 have dropped out. Those left, 102 to 106, are numbered
    // from x = 0 again.
    ASSERT_EQ(altitude.size(), 5) << "the last five points";
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(altitude[k].x(), k);
        EXPECT_EQ(altitude[k].y(), 102.0 + k);
    }
    EXPECT_EQ(first.SeriesPoints(1).last().y(), -3.0);
    EXPECT_EQ(bar->Chart(1)->SeriesPoints(0).size(), 5);
    EXPECT_LE(first.YMin(), -3.0);
    EXPECT_GE(first.YMax(), 106.0);
}

TEST_F(DialogChartsTest, ClosedBarWorksAgainWhenShown)
{
    sim.GetBlock(0).GetSignal(0).SetInChart(0, 1);
    Show();
    bar->close();
    EXPECT_EQ(bar->IsShown(), 0);
    const double value = 5.0;
    // Pushed while the bar is closed, so it must be discarded and not kept for the next showing.
    bar->PushSample(0, 1, &value);
    Show();
    bar->PushSample(0, 1, &value);
    bar->Refresh();
    // Both pushes carry 5.0, so only the count can tell that the earlier one was dropped.
    ASSERT_EQ(bar->Chart(0)->SeriesPoints(0).size(), 1) << "only what came after the bar was shown again";
    EXPECT_EQ(bar->Chart(0)->SeriesPoints(0)[0].y(), 5.0);
}

TEST_F(DialogChartsTest, NothingChartedShowsOneEmptyChart)
{
    Show();
    EXPECT_EQ(bar->ChartsShown(), 0);
    EXPECT_TRUE(bar->Chart(0)->isVisible());
    EXPECT_EQ(bar->Chart(0)->GetSettings().title, "");
    EXPECT_FALSE(bar->Chart(0)->GetSettings().legendVisible);
    EXPECT_EQ(bar->Chart(0)->SeriesCount(), 0);
}

TEST_F(DialogChartsTest, SettingsChangedOnAChartAreReadBack)
{
    sim.GetBlock(0).GetSignal(0).SetInChart(0, 1);
    sim.SetGallery(0, 1);
    Show();
    ChartControl::Settings changed = bar->Chart(0)->GetSettings();
    EXPECT_TRUE(changed.legendVisible);
    changed.gallery = ChartControl::kGalleryPoints;
    changed.legendVisible = false;
    changed.title = "Mine";
    changed.chart3D = true;
    bar->Chart(0)->SetSettings(changed);
    // Carries what was changed on the chart back into sim; the expectations below read sim, not
    // the chart.
    bar->SetupCharts();
    EXPECT_EQ(sim.GetGallery(0), ChartControl::kGalleryPoints);
    EXPECT_EQ(sim.GetLegendVisible(0), 0);
    EXPECT_EQ(sim.GetChart3D(0), -1) << "a flag switched on on a chart reads -1, as the chart answers it";
    EXPECT_EQ(sim.GetYAutoscale(0), 1) << "a flag left as it was keeps its stored value";
    EXPECT_EQ(sim.GetTitle(0), "Mine");

    // Settings read from a file while the bar is hidden apply as they stand.
    sim.SetGallery(0, ChartControl::kGalleryArea);
    // Turns the direction round for one SetupCharts call: the stored settings go to the chart, and
    // the flag is back at 0 afterwards.
    bar->SetApplyFromFile(1);
    bar->SetupCharts();
    EXPECT_EQ(bar->Chart(0)->GetSettings().gallery, ChartControl::kGalleryArea);
    EXPECT_EQ(bar->GetApplyFromFile(), 0);
}

TEST_F(DialogChartsTest, PlaybackChartsFollowThePlaybackTime)
{
    // Without playback data the switch is refused: the mode stays 0 and a message box says why.
    bar->SetChartMode(1);
    EXPECT_EQ(bar->GetChartMode(), 0);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Playback chart data not available"});

    // One minute of samples 10 ms apart, each the value of its index.
    CPlaybackChartData playback;
    playback.SetEntityCount(1);
    CPlaybackChartSignal column;
    column.SetName("[1]x");
    // As each value is its own index, a plotted y tells which sample was drawn.
    for (int k = 0; k < 6000; ++k) column.m_values.push_back(k);
    column.SetInChart(0, 1);
    playback.m_entitySignals[0].push_back(column);
    alignas(8) double t = 0.0;
    // The data keeps reading t through this pointer, so assigning t below moves the playback time.
    playback.SetTimeSource(&t);
    bar->SetPlaybackData(&playback);
    bar->SetChartMode(1);
    ASSERT_EQ(bar->GetChartMode(), 1);
    Show();
    ChartControl& chart = *bar->Chart(0);
    // Outside a run: the whole recording.
    EXPECT_EQ(playback.m_nWindow, 6000);
    EXPECT_NEAR(chart.XMax(), 59.99, 1e-9);
    EXPECT_LE(chart.SeriesPoints(0).size(), 8000);
    EXPECT_EQ(chart.SeriesPoints(0).last().y(), 5999.0);

    bar->StartRun();
    EXPECT_EQ(playback.m_nWindow, 50);
    // 50 points, 5 samples of 10 ms apart, make the 2.5 s span expected in each step below.
    EXPECT_EQ(playback.m_nStep, 5);
    struct Step {
        double t;
        double xMin, xMax, marker, firstValue;
    };
    // The window is centred on the time but held inside the recording: 30.0 gives 28.75 to 31.25,
    // while 1.23 stays at 0 and 59.99 stops at 57.5. The marker sits on the last drawn point not
    // after the time, on a 0.05 s grid: 1.23 gives 1.2, and 59.99 gives 57.5 + 49 * 0.05 = 59.95.
    for (const Step& s : {Step{1.23, 0.0, 2.5, 1.2, 0.0}, Step{30.0, 28.75, 31.25, 30.0, 2875.0},
                          Step{59.99, 57.5, 60.0, 59.95, 5750.0}}) {
        t = s.t;
        // Only requests the redraw for the new time; Refresh carries it out.
        bar->UpdatePlayback();
        bar->Refresh();
        EXPECT_NEAR(chart.XMin(), s.xMin, 1e-9) << s.t;
        EXPECT_NEAR(chart.XMax(), s.xMax, 1e-9) << s.t;
        EXPECT_TRUE(chart.MarkerShown());
        EXPECT_NEAR(chart.MarkerX(), s.marker, 1e-9) << s.t;
        ASSERT_EQ(chart.SeriesPoints(0).size(), 50);
        EXPECT_EQ(chart.SeriesPoints(0)[0].y(), s.firstValue) << s.t;
        EXPECT_EQ(chart.SeriesPoints(0)[1].y(), s.firstValue + 5) << s.t;
    }
    // Without a new request, or at the same time, nothing is redrawn.
    t = 10.0;
    bar->Refresh();
    EXPECT_NEAR(chart.MarkerX(), 59.95, 1e-9);

    bar->StopRun();
    EXPECT_EQ(playback.m_nWindow, 6000);
    EXPECT_NEAR(chart.XMax(), 59.99, 1e-9);
    // playback is local and ends with this body, before TearDown deletes the bar, so the bar must
    // let go of it first.
    bar->SetPlaybackData(nullptr);
}

TEST_F(DialogChartsTest, BarHandleOutlivesTheWidget)
{
    auto* widget = new DialogCharts();
    auto handle = std::make_unique<DockedChartBar>(widget);
    handle->SetShown(1);
    EXPECT_EQ(handle->IsShown(), 1);
    delete widget;  // the frame went first
    const double value = 1.0;
    handle->PushSample(0, 1, &value);
    handle->UpdatePlayback();
    handle->SetShown(1);
    handle->StartRun();
    // Still 0 although SetShown(1) came just before: with the widget gone, calls on the handle do
    // nothing.
    EXPECT_EQ(handle->IsShown(), 0);
    EXPECT_EQ(handle->Bar(), nullptr);
}

}  // namespace
