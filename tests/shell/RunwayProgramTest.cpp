// The real program under a virtual X server, started on the demo runway with the pointer as the
// stick: the take-off roll at full throttle keeps the nose wheel on the drawn runway, idle and full
// brakes bring the craft to rest on it, it stands still and the ground service counts the time it
// stands; crashed into the hills nose first, inverted or tumbling, it says so, and every camera
// shows the ground, never black or white.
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
#include <optional>
#include <string>

#include "engine/CodeBlock.h"
#include "manager/CodeBlocks.h"
#include "platform/Locale.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/CircuitPilot.h"
#include "support/DemoColours.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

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
    double north = 0.0;  // feet
    double agl = 0.0;    // feet above the ground
    bool still = false;
    int32_t serviceLast = 0, standing = 0;
    uint32_t damage = 0;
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
    s.north = c->Ipos_Y * 0.037153706;
    s.agl = (c->Ipos_Z - c->ground_height) * 0.037153706;
    const float* v = c->dynamics.env.state_pub;
    s.still = v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
    s.serviceLast = c->service_last;
    s.standing = c->service_standing;
    s.damage = c->damage;
    return s;
}

// Sets up the demo for a runway start: the initial aircraft state off, as the Aircraft State
// dialog leaves it.
void RunwayStart(const testsupport::DemoCopy& demo)
{
    const std::filesystem::path global = demo.Data() / "userfiles" / "Tovrek_Global.ini";
    std::string text = testsupport::ReadText(global.string());
    const std::string on = "Use Intial Aircraft State Flag=1";
    ASSERT_NE(text.find(on), std::string::npos);
    text.replace(text.find(on), on.size(), "Use Intial Aircraft State Flag=0");
    std::ofstream(global) << text;
}

// The demo program of one test, made in order: a copy of the demo data (set for a runway start
// when asked), the application, a watcher that closes any box, then the program, started and
// flying with the pointer at the centre of its view.
struct DemoFlightRun {
    explicit DemoFlightRun(bool runwayStart)
    {
        if (runwayStart) RunwayStart(demo);
    }
    // Whether the program started and its run began.
    bool Start()
    {
        app.emplace("tovrek");
        if (!app->InitInstance()) return false;
        frame = app->MainFrame();
        view = app->View();
        return testsupport::StartTheDemoFlight(*frame, view);
    }
    testsupport::DemoCopy demo;
    testsupport::ProgramApplication application;
    testsupport::BoxWatcher boxes;
    std::optional<CSkerrowApp> app;
    CMainFrame* frame = nullptr;
    CSkerrowView* view = nullptr;
};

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
    DemoFlightRun run(true);
    const std::string shots = std::string(TOVREK_BINARY_DIR) + "/tovrek-runway-";
    ASSERT_TRUE(run.Start());
    CMainFrame& frame = *run.frame;
    CSkerrowView* view = run.view;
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
    const QImage roll = view->grabFramebuffer();
    roll.save(QString::fromStdString(shots + "roll.png"));
    // The airport is drawn: the runway's asphalt and its markings below the horizon.
    const int w = roll.width(), h = roll.height();
    EXPECT_GT(testsupport::Count(roll, testsupport::IsAsphalt, 0, h / 2, w, h), w * (h / 2) / 50)
        << "no runway below the horizon; see " << shots << "roll.png";
    EXPECT_GT(testsupport::Count(roll, testsupport::IsPaint, 0, h / 2, w, h), 20)
        << "no runway markings; see " << shots << "roll.png";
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
    EXPECT_TRUE(testsupport::StopTheRun(frame));
}

}  // namespace

namespace {

using testsupport::HoldThePointer;

// What a view shows, as shares of its pixels: nearly black, nearly white, the sky (the clear
// colour) and the ground (everything else: terrain, with the few lines of the HUD).
struct ViewShares {
    double dark = 0.0, light = 0.0, sky = 0.0, ground = 0.0;
};

ViewShares Shares(const QImage& image)
{
    QColor sky;
    {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        const float* c = G.color_table[221];
        sky = QColor::fromRgbF(c[0], c[1], c[2]);
    }
    const QImage small = image.scaled(160, 120).convertToFormat(QImage::Format_RGB32);
    ViewShares shares;
    const double pixel = 1.0 / (small.width() * small.height());
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QColor c = small.pixelColor(x, y);
            if (c.red() < 16 && c.green() < 16 && c.blue() < 16) shares.dark += pixel;
            else if (c.red() > 240 && c.green() > 240 && c.blue() > 240) shares.light += pixel;
            else if (std::abs(c.red() - sky.red()) + std::abs(c.green() - sky.green()) + std::abs(c.blue() - sky.blue()) < 12)
                shares.sky += pixel;
            else shares.ground += pixel;
        }
    return shares;
}

// How the craft meets the ground: the initial aircraft state the test writes (altitude in feet,
// forward and downward speed in ft/s, pitch and roll in degrees), flown hands off.
struct CrashKind {
    const char* name;
    double altitude, u, w, theta, phi;
    bool tumbles;  // a wing touches first and the craft tumbles before it crashes
};

const CrashKind kCrashKinds[] = {
    {"NoseFirstAtMachHalf", 1200.0, 558.0, 0.0, -45.0, 0.0, false},
    {"Inverted", 800.0, 558.0, 0.0, -20.0, 180.0, false},
    {"TumblingAfterAWingTouches", 270.0, 300.0, 5.0, 0.0, 80.0, true},
};

// Writes the initial aircraft state of a crash into the demo's settings: 9,000 feet north of the
// runway's middle, over ground some 170 feet high and rising, heading north, the engine at half.
void CrashStart(const testsupport::DemoCopy& demo, const CrashKind& kind)
{
    const std::filesystem::path global = demo.Data() / "userfiles" / "Tovrek_Global.ini";
    std::string text = testsupport::ReadText(global.string());
    auto set = [&text](const std::string& key, double value) {
        const size_t at = text.find("\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text.find('\n', at + 1);
        char number[32];
        std::snprintf(number, sizeof number, "%g", value);
        text.replace(at + 1, end - at - 1, key + "=" + number);
    };
    const std::pair<const char*, double> keys[] = {
        {"Use Intial Aircraft State Flag", 1},    {"Initial Aircraft Altitude", kind.altitude},
        {"Initial Aircraft Eng", 0.5},            {"Initial Aircraft U", kind.u},
        {"Initial Aircraft V", 0.0},              {"Initial Aircraft W", kind.w},
        {"Initial Aircraft Psi", 0.0},            {"Initial Aircraft Theta", kind.theta},
        {"Initial Aircraft Phi", kind.phi},       {"Initial Aircraft X Offset", 0.0},
        {"Initial Aircraft Y Offset", 9000.0}};
    for (const auto& [key, value] : keys) set(key, value);
    std::ofstream(global) << text;
}

// The four cameras as the keys choose them, and the camera type each leaves in G.
struct CameraKey {
    const char* name;
    Qt::Key key;
    const char* text;
    int type;
};
const CameraKey kCameras[] = {
    {"pilot", Qt::Key_Space, " ", 0}, {"orbit", Qt::Key_C, "c", 3}, {"trail", Qt::Key_W, "w", 1}, {"tower", Qt::Key_T, "t", 4}};

int CameraType()
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    return G.camera_type;
}

void PrintTo(const CrashKind& kind, std::ostream* out) { *out << kind.name; }

class RunwayCrashTest : public ::testing::TestWithParam<CrashKind> {};

// After a crash into the hills every camera, chosen by its key, shows the ground as it is drawn,
// never a view of black or white; the orbit camera, level with the wreck, the sky above it too.
// (The others look down at the wreck by their placement, the pilot's view of a crashed craft
// being the trailing camera's: they show ground only.)
TEST_P(RunwayCrashTest, EveryCameraShowsTheGroundForHalfAMinute)
{
    const CrashKind& kind = GetParam();
    TOVREK_RERUN_UNDER_XVFB(std::string("Crashes/RunwayCrashTest.EveryCameraShowsTheGroundForHalfAMinute/") + kind.name);
    DemoFlightRun run(false);
    CrashStart(run.demo, kind);
    const std::string shots = std::string(TOVREK_BINARY_DIR) + "/tovrek-crash-" + kind.name + "-";
    ASSERT_TRUE(run.Start());
    CMainFrame& frame = *run.frame;
    CSkerrowView* view = run.view;
    // Hands off into the ground. The tumbling craft meets it banked, a wing first, and turns
    // over and over before it crashes.
    double rollAtTouch = 0.0, turned = 0.0, lastPitch = 0.0, lastRoll = 0.0;
    bool touched = false;
    FlySimulated(60000, [&](const OwnState& s) {
        if (touched)
            turned += std::fabs(std::remainder(s.pitch - lastPitch, 360.0)) + std::fabs(std::remainder(s.roll - lastRoll, 360.0));
        else if (s.agl < 30.0) {
            touched = true;
            rollAtTouch = s.roll;
        }
        lastPitch = s.pitch;
        lastRoll = s.roll;
    });
    const OwnState crash = Own();
    ASSERT_TRUE(crash.exploding);
    EXPECT_EQ(1, crash.surface) << "not on land";
    if (kind.tumbles) {
        EXPECT_GT(std::fabs(rollAtTouch), 45.0);
        EXPECT_GT(turned, 360.0);
    }

    // Each camera at 1, 10 and 30 seconds after the crash; the status bar says what happened.
    const int32_t at = crash.clock;
    for (int32_t after : {1000, 10000, 30000}) {
        const int32_t until = at + after;
        ASSERT_TRUE(PumpUntil([&] { return !Own().present || Own().clock >= until; }, 60000));
        for (const CameraKey& camera : kCameras) {
            SCOPED_TRACE(std::string(camera.name) + " camera " + std::to_string(after) + " ms after the crash");
            Type(view, camera.key, camera.text);
            ASSERT_TRUE(PumpUntil([&] { return CameraType() == camera.type; }, 10000));
            ASSERT_TRUE(testsupport::PumpFrames(view, 3));
            const QImage image = view->grabFramebuffer();
            image.save(QString::fromStdString(shots + std::to_string(after / 1000) + "s-" + camera.name + ".png"));
            const ViewShares shown = Shares(image);
            EXPECT_LT(shown.dark, 0.25);
            EXPECT_LT(shown.light, 0.25);
            EXPECT_GT(shown.ground, 0.25);
            if (camera.type == 3) {
                EXPECT_GT(shown.sky, 0.1);
            }
        }
    }
    EXPECT_EQ(frame.PaneText(0).toStdString(), "Crashed");
    EXPECT_TRUE(testsupport::StopTheRun(frame));
}

INSTANTIATE_TEST_SUITE_P(Crashes, RunwayCrashTest, ::testing::ValuesIn(kCrashKinds),
                         [](const ::testing::TestParamInfo<CrashKind>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using testsupport::CircuitPilot;
using testsupport::HoldThePointer;

// What the pilot sees: the Environment block's outputs, read under the world lock.
testsupport::CircuitInputs Instruments(CSkerrowView* view)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    CCodeBlocks* blocks = view->GetCodeBlocks();
    CCodeBlock* env = blocks ? blocks->GetEnvironment() : nullptr;
    if (!env) return {};
    return testsupport::ReadCircuitInputs([env](const char* name) {
        for (int i = 0; i < env->GetOutputCount(); ++i)
            if (env->GetOutputName(i) == name) return *env->GetOutputValuePointer(i);
        ADD_FAILURE() << "no output " << name;
        return 0.0;
    });
}

// The pilot's hands: the pointer as the stick (its deflection grows with the square of the
// pointer's distance from the centre), the keys for throttle, flaps, brakes and gear.
void Hands(CSkerrowView* view, const testsupport::CircuitControls& c)
{
    auto offset = [](double stick) { return 0.5 * std::copysign(std::sqrt(std::fabs(stick)), stick); };
    HoldThePointer(view, 0.5 + offset(c.roll), 0.5 + offset(c.pitch));
    if (c.throttle >= 0.99 && G.throttle < 1.0f) Type(view, Qt::Key_A, "A", Qt::ShiftModifier);
    else if (c.throttle <= 0.01 && G.throttle > 0.0f) Type(view, Qt::Key_D, "D", Qt::ShiftModifier);
    else if (G.throttle < c.throttle - 0.05) Type(view, Qt::Key_A, "a");
    else if (G.throttle > c.throttle + 0.05) Type(view, Qt::Key_D, "d");
    if (G.flap < c.flap - 0.1) Type(view, Qt::Key_F, "f");
    else if (G.flap > c.flap + 0.1) Type(view, Qt::Key_F, "F", Qt::ShiftModifier);
    if (G.brake < c.brake - 0.1) Type(view, Qt::Key_B, "b");
    else if (G.brake > c.brake + 0.1) Type(view, Qt::Key_B, "B", Qt::ShiftModifier);
    bool gearDown = true;
    {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        if (G.own_craft) gearDown = G.own_craft->gear_command == 1;
    }
    if (gearDown != c.gearDown) Type(view, Qt::Key_G, "g");
}

// A whole circuit flown through the view as a user flies it: from the middle of the runway east,
// up above 1,000 feet, a left turn back, the approach west along the runway, touchdown, brakes to
// rest; the craft then stands ten seconds and the ground service counts the sortie.
TEST(RunwayProgramTest, ACircuitTakesOffTurnsBackLandsAndStopsOnTheRunway)
{
    TOVREK_RERUN_UNDER_XVFB("RunwayProgramTest.ACircuitTakesOffTurnsBackLandsAndStopsOnTheRunway");
    DemoFlightRun run(true);
    const std::string shots = std::string(TOVREK_BINARY_DIR) + "/tovrek-circuit-";
    ASSERT_TRUE(run.Start());
    CMainFrame& frame = *run.frame;
    CSkerrowView* view = run.view;
    ASSERT_TRUE(FlySimulated(500, [](const OwnState&) {}));
    const int sorties = G.sortie_count[1];

    CircuitPilot pilot;
    testsupport::CircuitInputs in;
    bool rollShot = false, touchdownShot = false, offRunway = false;
    int surfaceAtTouchdown = -1;
    double pilotTime = -1.0;
    // Four minutes of the real clock at most for about two and a quarter of simulated time.
    const bool flown = PumpUntil(
        [&] {
            const OwnState s = Own();
            if (!s.present || s.exploding) return true;
            in = Instruments(view);
            if (in.time != pilotTime) {
                pilotTime = in.time;
                Hands(view, pilot.Fly(in));
            }
            // The take-off roll stays on the runway.
            if (pilot.phase() == CircuitPilot::kRoll && s.surface != 3) offRunway = true;
            if (!rollShot && pilot.phase() == CircuitPilot::kRoll && in.knots > 100.0) {
                rollShot = view->grabFramebuffer().save(QString::fromStdString(shots + "takeoff-roll.png"));
            }
            if (!touchdownShot && pilot.phase() == CircuitPilot::kRollOut) {
                surfaceAtTouchdown = s.surface;
                touchdownShot = view->grabFramebuffer().save(QString::fromStdString(shots + "touchdown.png"));
            }
            return pilot.phase() == CircuitPilot::kStopped && s.still;
        },
        240000);
    const OwnState rest = Own();
    ASSERT_TRUE(rest.present);
    ASSERT_FALSE(rest.exploding) << "crashed in the " << CircuitPilot::Name(pilot.phase()) << " at " << in.time
                                 << " s, " << in.agl << " ft";
    ASSERT_TRUE(flown) << "still in the " << CircuitPilot::Name(pilot.phase()) << " at " << in.time << " s";
    EXPECT_FALSE(offRunway);
    EXPECT_TRUE(rollShot && touchdownShot);
    EXPECT_GT(pilot.highest(), 1000.0);
    // Touchdown and rest on the runway, 8,000 by 200 feet about the origin.
    const CircuitPilot::Touchdown& t = pilot.touchdown();
    EXPECT_EQ(3, surfaceAtTouchdown);
    EXPECT_LT(std::fabs(t.east), CircuitPilot::kRunwayHalfLength);
    EXPECT_LT(std::fabs(t.north), CircuitPilot::kRunwayHalfWidth);
    EXPECT_LT(t.sink, 30.0);
    EXPECT_EQ(3, rest.surface);
    EXPECT_LT(std::fabs(in.east), CircuitPilot::kRunwayHalfLength);
    EXPECT_LT(std::fabs(in.north), CircuitPilot::kRunwayHalfWidth);

    // It stands ten seconds without rolling or creeping, and the ground service counts the
    // standing time and the sortie flown above 1,000 feet. (A gear leg torn off by a firm
    // touchdown is repaired after ten seconds of standing, which seats the craft again: that
    // moves it up and down, not along the runway.)
    double drift = 0.0;
    EXPECT_TRUE(FlySimulated(10000, [&](const OwnState& s) {
        drift = std::max({drift, std::fabs(s.east - rest.east), std::fabs(s.north - rest.north)});
    }));
    view->grabFramebuffer().save(QString::fromStdString(shots + "rest.png"));
    EXPECT_LT(drift, 0.5) << "damage " << std::hex << rest.damage << " at rest, " << Own().damage << " after";
    EXPECT_NE(Own().serviceLast, rest.serviceLast);
    EXPECT_EQ(sorties + 1, G.sortie_count[1]);
    EXPECT_NE(frame.PaneText(0).toStdString(), "Crashed");
    EXPECT_TRUE(run.boxes.texts.empty()) << run.boxes.texts.front();
    EXPECT_TRUE(testsupport::StopTheRun(frame));
}

}  // namespace
