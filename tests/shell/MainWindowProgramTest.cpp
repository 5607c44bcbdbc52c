// The main window as a new user first meets it, in the real program on a copy of the demo data
// under a virtual X server with a fresh settings folder: where the window manager is asked to put
// the frame, the charts below the Playback Time bar, and the message pane while the simulation is
// paused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QScreen>

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "shell/CommandRules.h"
#include "shell/DialogCharts.h"
#include "shell/DockingBarPBTime.h"
#include "shell/FramePlacement.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoProgram.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

using testsupport::kProgramPatienceMs;
using testsupport::PumpFrames;
using testsupport::PumpUntil;

namespace {

#define RERUN_UNDER_XVFB(name) TOVREK_RERUN_UNDER_XVFB("MainWindowProgramTest." name)

// The real program started as main() starts it, on a scratch copy of the demo data; a message
// box fails the test.
class MainWindowProgram {
public:
    MainWindowProgram()
    {
        m_app = std::make_unique<CSkerrowApp>("tovrek");
        EXPECT_TRUE(m_app->InitInstance());
    }
    ~MainWindowProgram()
    {
        for (const std::string& text : m_boxes.texts) ADD_FAILURE() << "unexpected message box: " << text;
        if (m_app && m_app->MainFrame()) m_app->MainFrame()->close();
        m_app.reset();
    }
    CMainFrame& Frame() const { return *m_app->MainFrame(); }
    CSkerrowView& View() const { return *m_app->View(); }

    std::string Shot(const char* name) const
    {
        const std::string path = testsupport::ShotFolder() + name;
        // What the screen shows, not the window drawn again.
        Frame().screen()->grabWindow(Frame().winId()).save(QString::fromStdString(path));
        return path;
    }

private:
    testsupport::DemoCopy m_demo;
    testsupport::ProgramApplication m_application;
    testsupport::BoxWatcher m_boxes;
    std::unique_ptr<CSkerrowApp> m_app;
};

// What a window asks of the window manager in its WM_NORMAL_HINTS: where and how it is placed.
struct NormalHints {
    bool found = false;
    bool positionGiven = false;
    int x = 0, y = 0;
    int gravity = 0;  // 1 north-west: the frame's corner at (x, y); 10 static: the client area's
};

NormalHints ReadNormalHints(QWidget& window)
{
    NormalHints hints;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return hints;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr);
    if (!reply) return hints;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 18 * 4) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        constexpr uint32_t kUserPosition = 1, kProgramPosition = 4, kWinGravity = 512;
        hints.found = true;
        hints.positionGiven = (v[0] & (kUserPosition | kProgramPosition)) != 0;
        hints.x = static_cast<int32_t>(v[1]);
        hints.y = static_cast<int32_t>(v[2]);
        hints.gravity = (v[0] & kWinGravity) ? static_cast<int>(v[17]) : 1;
    }
    free(reply);
    return hints;
}

}  // namespace

TEST(MainWindowProgramTest, FirstStartPlacesTheFrameByItsTitleBar)
{
    // On a screen without room for the Messages window beside the main window, and on one with room.
    if (!testsupport::OnOwnDisplay()) {
        for (const char* screen : {"1280x1024x24", "1600x1000x24"}) {
            const testsupport::XvfbVerdict verdict =
                testsupport::RunTestUnderXvfb("MainWindowProgramTest.FirstStartPlacesTheFrameByItsTitleBar", screen);
            EXPECT_EQ(verdict.result, 0) << screen << ": " << testsupport::XvfbFailure(verdict);
        }
        return;
    }
    MainWindowProgram program;
    CMainFrame& frame = program.Frame();
    ASSERT_TRUE(PumpUntil([&] { return frame.isVisible() && frame.windowHandle(); }, kProgramPatienceMs))
        << "the main window was not shown";
    // No stored placement: the window manager is asked to put the frame's corner, where the title
    // bar starts, at (10, 10), with a client area below it that takes most of the screen and leaves
    // room for the Messages window.
    const QRect screen = frame.screen()->availableGeometry();
    const PlacementRect first = FirstFrameRect({{screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1}});
    const NormalHints hints = ReadNormalHints(frame);
    ASSERT_TRUE(hints.found);
    EXPECT_TRUE(hints.positionGiven);
    EXPECT_EQ(hints.gravity, 1) << "the position is the client area's (static gravity): the title bar would go above it";
    EXPECT_EQ(hints.x, 10);
    EXPECT_EQ(hints.y, 10);
    EXPECT_EQ(frame.size(), QSize(first.Width(), first.Height()));
    EXPECT_GE(first.Width(), screen.width() / 2);
    EXPECT_GE(first.Height(), screen.height() / 2);

    // The Messages window likewise, on the screen and clear of the main window with its title bar
    // (30 pixels): beside it where the screen has room, else below it.
    QWidget* messages = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Tovrek Messages") messages = w;
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return messages->isVisible(); }, kProgramPatienceMs))
        << "the Messages window was not shown";
    const NormalHints placed = ReadNormalHints(*messages);
    EXPECT_EQ(placed.gravity, 1);
    constexpr int kTitle = 30;
    const QRect mainWindow(10, 10, first.Width(), kTitle + first.Height());
    const QRect shown(placed.x, placed.y, messages->width(), kTitle + messages->height());
    SCOPED_TRACE("screen " + std::to_string(screen.width()) + " x " + std::to_string(screen.height()));
    EXPECT_FALSE(shown.intersects(mainWindow));
    EXPECT_TRUE(screen.contains(shown));
    // Room beside it: the Messages window's width, a gap of 12 pixels and the frames' borders.
    constexpr int kBeside = 12 + 8;
    if (screen.right() - mainWindow.right() >= messages->width() + kBeside)
        EXPECT_GT(placed.x, mainWindow.right()) << "there is room beside the main window";
    else
        EXPECT_GT(placed.y, mainWindow.bottom()) << "no room beside the main window: below it";
}

TEST(MainWindowProgramTest, APausedSimulationSaysPausedAndTheNextRunStartsPaused)
{
    RERUN_UNDER_XVFB("APausedSimulationSaysPausedAndTheNextRunStartsPaused");
    MainWindowProgram program;
    CMainFrame& frame = program.Frame();
    CSkerrowView& view = program.View();
    auto pane = [&frame] { return frame.PaneText(0).toStdString(); };
    auto ownAt = [] { return G.own_craft ? std::vector<int32_t>{G.own_craft->Ipos_X, G.own_craft->Ipos_Y} : std::vector<int32_t>{}; };
    // Whether the own craft moves over ten frames, once a step on its way when the pause came
    // (or the craft's first placement at START) is over.
    auto moves = [&] {
        EXPECT_TRUE(PumpFrames(&view, 2)) << "the view stopped drawing";
        const std::vector<int32_t> before = ownAt();
        EXPECT_TRUE(PumpFrames(&view, 10)) << "the view stopped drawing";
        return !before.empty() && ownAt() != before;
    };

    frame.RunCommand(ID_START);
    ASSERT_TRUE(view.IsRunning());
    testsupport::HoldThePointer(&view);
    EXPECT_TRUE(moves());
    EXPECT_EQ(pane(), "Ready");

    // The last button of the playback tool bar.
    frame.RunCommand(ID_PAUSE_SIMULATION);
    EXPECT_EQ(pane(), "Paused");
    EXPECT_FALSE(moves());
    frame.RunCommand(ID_STOP);
    ASSERT_TRUE(PumpUntil([&] { return !view.IsRunning(); }, kProgramPatienceMs)) << "STOP did not end the run";
    EXPECT_EQ(pane(), "Paused") << "the next run starts paused";

    frame.RunCommand(ID_START);
    ASSERT_TRUE(view.IsRunning());
    testsupport::HoldThePointer(&view);
    EXPECT_EQ(pane(), "Paused");
    EXPECT_FALSE(moves());
    program.Shot("tovrek-paused.png");
    frame.RunCommand(ID_PAUSE_SIMULATION);
    EXPECT_EQ(pane(), "Ready");
    EXPECT_TRUE(moves());
    frame.RunCommand(ID_STOP);
}

namespace {

// The texts Qt Charts shows on a chart (title, axis labels, legend), each with its place in the
// chart's viewport; a text without room for it is cut to "...".
struct ShownText {
    QString text;
    QRect place;
};
std::vector<ShownText> ShownTexts(ChartControl& chart)
{
    std::vector<ShownText> texts;
    for (QGraphicsItem* item : chart.scene()->items()) {
        if (!item->isVisible()) continue;
        const QRect place = chart.mapFromScene(item->sceneBoundingRect()).boundingRect();
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) texts.push_back({text->toPlainText(), place});
        else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts.push_back({simple->text(), place});
    }
    return texts;
}

// The widgets laid over the chart (the plot's own drawing) that hide part of a place.
bool Covered(ChartControl& chart, const QRect& place)
{
    for (QWidget* over : chart.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (over->isVisible() && over->geometry().intersected(place).height() > 2) return true;
    return false;
}

// What keeps a chart's text from being read, or empty: the chart's height, a text cut short, one
// covered.
std::string Unreadable(ChartControl& chart)
{
    if (chart.height() < 196) return "only " + std::to_string(chart.height()) + " pixels high";
    const std::vector<ShownText> texts = ShownTexts(chart);
    if (texts.size() < 5) return "only " + std::to_string(texts.size()) + " texts";
    for (const ShownText& t : texts) {
        if (t.text.contains("...")) return "\"" + t.text.toStdString() + "\" cut short";
        if (Covered(chart, t.place)) return "\"" + t.text.toStdString() + "\" covered by the plot";
    }
    return "";
}

// Pixels of a chart that the screen shows otherwise than the chart draws them, outside its plot
// (where points may still come): a title, label or legend left half painted. What the chart draws
// is taken from its scene, not from the view: a view painted off the screen (QWidget::grab) books
// its items as painted where they are now, and their old places on the screen are not repainted.
int StalePixels(CMainFrame& frame, ChartControl& chart)
{
    QWidget* viewport = chart.viewport();
    const QPoint at = viewport->mapTo(&frame, QPoint(0, 0));
    const QImage screen = frame.screen()
                              ->grabWindow(frame.winId(), at.x(), at.y(), viewport->width(), viewport->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    QImage drawn(viewport->size(), QImage::Format_RGB32);
    drawn.fill(viewport->palette().color(viewport->backgroundRole()));
    {
        QPainter painter(&drawn);
        painter.setRenderHints(chart.renderHints());
        chart.scene()->render(&painter, QRectF(drawn.rect()), chart.mapToScene(viewport->rect()).boundingRect());
    }
    if (screen.size() != drawn.size()) return -1;
    const QRect plot = chart.mapFromScene(chart.chart()->plotArea()).boundingRect().adjusted(-2, -2, 2, 2);
    int stale = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            stale += !plot.contains(x, y) && screen.pixel(x, y) != drawn.pixel(x, y);
    return stale;
}

}  // namespace

TEST(MainWindowProgramTest, ChartsBelowThePlaybackTimeBarCanBeRead)
{
    RERUN_UNDER_XVFB("ChartsBelowThePlaybackTimeBarCanBeRead");
    MainWindowProgram program;
    CMainFrame& frame = program.Frame();
    DialogCharts* charts = frame.ChartBar();
    DockingBarPBTime* time = frame.TimeBar();
    ASSERT_NE(charts, nullptr);
    ASSERT_NE(time, nullptr);
    const QSize screen = frame.screen()->availableSize();
    const PlacementRect first = FirstFrameRect({{0, 0, screen.width(), screen.height()}});
    ASSERT_EQ(frame.size(), QSize(first.Width(), first.Height())) << "the first start's size";

    // Either bar shown first, at the first start's size and as large as the screen: the charts
    // take their height, the view gives way.
    struct Case { const char* what; int first, second; QSize size; };
    for (const Case& c : {Case{"time bar first", ID_PLAYBACK_TIME, ID_CHARTS, {790, 490}},
                          Case{"charts first", ID_CHARTS, ID_PLAYBACK_TIME, {790, 490}},
                          Case{"time bar first, screen-sized", ID_PLAYBACK_TIME, ID_CHARTS, screen},
                          Case{"charts first, screen-sized", ID_CHARTS, ID_PLAYBACK_TIME, screen}}) {
        frame.resize(c.size);
        // One after the other, as a user shows them: the first laid out before the second comes.
        frame.RunCommand(c.first);
        QDockWidget* first = c.first == ID_CHARTS ? static_cast<QDockWidget*>(charts) : time;
        ASSERT_TRUE(PumpUntil([&] { return first->isVisible() && first->height() > 0; }, kProgramPatienceMs))
            << c.what << ": the first bar was not laid out";
        frame.RunCommand(c.second);
        ASSERT_TRUE(PumpUntil([&] { return charts->isVisible() && time->isVisible() && charts->ChartsShown() == 2; },
                              kProgramPatienceMs))
            << c.what << ": the time bar and two charts were not shown";
        // Each chart as high as the bar's 200 pixels less its border, every text whole and clear.
        const bool readable = PumpUntil(
            [&] { return Unreadable(*charts->Chart(0)).empty() && Unreadable(*charts->Chart(1)).empty(); },
            kProgramPatienceMs);
        const std::string shot = program.Shot(c.size == screen ? "tovrek-charts-timebar-large.png" : "tovrek-charts-timebar.png");
        ASSERT_TRUE(readable) << c.what << ": the charts never read whole; chart 0: " << Unreadable(*charts->Chart(0))
                              << ", chart 1: " << Unreadable(*charts->Chart(1)) << "; see " << shot;
        EXPECT_GE(program.View().height(), 100) << c.what << ": the view keeps some room";
        frame.RunCommand(ID_CHARTS);
        frame.RunCommand(ID_PLAYBACK_TIME);
        ASSERT_TRUE(PumpUntil([&] { return charts->isHidden() && time->isHidden(); }, kProgramPatienceMs))
            << c.what << ": the bars were not hidden";
    }

    // A run: the altitude's labels grow ("-2" to "250"), the plot moves right and the labels
    // under it with it. The screen shows what the charts hold, no label left half erased.
    frame.resize(790, 490);
    frame.RunCommand(ID_PLAYBACK_TIME);
    frame.RunCommand(ID_CHARTS);
    ChartControl& altitude = *charts->Chart(0);
    ASSERT_TRUE(PumpUntil([&] { return altitude.isVisible() && Unreadable(altitude).empty(); }, kProgramPatienceMs))
        << "the altitude chart does not read whole before the run: " << Unreadable(altitude);
    const double plotLeft = altitude.chart()->plotArea().left();
    frame.RunCommand(ID_START);
    ASSERT_TRUE(program.View().IsRunning());
    testsupport::HoldThePointer(&program.View());
    ASSERT_TRUE(PumpUntil([&] { return altitude.chart()->plotArea().left() > plotLeft + 5; }, kProgramPatienceMs))
        << "the altitude's labels did not push the plot right during the run: its left stayed at "
        << altitude.chart()->plotArea().left() << " from " << plotLeft;
    frame.RunCommand(ID_STOP);
    for (int k = 0; k < 2; ++k) {
        ChartControl& chart = *charts->Chart(k);
        ASSERT_TRUE(PumpUntil([&] { return StalePixels(frame, chart) == 0; }, kProgramPatienceMs))
            << "chart " << k << ": the screen still shows " << StalePixels(frame, chart)
            << " pixels otherwise than the chart draws them; see " << program.Shot("tovrek-charts-after-run.png");
    }

    // Labels that change in place ("3000" ... "2999.8" to "2999.85" ... "2999.65": the plot keeps
    // its width), the screen read at the worst moment: the chart laid out, not yet repainted.
    for (double low : {2999.82, 2999.67, 2999.82}) {
        const double values[3] = {low, low + 0.08, low + 0.16};
        altitude.SetSeriesValues(0, values, 3);
        altitude.UpdateYRange();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        StalePixels(frame, altitude);
        ASSERT_TRUE(PumpUntil([&] { return StalePixels(frame, altitude) == 0; }, kProgramPatienceMs))
            << "labels from " << low << ": the screen still shows " << StalePixels(frame, altitude)
            << " pixels otherwise than the chart draws them; see " << program.Shot("tovrek-charts-labels-in-place.png");
    }
}
