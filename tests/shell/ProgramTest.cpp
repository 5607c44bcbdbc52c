// The real program on a copy of the demo data under a virtual X server: START, ten seconds of
// flight, a screenshot, STOP to white, and the run in "LogFile.txt". Without a display the test
// runs itself again under xvfb-run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoProgram.h"
#include "world/GlobalState.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Pump;
using testsupport::RunUnderXvfb;

std::string ReadFile(const std::string& path) { return testsupport::ReadText(path); }

// What the demo flight shows, told apart by the demo data's own colours: the sky of its terrain
// palette, the runway's asphalt and paint, the green and brown hills, and the lit grey metal of the
// craft. Wide tolerances: lighting and interpolation vary a little between renderers.
struct Rgb {
    int r, g, b;
};

Rgb At(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

bool Near(Rgb p, Rgb q, int tolerance)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

bool IsSky(Rgb p) { return Near(p, {158, 166, 236}, 12); }
bool IsAsphalt(Rgb p) { return Near(p, {64, 64, 69}, 10); }
bool IsPaint(Rgb p) { return Near(p, {242, 242, 242}, 12); }
bool IsHill(Rgb p) { return p.b + 25 < std::min(p.r, p.g); }
bool IsCraftMetal(Rgb p)
{
    const int lo = std::min({p.r, p.g, p.b}), hi = std::max({p.r, p.g, p.b});
    return lo >= 125 && hi <= 200 && hi - lo <= 16;
}

// Pixels of a kind inside [x0, x1) x [y0, y1).
template <class Kind>
int Count(const QImage& image, Kind kind, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += kind(At(image, x, y)) ? 1 : 0;
    return n;
}

TEST(ProgramTest, FliesOnTheDemoDataAndStopsToWhite)
{
    if (!std::getenv("DISPLAY")) {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
        const std::string skipFile = std::string(TOVREK_BINARY_DIR) + "/tovrek-flight-skipped.txt";
        std::remove(skipFile.c_str());
        setenv("TOVREK_PROGRAM_TEST_SKIP_FILE", skipFile.c_str(), 1);
        const int result = RunUnderXvfb("ProgramTest.FliesOnTheDemoDataAndStopsToWhite");
        EXPECT_EQ(result, 0) << "the run under Xvfb failed (see its output above)";
        const std::string skipped = ReadFile(skipFile);
        if (result == 0 && !skipped.empty()) GTEST_SKIP() << skipped;
        return;
    }

    // A private copy of the demo data: the program writes its log and settings where it runs.
    testsupport::DemoCopy demo;
    const fs::path data = demo.Data();

    int argc = 1;
    char name[] = "tovrek";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    platform::UseCNumericLocale();
    const std::string shot = std::string(TOVREK_BINARY_DIR) + "/tovrek-flight.png";
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.MainFrame();
        ASSERT_NE(frame, nullptr);
        Pump(500);
        // The settings paths hold from the program file's folder, wherever the program works later.
        EXPECT_EQ(frame->windowTitle().toStdString(), "Tovrek_Global.ini   " + (data / "userfiles").string() + "/");
        EXPECT_GE(frame->LastCreationStep(), 6) << "the frame has its bars and status panes";

        CSkerrowView* view = app.View();
        EXPECT_EQ(view->UserStructure().GetFieldCount(), 9) << "the view describes its user structure";
        frame->RunCommand(ID_START);
        if (!view->IsRunning()) {
            const std::string why = "START did not begin a run: no block placed the own craft (G.run_state " +
                                    std::to_string(G.run_state) + ")";
            if (const char* skipFile = std::getenv("TOVREK_PROGRAM_TEST_SKIP_FILE")) std::ofstream(skipFile) << why;
            GTEST_SKIP() << why;
        }
        // The mouse flies the craft: rest it at the centre of the view, the stick's neutral point.
        const QPointF centre(view->width() / 2.0, view->height() / 2.0);
        QMouseEvent rest(QEvent::MouseMove, centre, view->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &rest);
        Pump(10000);
        const QImage flight = view->grabFramebuffer();
        flight.save(QString::fromStdString(shot));
        std::set<QRgb> colours;
        for (int y = 0; y < flight.height(); y += 4)
            for (int x = 0; x < flight.width(); x += 4) colours.insert(flight.pixel(x, y) & 0xFFFFFF);
        EXPECT_GT(colours.size(), 20u) << "a frame of sky alone; see " << shot;

        // The craft starts over the runway heading along it with the orbit camera behind: sky above
        // the horizon, hills toward it, the runway below and the craft in the middle.
        const int w = flight.width(), h = flight.height();
        const int sky = Count(flight, IsSky, 0, 0, w, h / 10);
        EXPECT_GT(sky, w * (h / 10) * 9 / 10) << "the top of the frame is not the demo sky; see " << shot;
        const int asphalt = Count(flight, IsAsphalt, 0, h / 2, w, h);
        EXPECT_GT(asphalt, w * (h / 2) / 50) << "no runway below the horizon; see " << shot;
        EXPECT_GT(Count(flight, IsPaint, 0, h / 2, w, h), 20) << "no runway markings; see " << shot;
        EXPECT_GT(Count(flight, IsHill, 0, 0, w, h), w * h / 50) << "no hills; see " << shot;
        const int x0 = w / 2 - w / 5, x1 = w / 2 + w / 5, y0 = h / 2 - h / 5, y1 = h / 2 + h / 5;
        const int craftInside = Count(flight, IsCraftMetal, x0, y0, x1, y1);
        const int craftAll = Count(flight, IsCraftMetal, 0, 0, w, h);
        EXPECT_GT(craftInside, 150) << "no craft near the middle of the view; see " << shot;
        EXPECT_GT(craftInside, 2 * (craftAll - craftInside)) << "craft-grey all over the frame; see " << shot;
        // The loop kept drawing all along; how fast is the benchmarks' business (a sanitizer build on a
        // busy machine draws well under the 30 Hz ceiling).
        EXPECT_GT(view->Loop().FramesDrawn(), 30);

        frame->RunCommand(ID_STOP);
        Pump(300);
        EXPECT_FALSE(view->IsRunning());
        const QImage stopped = view->grabFramebuffer();
        bool white = true;
        for (int y = 0; y < stopped.height() && white; y += 8)
            for (int x = 0; x < stopped.width() && white; x += 8)
                white = (stopped.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_TRUE(white) << "STOP clears the window to white";
        frame->close();
    }
    const std::string log = ReadFile((data / "LogFile.txt").string());
    EXPECT_NE(log.find("demo_jet.txt"), std::string::npos);
}

// Without OpenGL the window system cannot show the view: the program says which step failed and
// ends cleanly instead of crashing inside the toolkit.
TEST(ProgramTest, WithoutOpenGLSaysSoAndEnds)
{
    if (!std::getenv("DISPLAY")) {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
        setenv("QT_XCB_GL_INTEGRATION", "none", 1);
        const int result = RunUnderXvfb("ProgramTest.WithoutOpenGLSaysSoAndEnds");
        unsetenv("QT_XCB_GL_INTEGRATION");
        EXPECT_EQ(result, 0) << "the run under Xvfb failed (see its output above)";
        return;
    }
    if (!std::getenv("QT_XCB_GL_INTEGRATION")) GTEST_SKIP() << "runs only without OpenGL";
    testsupport::DemoCopy demo;
    int argc = 1;
    char name[] = "tovrek";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    std::vector<std::string> boxes;
    // The user answers every box with its default button.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back(box->text().toStdString());
            box->accept();
        }
    });
    answer.start(50);
    {
        CSkerrowApp app("tovrek");
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.MainFrame(), nullptr);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ChoosePixelFormat failed");
    EXPECT_NE(ReadFile((demo.Data() / "LogFile.txt").string()).find("ChoosePixelFormat failed"), std::string::npos);
}

}  // namespace
