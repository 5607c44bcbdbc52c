// The real program on a copy of the demo data under a virtual X server: START, ten seconds of
// flight, a screenshot, STOP to white, and the run in "LogFile.txt"; the modeling mode holding the
// craft in view, and the gauges window following a flight. Without a display each test runs
// itself again under Xvfb.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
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
#include "support/DemoColours.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Count;
using testsupport::IsCraftMetal;
using testsupport::IsHill;
using testsupport::IsSky;
using testsupport::PumpFrames;
using testsupport::PumpUntil;
using testsupport::RunUnderXvfb;

std::string ReadFile(const std::string& path) { return testsupport::ReadText(path); }

// Craft-grey pixels of the view's upper half, in its middle and elsewhere: the orbit camera level
// behind the craft sees it against the sky there. Seen from the demo's 3,000 ft, the hazy ground
// toward the horizon is as grey as the craft, so the lower half is left out.
struct CraftGrey {
    int middle, elsewhere;
};
CraftGrey CraftAgainstTheSky(const QImage& image)
{
    const int w = image.width(), h = image.height();
    // Above the haze along a horizon at the middle of the view, which is as grey as the craft and
    // as wide as the view.
    const int above = h / 2 - h / 40;
    const int middle = Count(image, IsCraftMetal, w / 2 - w / 5, h / 2 - h / 5, w / 2 + w / 5, above);
    return {middle, Count(image, IsCraftMetal, 0, 0, w, above) - middle};
}

TEST(ProgramTest, FliesOnTheDemoDataAndStopsToWhite)
{
    TOVREK_RERUN_UNDER_XVFB("ProgramTest.FliesOnTheDemoDataAndStopsToWhite");

    // A private copy of the demo data: the program writes its log and settings where it runs.
    testsupport::DemoCopy demo;
    const fs::path data = demo.Data();

    testsupport::ProgramApplication application;
    const std::string shot = testsupport::ShotFolder() + "flight.png";
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.MainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(testsupport::WaitUntilUp(*frame));
        // The settings paths hold from the program file's folder, wherever the program works later.
        const std::string title = "Tovrek_Global.ini   " + (data / "userfiles").string() + "/";
        EXPECT_TRUE(PumpUntil([&] { return frame->windowTitle().toStdString() == title; }, 10000))
            << frame->windowTitle().toStdString();
        EXPECT_GE(frame->LastCreationStep(), 6) << "the frame has its bars and status panes";

        CSkerrowView* view = app.View();
        EXPECT_EQ(view->UserStructure().GetFieldCount(), 9) << "the view describes its user structure";
        frame->RunCommand(ID_START);
        ASSERT_TRUE(view->IsRunning()) << "START did not begin a run: no block placed the own craft (G.run_state "
                                       << G.run_state << ")";
        // The mouse flies the craft: rest it at the centre of the view, the stick's neutral point.
        testsupport::HoldThePointer(view);
        ASSERT_TRUE(PumpFrames(view, 100)) << "the view stopped drawing";
        const QImage flight = view->grabFramebuffer();
        flight.save(QString::fromStdString(shot));
        std::set<QRgb> colours;
        for (int y = 0; y < flight.height(); y += 4)
            for (int x = 0; x < flight.width(); x += 4) colours.insert(flight.pixel(x, y) & 0xFFFFFF);
        EXPECT_GT(colours.size(), 20u) << "a frame of sky alone; see " << shot;

        // The craft starts 3,000 ft up heading along the runway with the orbit camera level behind it:
        // sky above the horizon, hills below, and the craft in the middle. (The runway lies below,
        // out of this view: the runway program test finds it.)
        const int w = flight.width(), h = flight.height();
        const int sky = Count(flight, IsSky, 0, 0, w, h / 10);
        EXPECT_GT(sky, w * (h / 10) * 9 / 10) << "the top of the frame is not the demo sky; see " << shot;
        EXPECT_GT(Count(flight, IsHill, 0, 0, w, h), w * h / 50) << "no hills; see " << shot;
        const CraftGrey craft = CraftAgainstTheSky(flight);
        EXPECT_GT(craft.middle, 150) << "no craft near the middle of the view; see " << shot;
        EXPECT_GT(craft.middle, 2 * craft.elsewhere) << "craft-grey all over the sky; see " << shot;
        // The loop kept drawing all along; how fast is the benchmarks' business (a sanitizer build on a
        // busy two-core machine draws only a few frames a second).
        EXPECT_GT(view->Loop().FramesDrawn(), 10);

        frame->RunCommand(ID_STOP);
        EXPECT_TRUE(PumpUntil([&] { return !view->IsRunning(); }, 60000)) << "STOP did not end the run";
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
    // The window system's OpenGL is switched off for the whole process: the test runs again in
    // one of its own, on a virtual X server, whether or not this one has a display.
    if (!std::getenv("QT_XCB_GL_INTEGRATION")) {
        setenv("QT_XCB_GL_INTEGRATION", "none", 1);
        const int result = RunUnderXvfb("ProgramTest.WithoutOpenGLSaysSoAndEnds");
        unsetenv("QT_XCB_GL_INTEGRATION");
        EXPECT_EQ(result, 0) << "the run under Xvfb failed (see its output above)";
        return;
    }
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

// Rests the mouse, which flies the craft, at a fraction of the view's size; the centre is the
// stick's neutral point.
void MoveMouse(CSkerrowView* view, double fx, double fy) { testsupport::HoldThePointer(view, fx, fy); }


// The number beside gauge id in the open gauges window, or "?" when there is none.
std::string GaugeNumber(int id)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowTitle() != "Simulation Gauges" || !top->isVisible()) continue;
        if (auto* label = top->findChild<QLabel*>(QString::number(id))) return label->text().toStdString();
    }
    return "?";
}

TEST(ProgramTest, ModelingHoldsTheCraftInViewAndTheGaugesFollowAFlight)
{
    TOVREK_RERUN_UNDER_XVFB("ProgramTest.ModelingHoldsTheCraftInViewAndTheGaugesFollowAFlight");

    testsupport::DemoCopy demo;
    testsupport::ProgramApplication application;
    const std::string shot = testsupport::ShotFolder() + "modeling.png";
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CSkerrowView* view = app.View();
    ASSERT_TRUE(testsupport::WaitUntilUp(*frame));

    // Modeling: the craft is placed and held in front of the orbit camera.
    frame->RunCommand(ID_MODE_MODEL);
    EXPECT_EQ(frame->PaneText(1).toStdString(), "Modeling");
    frame->RunCommand(ID_START);
    ASSERT_TRUE(view->IsRunning()) << "START in modeling mode began no run (G.run_state " << G.run_state << ")";
    ASSERT_NE(G.own_craft, nullptr);
    const int32_t placed[3] = {G.own_craft->Ipos_X, G.own_craft->Ipos_Y, G.own_craft->Ipos_Z};
    MoveMouse(view, 0.8, 0.8);
    EXPECT_TRUE(PumpFrames(view, 60));
    ASSERT_NE(G.own_craft, nullptr);
    EXPECT_EQ(G.own_craft->Ipos_X, placed[0]);
    EXPECT_EQ(G.own_craft->Ipos_Y, placed[1]);
    EXPECT_EQ(G.own_craft->Ipos_Z, placed[2]);
    // On a heavily loaded machine the sanitizer build's read-back has been seen to return the
    // run's first frame (drawn before the sky colour is set); a frame drawn since is read again.
    QImage model;
    const auto skyInTop = [&] {
        return Count(model, IsSky, 0, 0, model.width(), model.height() / 10) >
               model.width() * (model.height() / 10) * 9 / 10;
    };
    for (int attempt = 0; attempt < 3 && (model.isNull() || !skyInTop()); ++attempt) {
        PumpFrames(view, 2);
        model = view->grabFramebuffer();
    }
    model.save(QString::fromStdString(shot));
    EXPECT_TRUE(skyInTop()) << "no sky; see " << shot;
    const CraftGrey craft = CraftAgainstTheSky(model);
    EXPECT_GT(craft.middle, 150) << "no craft near the middle of the view; see " << shot;
    EXPECT_GT(craft.middle, 2 * craft.elsewhere) << "see " << shot;
    frame->RunCommand(ID_STOP);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRunning(); }, 60000)) << "STOP did not end the run";

    // A flight with the gauges open: the stick commands move with the mouse.
    frame->RunCommand(ID_MODE_SIMULATION);
    frame->RunCommand(ID_GAUGES);
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->CommandAction(ID_GAUGES)->isChecked());
    EXPECT_EQ(GaugeNumber(1147), "0");
    frame->RunCommand(ID_START);
    ASSERT_TRUE(view->IsRunning());
    MoveMouse(view, 0.5, 0.5);
    EXPECT_TRUE(PumpFrames(view, 20));
    const std::string pitchCentred = GaugeNumber(1147), rollCentred = GaugeNumber(1148);
    MoveMouse(view, 0.8, 0.2);
    EXPECT_TRUE(PumpUntil([&] { return GaugeNumber(1147) != pitchCentred && GaugeNumber(1148) != rollCentred; },
                          30000))
        << "pitch " << pitchCentred << " -> " << GaugeNumber(1147) << ", roll " << rollCentred << " -> "
        << GaugeNumber(1148);
    EXPECT_NE(GaugeNumber(1145), "0") << "the throttle is shown";
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowTitle() == "Simulation Gauges" && top->isVisible())
            top->grab().save(QString::fromStdString(testsupport::ShotFolder() + "gauges.png"));

    frame->RunCommand(ID_STOP);
    const auto allZero = [] {
        for (int id = 1145; id <= 1151; ++id)
            if (GaugeNumber(id) != "0") return false;
        return true;
    };
    EXPECT_TRUE(PumpUntil(allZero, 60000));
    for (int id = 1145; id <= 1151; ++id) EXPECT_EQ(GaugeNumber(id), "0") << id;
    frame->RunCommand(ID_GAUGES);
    EXPECT_EQ(GaugeNumber(1147), "?") << "the command closes the window";
    frame->close();
}

}  // namespace
