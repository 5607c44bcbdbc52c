// The head-up display of an outside view in the real program on a copy of the demo data under a
// virtual X server: the HUD drawn in a colour of its own (the settings' "Color 0..3") is read back
// from the view, and lies wholly inside it, off its edges, in the first start's window, a
// screen-sized one, with the charts shown and with the Playback Time bar above them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

#include "platform/ProfileFile.h"
#include "scene/Hud.h"
#include "scene/SceneTransforms.h"
#include "shell/CommandRules.h"
#include "shell/DialogCharts.h"
#include "shell/DockingBarPBTime.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "world/GlobalState.h"

using testsupport::PumpFrames;
using testsupport::PumpUntil;

namespace {

// Where the HUD's pixels lie in a view image, and how many there are.
struct HudPixels {
    int count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

// Pixels of the HUD's magenta; nothing of the scene (sky, terrain, the grey jet) comes near it.
HudPixels FindHud(const QImage& image)
{
    HudPixels hud;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.red() < 200 || p.blue() < 200 || p.green() > 60) continue;
            ++hud.count;
            hud.left = std::min(hud.left, x);
            hud.right = std::max(hud.right, x);
            hud.top = std::min(hud.top, y);
            hud.bottom = std::max(hud.bottom, y);
        }
    return hud;
}

}  // namespace

// On a 1600 x 1000 screen, where the first start's window leaves room for the Messages window.
TEST(HudProgramTest, AnOutsideViewsHudLiesWhollyInsideTheViewInEveryLayout)
{
    if (!testsupport::OnOwnDisplay()) {
        const testsupport::XvfbVerdict verdict = testsupport::RunTestUnderXvfb(
            "HudProgramTest.AnOutsideViewsHudLiesWhollyInsideTheViewInEveryLayout", "1600x1000x24");
        EXPECT_EQ(verdict.result, 0) << testsupport::XvfbFailure(verdict);
        return;
    }
    testsupport::DemoCopy demo;
    const std::string global = (demo.Data() / "userfiles" / "Tovrek_Global.ini").string();
    const char* magenta[] = {"1", "0", "1", "1"};
    for (int i = 0; i < 4; ++i)
        platform::ProfileWriteString("HUD Section", "Color " + std::to_string(i), magenta[i], global);
    testsupport::ProgramApplication application;
    testsupport::BoxWatcher boxes;
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        DialogCharts* charts = frame.ChartBar();
        DockingBarPBTime* time = frame.TimeBar();
        ASSERT_NE(charts, nullptr);
        ASSERT_NE(time, nullptr);
        ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
        ASSERT_TRUE(G.eye.external) << "the demo starts in the orbit camera";

        struct Layout {
            const char* name;
            std::function<void()> make;
            double textHeight;  // the least height of the HUD's figures, pixels
        };
        const QRect screen = frame.screen()->availableGeometry();
        const Layout layouts[] = {
            // The first start's window: its figures are read at a glance, and still read with
            // the charts shown.
            {"default", [] {}, 9.0},
            {"default-charts", [&] { frame.RunCommand(ID_CHARTS); }, 7.0},
            {"default-charts-time-bar", [&] { frame.RunCommand(ID_PLAYBACK_TIME); }, 0.0},
            {"screen-sized-charts-time-bar", [&] { frame.setGeometry(screen); }, 0.0},
            {"screen-sized", [&] {
                 frame.RunCommand(ID_PLAYBACK_TIME);
                 frame.RunCommand(ID_CHARTS);
             }, 0.0},
        };
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(layout.name);
            const QSize before = view->size();
            layout.make();
            // Laid out (every layout after the first gives the view another size), and the frames
            // drawn since at the view's new size.
            if (&layout != &layouts[0]) {
                ASSERT_TRUE(PumpUntil([&] { return view->size() != before; }, 10000)) << "the view kept its size";
            }
            ASSERT_TRUE(PumpUntil(
                [&] {
                    std::lock_guard<std::recursive_mutex> lock(WorldLock());
                    return G.view_width == view->width() && G.view_height == view->height();
                },
                10000));
            testsupport::HoldThePointer(view);
            ASSERT_TRUE(PumpFrames(view, 5)) << "the view stopped drawing";
            // A figure of the readouts is 120 HUD units high; a HUD unit spans the window's size
            // up the view, in normalised coordinates (half the view's height each).
            const double figure = [&] {
                std::lock_guard<std::recursive_mutex> lock(WorldLock());
                const hud_window w = hud_fit_window(G.hud_size, G.hud_x, G.hud_y, zephro_view_aspect());
                return 120.0 * hud_units_scale(w.size, zephro_view_aspect()).y * G.view_height / 2.0;
            }();
            EXPECT_GE(figure, layout.textHeight) << "the HUD's figures are " << figure << " pixels high in a view of "
                                                 << view->width() << " x " << view->height();
            const QImage image = view->grabFramebuffer();
            const std::string shot = testsupport::ShotFolder() + "hud-" + layout.name + ".png";
            image.save(QString::fromStdString(shot));
            const HudPixels hud = FindHud(image);
            ASSERT_GT(hud.count, 200) << "no HUD in the view; see " << shot;
            // Off every edge by half the window's margin and at least a pixel: nothing of it is cut
            // by the view.
            const int marginX = std::max(1, static_cast<int>(image.width() * kHudViewMargin / 4));
            const int marginY = std::max(1, static_cast<int>(image.height() * kHudViewMargin / 4));
            EXPECT_GE(hud.left, marginX) << image.width() << " x " << image.height() << "; see " << shot;
            EXPECT_LE(hud.right, image.width() - 1 - marginX) << image.width() << " x " << image.height() << "; see " << shot;
            EXPECT_GE(hud.top, marginY) << image.width() << " x " << image.height() << "; see " << shot;
            EXPECT_LE(hud.bottom, image.height() - 1 - marginY) << image.width() << " x " << image.height() << "; see " << shot;
            // Its symbols are as high as they are at any width: the speed text to the bank scale
            // (2,000 units and more at its size of 0.0002) is over a fifth of the view's height.
            EXPECT_GT(hud.bottom - hud.top, image.height() / 5) << "see " << shot;
        }
        frame.RunCommand(ID_STOP);
        ASSERT_TRUE(PumpUntil([&] { return !view->IsRunning(); }, 60000)) << "STOP did not end the run";
    }
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}
