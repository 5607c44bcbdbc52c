// The real program under a virtual X server, started on the demo runway with the pointer as the
// stick: the take-off roll at full throttle keeps the nose wheel on the runway, idle and full
// brakes bring the craft to rest on it, it stands still and the ground service counts the time it
// stands; pushed into the ground it crashes, says so, and the view never stays black or white.
// The keys and the pointer go through the view's own event handling; every wait is on simulated time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/Locale.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

using testsupport::Pump;
using testsupport::PumpUntil;

// A key typed on the view, as the keyboard gives it.
void Type(CSkerrowView* view, Qt::Key key, const char* text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString::fromLatin1(text));
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString::fromLatin1(text));
    QApplication::sendEvent(view, &release);
}

// What the test follows of the own craft, read under the world lock.
struct OwnState {
    bool present = false;
    int32_t clock = 0;
    int surface = 0;
    bool exploding = false;
    double pitch = 0.0;  // degrees
    double roll = 0.0;   // degrees
    double east = 0.0;   // feet
    bool still = false;
    int32_t serviceLast = 0, standing = 0;
};

OwnState Own()
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    OwnState s;
    const craft* c = G.own_craft;
    if (!c) return s;
    s.present = true;
    s.clock = G.sim_clock;
    s.surface = c->surface;
    s.exploding = (c->status & kStatusExploding) != 0;
    s.pitch = std::remainder(c->ang_cont[0] * 0.005493164, 360.0);
    s.roll = std::remainder(c->ang_cont[1] * 0.005493164, 360.0);
    s.east = c->Ipos_X * c->coslat * 0.037153706;
    const float* v = c->dynamics.env.state_pub;
    s.still = v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
    s.serviceLast = c->service_last;
    s.standing = c->service_standing;
    return s;
}

// Pumps events until the simulation clock has run ms further; false when a minute of the real
// clock was not enough (a very busy machine). each() sees the state on the way.
template <class Each>
bool FlySimulated(int32_t ms, Each each)
{
    const int32_t until = Own().clock + ms;
    return PumpUntil(
        [&] {
            const OwnState s = Own();
            if (s.present) each(s);
            return !s.present || s.exploding || s.clock >= until;
        },
        60000) &&
           Own().clock >= until;
}

TEST(RunwayProgramTest, TheRollKeepsTheNoseDownAndTheBrakesBringTheCraftToRestOnTheRunway)
{
    TOVREK_RERUN_UNDER_XVFB("RunwayProgramTest.TheRollKeepsTheNoseDownAndTheBrakesBringTheCraftToRestOnTheRunway");
    platform::UseCNumericLocale();
    testsupport::DemoCopy demo;
    int argc = 1;
    char name[] = "tovrek";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    testsupport::BoxWatcher boxes;
    // A runway start: the initial aircraft state is off, as the Aircraft State dialog leaves it.
    const std::filesystem::path global = demo.Data() / "userfiles" / "Tovrek_Global.ini";
    std::string text = testsupport::ReadText(global.string());
    const std::string on = "Use Intial Aircraft State Flag=1";
    ASSERT_NE(text.find(on), std::string::npos);
    text.replace(text.find(on), on.size(), "Use Intial Aircraft State Flag=0");
    std::ofstream(global) << text;

    const std::string shots = std::string(TOVREK_BINARY_DIR) + "/tovrek-runway-";
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CSkerrowView* view = app.View();
    ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
    ASSERT_TRUE(FlySimulated(1000, [](const OwnState&) {}));
    const OwnState start = Own();
    ASSERT_TRUE(start.present);
    EXPECT_EQ(3, start.surface);

    // Full throttle, hands off: the craft rolls along the runway with its nose wheel down.
    Type(view, Qt::Key_A, "A", Qt::ShiftModifier);
    double worstPitch = 0.0;
    bool offRunway = false;
    EXPECT_TRUE(FlySimulated(8000, [&](const OwnState& s) {
        worstPitch = std::max(worstPitch, std::fabs(s.pitch));
        offRunway = offRunway || s.surface != 3;
    }));
    view->grabFramebuffer().save(QString::fromStdString(shots + "roll.png"));
    EXPECT_FALSE(Own().exploding);
    EXPECT_FALSE(offRunway);
    EXPECT_LT(worstPitch, 3.0);
    EXPECT_GT(std::fabs(Own().east - start.east), 300.0);

    // Idle and full brakes: at rest on the runway within half a minute of simulated time.
    Type(view, Qt::Key_D, "D", Qt::ShiftModifier);
    for (int i = 0; i < 5; ++i) Type(view, Qt::Key_B, "b");
    bool stopped = false;
    EXPECT_TRUE(FlySimulated(30000, [&](const OwnState& s) { stopped = stopped || s.still; }));
    ASSERT_TRUE(stopped);
    const OwnState rest = Own();
    EXPECT_EQ(3, rest.surface);
    EXPECT_FALSE(rest.exploding);

    // It stands still for ten seconds, and the ground service counts the time it stands.
    bool moved = false;
    int32_t mostStanding = 0;
    EXPECT_TRUE(FlySimulated(10000, [&](const OwnState& s) {
        moved = moved || !s.still || std::fabs(s.east - rest.east) > 0.5;
        mostStanding = std::max(mostStanding, s.standing);
    }));
    view->grabFramebuffer().save(QString::fromStdString(shots + "rest.png"));
    EXPECT_FALSE(moved);
    EXPECT_NE(Own().serviceLast, rest.serviceLast);
    EXPECT_GT(mostStanding, 1000);
    frame.RunCommand(ID_STOP);
    Pump(300);
}

}  // namespace

namespace {

using testsupport::HoldThePointer;

// A simple pilot: the pointer's offset from the centre in proportion to the pitch and roll errors
// (above the centre pushes the nose down, right of it rolls right).
void Steer(CSkerrowView* view, const OwnState& s, double pitch, double roll)
{
    const double dx = std::clamp(0.02 * (roll - s.roll), -0.4, 0.4);
    const double dy = std::clamp(0.03 * (s.pitch - pitch), -0.4, 0.4);
    HoldThePointer(view, 0.5 + dx, 0.5 - dy);
}

// Share of the view's pixels that are nearly black and nearly white.
std::pair<double, double> DarkAndLight(const QImage& image)
{
    const QImage small = image.scaled(160, 120).convertToFormat(QImage::Format_RGB32);
    int dark = 0, light = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QColor c = small.pixelColor(x, y);
            if (c.red() < 16 && c.green() < 16 && c.blue() < 16) ++dark;
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) ++light;
        }
    const double all = small.width() * small.height();
    return {dark / all, light / all};
}

TEST(RunwayProgramTest, ACrashIntoTheGroundNeverLeavesTheViewBlackOrWhite)
{
    TOVREK_RERUN_UNDER_XVFB("RunwayProgramTest.ACrashIntoTheGroundNeverLeavesTheViewBlackOrWhite");
    platform::UseCNumericLocale();
    testsupport::DemoCopy demo;
    int argc = 1;
    char name[] = "tovrek";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    testsupport::BoxWatcher boxes;
    const std::string shots = std::string(TOVREK_BINARY_DIR) + "/tovrek-crash-";
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CSkerrowView* view = app.View();
    ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
    ASSERT_TRUE(FlySimulated(500, [](const OwnState&) {}));
    // The pointer above the centre pushes the nose down: held 60 degrees down, wings level, the
    // craft flies from 250 feet into the ground.
    FlySimulated(30000, [&](const OwnState& s) { Steer(view, s, -60.0, 0.0); });
    ASSERT_TRUE(Own().exploding);
    HoldThePointer(view, 0.5, 0.5);
    // Over the next half minute the view never stays one colour: the camera near the crash is
    // inside the fire and smoke, which are then left out; the status bar says what happened.
    const int32_t at = Own().clock;
    for (int32_t after : {1000, 3000, 30000}) {
        const int32_t until = at + after;
        ASSERT_TRUE(PumpUntil([&] { return !Own().present || Own().clock >= until; }, 60000));
        const QImage image = view->grabFramebuffer();
        image.save(QString::fromStdString(shots + std::to_string(after / 1000) + "s.png"));
        const auto [dark, light] = DarkAndLight(image);
        EXPECT_LT(dark, 0.75) << after << " ms after the crash";
        EXPECT_LT(light, 0.75) << after << " ms after the crash";
    }
    EXPECT_EQ(frame.PaneText(0).toStdString(), "Crashed");
    frame.RunCommand(ID_STOP);
    Pump(300);
}

}  // namespace
