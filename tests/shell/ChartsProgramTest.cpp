// The strip charts in the real program on a copy of the demo data under a virtual X server: the
// "Charts" indicator shows the demo's two charts, a simulation run draws moving curves (read back
// from the charts' series), a playback run moves the position line with the playback time, and
// "-no_charts" starts without the bar.
#include "datablocks/CBPlayBack.h"
#include "manager/CodeBlocks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Locale.h"
#include "platform/ProfileFile.h"
#include "shell/DialogCharts.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "world/GlobalState.h"

namespace fs = std::filesystem;
using testsupport::PumpUntil;

namespace {

// The points the chart draws for its series of that name.
QList<QPointF> Plotted(ChartControl& chart, const QString& name)
{
    for (int q = 0; q < chart.SeriesCount(); ++q)
        if (chart.SeriesName(q) == name) return chart.SeriesPoints(q);
    return {};
}

// Pumps events until the chart holds n points of that series, for a minute at most.
void PumpUntilPoints(ChartControl& chart, const QString& name, qsizetype n)
{
    PumpUntil([&] { return Plotted(chart, name).size() >= n; }, 60000);
}

// Pixels within a few levels of a colour.
int CountColour(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            n += std::abs(p.red() - colour.red()) < 20 && std::abs(p.green() - colour.green()) < 20 &&
                 std::abs(p.blue() - colour.blue()) < 20;
        }
    return n;
}

// The program on a scratch copy of the demo data, run from its data folder; a message box it
// shows is closed and fails the test.
class ChartsProgram {
public:
    explicit ChartsProgram(const char* commandLine = "tovrek")
        : m_commandLine(commandLine)
    {
    }
    ~ChartsProgram()
    {
        for (const std::string& text : m_boxes.texts) ADD_FAILURE() << "unexpected message box: " << text;
        if (m_app && m_app->MainFrame()) m_app->MainFrame()->close();
        m_app.reset();
    }

    // Makes the demo playback the playback mode's file. The mode's folder becomes the current
    // folder, where the craft geometries are looked for too: the data folder, with the demo's
    // configuration beside it naming its data files from there.
    void UseDemoPlayback() const
    {
        const fs::path& data = m_demo.Data();
        std::string text = testsupport::ReadText((data / "playback" / "demo.ply.ini").string());
        for (size_t at = 0; (at = text.find("DataFile=.\\", at)) != std::string::npos; at += 20)
            text.replace(at, 11, "DataFile=.\\playback\\");
        std::ofstream((data / "demo.ply.ini").string()) << text;
        const std::string global = (data / "userfiles" / "Tovrek_Global.ini").string();
        platform::ProfileWriteString("General Section", "Playback Initializtion File", (data / "demo.ply.ini").string(),
                                     global);
        platform::ProfileWriteString("General Section", "Playback Initializtion Directory", data.string() + "/", global);
    }

    CMainFrame& Start()
    {
        m_app = std::make_unique<CSkerrowApp>(m_commandLine);
        EXPECT_TRUE(m_app->InitInstance());
        CMainFrame& frame = *m_app->MainFrame();
        frame.resize(1200, 900);
        EXPECT_TRUE(testsupport::WaitUntilUp(frame));
        return frame;
    }

    // START, with the mouse stick at rest; false, and a failure saying so, when no run began.
    bool Run(CMainFrame& frame)
    {
        frame.RunCommand(ID_START);
        CSkerrowView* view = frame.View();
        if (!view->IsRunning()) {
            ADD_FAILURE() << "START did not begin a run (G.run_state " << G.run_state << ")";
            return false;
        }
        testsupport::HoldThePointer(view);
        return true;
    }

    std::string Shot(CMainFrame& frame, const char* name) const
    {
        const std::string path = testsupport::ShotFolder() + name;
        frame.grab().save(QString::fromStdString(path));
        return path;
    }

private:
    testsupport::DemoCopy m_demo;
    testsupport::ProgramApplication m_application;
    testsupport::BoxWatcher m_boxes;
    std::string m_commandLine;
    std::unique_ptr<CSkerrowApp> m_app;
};

TEST(ChartsProgramTest, SimulationRunDrawsTheChartedSignals)
{
    TOVREK_RERUN_UNDER_XVFB("ChartsProgramTest.SimulationRunDrawsTheChartedSignals");
    ChartsProgram program;
    CMainFrame& frame = program.Start();
    DialogCharts* bar = frame.ChartBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(frame.CommandAction(ID_CONFIGURE_CHARTS)->isEnabled());

    frame.RunCommand(ID_CHARTS);
    EXPECT_TRUE(PumpUntil([bar] { return bar->isVisible(); }, 10000));
    EXPECT_TRUE(frame.CommandAction(ID_CHARTS)->isChecked());
    ASSERT_EQ(bar->ChartsShown(), 2);
    ChartControl& altitude = *bar->Chart(0);
    ChartControl& velocity = *bar->Chart(1);
    EXPECT_EQ(altitude.GetSettings().title, "Altitude (ft)");
    EXPECT_EQ(velocity.SeriesName(0), "Velocity");

    ASSERT_TRUE(program.Run(frame));
    // Waits are counted in plotted points: a sanitizer build on a busy machine runs slowly.
    PumpUntilPoints(altitude, "Alt", 15);
    const QList<QPointF> early = Plotted(altitude, "Alt");
    const QList<QPointF> earlySpeed = Plotted(velocity, "Velocity");
    PumpUntilPoints(altitude, "Alt", early.size() + 10);
    const QList<QPointF> later = Plotted(altitude, "Alt");
    const QList<QPointF> laterSpeed = Plotted(velocity, "Velocity");
    double hudSpeed = 0.0;
    {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        hudSpeed = G.hud_data.speed;
    }
    const std::string shot = program.Shot(frame, "tovrek-charts.png");

    // The velocity chart plots knots, and says so: the HUD's feet per second / 1.6878.
    EXPECT_EQ(velocity.GetSettings().title, "Velocity (kt)");
    EXPECT_NEAR(laterSpeed.last().y(), hudSpeed / 1.6878, hudSpeed * 0.02) << "the HUD reads " << hudSpeed << " ft/s";

    // One point per step of the block in each chart, the same in both.
    EXPECT_GE(early.size(), 15) << shot;
    EXPECT_GE(later.size(), early.size() + 10) << shot;
    EXPECT_EQ(later.size(), laterSpeed.size());
    EXPECT_GE(earlySpeed.size(), 15);
    EXPECT_EQ(later[0], early[0]) << "the window of 200 points is not full yet: the first point stays";
    double lowest = later[0].y(), highest = later[0].y();
    for (const QPointF& p : later) {
        lowest = std::min(lowest, p.y());
        highest = std::max(highest, p.y());
    }
    EXPECT_GT(highest - lowest, 0.5) << "the altitude curve moves; see " << shot;
    EXPECT_NE(laterSpeed.last().y(), earlySpeed.last().y()) << "the velocity curve moves; see " << shot;
    // The first series' colour is on screen in both charts.
    EXPECT_GT(CountColour(altitude.grab().toImage(), QColor(100, 100, 100)), 40) << shot;
    EXPECT_GT(CountColour(velocity.grab().toImage(), QColor(100, 100, 100)), 40) << shot;

    frame.RunCommand(ID_STOP);
    ASSERT_TRUE(PumpUntil([&] { return !frame.View()->IsRunning(); }, 60000)) << "STOP did not end the run";
    frame.RunCommand(ID_CHARTS);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(frame.CommandAction(ID_CHARTS)->isChecked());
}

// "#" typed in the view does what Indicators > Charts does, and the settings' flag follows.
TEST(ChartsProgramTest, TheHashKeyShowsAndHidesTheChartsAsTheIndicatorDoes)
{
    TOVREK_RERUN_UNDER_XVFB("ChartsProgramTest.TheHashKeyShowsAndHidesTheChartsAsTheIndicatorDoes");
    ChartsProgram program;
    CMainFrame& frame = program.Start();
    DialogCharts* bar = frame.ChartBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(program.Run(frame));
    CSkerrowView* view = frame.View();
    auto typeHash = [view] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_NumberSign, Qt::ShiftModifier, QStringLiteral("#"));
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_NumberSign, Qt::ShiftModifier, QStringLiteral("#"));
        QApplication::sendEvent(view, &release);
    };
    ASSERT_TRUE(bar->isHidden());
    ASSERT_EQ(G.charts_flag, 0);
    typeHash();
    EXPECT_TRUE(PumpUntil([&] { return bar->isVisible() && bar->ChartsShown() == 2; }, 10000)) << "\"#\" showed no charts";
    EXPECT_TRUE(frame.CommandAction(ID_CHARTS)->isChecked());
    EXPECT_EQ(G.charts_flag, 1);
    PumpUntilPoints(*bar->Chart(0), "Alt", 5);
    const std::string shot = program.Shot(frame, "tovrek-charts-hash-key.png");
    EXPECT_GE(Plotted(*bar->Chart(0), "Alt").size(), 5) << "the charts shown by the key plot the run; see " << shot;
    typeHash();
    EXPECT_TRUE(PumpUntil([&] { return bar->isHidden(); }, 10000)) << "a second \"#\" left the charts up";
    EXPECT_FALSE(frame.CommandAction(ID_CHARTS)->isChecked());
    EXPECT_EQ(G.charts_flag, 0);
    // The menu and the key are one switch.
    frame.RunCommand(ID_CHARTS);
    EXPECT_EQ(G.charts_flag, 1);
    typeHash();
    EXPECT_TRUE(PumpUntil([&] { return bar->isHidden(); }, 10000));
    frame.RunCommand(ID_STOP);
    ASSERT_TRUE(PumpUntil([&] { return !frame.View()->IsRunning(); }, 60000)) << "STOP did not end the run";
}

TEST(ChartsProgramTest, PlaybackChartMarkerFollowsThePlaybackTime)
{
    TOVREK_RERUN_UNDER_XVFB("ChartsProgramTest.PlaybackChartMarkerFollowsThePlaybackTime");
    ChartsProgram program;
    program.UseDemoPlayback();
    CMainFrame& frame = program.Start();
    frame.RunCommand(ID_MODE_PLAYBACK);
    frame.RunCommand(ID_CHARTS);
    ASSERT_TRUE(PumpUntil([&frame] { return frame.ChartBar() && frame.ChartBar()->isVisible(); }, 10000));
    DialogCharts* bar = frame.ChartBar();
    EXPECT_EQ(bar->GetChartMode(), 1);
    ASSERT_EQ(bar->ChartsShown(), 2);
    ChartControl& east = *bar->Chart(0);
    EXPECT_EQ(east.SeriesCount(), 2);
    EXPECT_EQ(east.SeriesName(1), "[2]y");
    // Before the run: the whole recording.
    const double end = east.XMax();
    EXPECT_GT(end, 100.0);
    EXPECT_GT(Plotted(east, "[1]y").size(), 1000);

    ASSERT_TRUE(program.Run(frame));
    frame.RunCommand(ID_PB_FORWARD);
    // Paused, the playback time stands still and the position line comes to stand at it, within
    // the 50 ms between two points.
    const auto lineAtPlaybackTime = [&] { return east.MarkerShown() && std::abs(east.MarkerX() - G.play_time) <= 0.06; };
    ASSERT_TRUE(PumpUntil([] { return G.play_time >= 1.0; }, 60000)) << "the playback did not run";
    frame.RunCommand(ID_PB_PAUSE);
    EXPECT_TRUE(PumpUntil(lineAtPlaybackTime, 60000))
        << "the position line stands at " << east.MarkerX() << ", the playback time is " << G.play_time;
    const double first = east.MarkerX();
    EXPECT_GE(first, 0.95);
    EXPECT_LE(east.XMin(), first);
    EXPECT_GE(east.XMax(), first);
    EXPECT_LT(east.XMax() - east.XMin(), 3.0) << "a running window of 50 points 50 ms apart";
    EXPECT_EQ(Plotted(east, "[1]y").size(), 50);
    // On for another second of playback, paused again: the line has moved on with the time.
    frame.RunCommand(ID_PB_PAUSE);
    ASSERT_TRUE(PumpUntil([&] { return G.play_time >= first + 1.0; }, 60000)) << "the playback did not go on";
    frame.RunCommand(ID_PB_PAUSE);
    EXPECT_TRUE(PumpUntil(lineAtPlaybackTime, 60000))
        << "the position line stands at " << east.MarkerX() << ", the playback time is " << G.play_time;
    const double second = east.MarkerX();
    EXPECT_GT(second, first + 0.9) << "the position line moves on with the time";
    EXPECT_NEAR(bar->Chart(1)->MarkerX(), second, 1e-9) << "every chart follows";
    const std::string shot = program.Shot(frame, "tovrek-playback-charts.png");

    frame.RunCommand(ID_STOP);
    PumpUntil([&] { return !frame.View()->IsRunning() && east.XMax() == end; }, 60000);
    EXPECT_NEAR(east.XMax(), end, 1e-9) << "after the run the whole recording again; see " << shot;
}

TEST(ChartsProgramTest, NoChartsStartsWithoutTheBars)
{
    TOVREK_RERUN_UNDER_XVFB("ChartsProgramTest.NoChartsStartsWithoutTheBars");
    ChartsProgram program("tovrek -no_charts");
    CMainFrame& frame = program.Start();
    EXPECT_EQ(frame.LastCreationStep(), 10);
    EXPECT_EQ(frame.ChartBar(), nullptr);
    EXPECT_EQ(frame.TimeBar(), nullptr);
    EXPECT_FALSE(frame.CommandAction(ID_CHARTS)->isEnabled());
    EXPECT_FALSE(frame.CommandAction(ID_CONFIGURE_CHARTS)->isEnabled());
    EXPECT_FALSE(frame.findChild<DialogCharts*>());
    EXPECT_FALSE(frame.AircraftMenu()->actions().isEmpty()) << "the frame's later steps ran";
}

}  // namespace
