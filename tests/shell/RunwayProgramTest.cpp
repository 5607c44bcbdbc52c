// The real program under a virtual X server, started on the demo runway with the pointer as the
// stick: the take-off roll at full throttle keeps the nose wheel on the drawn runway, idle and full
// brakes bring the craft to rest on it, it stands still and the ground service counts the time it
// stands; crashed into the hills nose first, inverted or a wing tip first, it says so, and every
// camera shows the ground, never black or white.
// The keys and the pointer go through the view's own event handling; every wait is on simulated time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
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
#include "scene/SceneTransforms.h"
#include "scene/Terrain.h"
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
    int32_t explosionFrame = 0;  // the explosion steps once a drawn frame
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
    s.explosionFrame = c->explosion.frame;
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
    const std::string shots = testsupport::ShotFolder();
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
// forward and downward speed in ft/s, pitch, roll and heading in degrees, and how far north of the
// runway's middle it starts, in feet), flown hands off.
struct CrashKind {
    const char* name;
    double altitude, u, w, theta, phi, psi, north;
    bool wingFirst;      // a wing tip touches first, and wrecks the craft there
    bool orbitOutAndUp;  // the orbit camera is moved out and up and follows the craft down
};

const CrashKind kCrashKinds[] = {
    {"NoseFirstAtMachHalf", 1200.0, 558.0, 0.0, -45.0, 0.0, 0.0, 9000.0, false, false},
    {"Inverted", 800.0, 558.0, 0.0, -20.0, 180.0, 0.0, 9000.0, false, false},
    {"AWingTipFirst", 270.0, 300.0, 5.0, 0.0, 80.0, 0.0, 9000.0, true, false},
    // Heading south down the hills in a banked descent, the orbit camera about 380 feet behind
    // and 139 feet above the craft, over the higher ground it has left.
    {"BankedDescentOverTheHillsWithTheOrbitCameraOutAndUp", 700.0, 500.0, 0.0, -12.0, 50.0, 180.0, 14000.0, false, true},
};

// Writes the initial aircraft state of a crash into the demo's settings: 9,000 feet north of the
// runway's middle (9,000 feet north: over ground some 170 feet high and rising), the engine at half.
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
        {"Initial Aircraft Psi", kind.psi},       {"Initial Aircraft Theta", kind.theta},
        {"Initial Aircraft Phi", kind.phi},       {"Initial Aircraft X Offset", 0.0},
        {"Initial Aircraft Y Offset", kind.north}};
    for (const auto& [key, value] : keys) set(key, value);
    std::ofstream(global) << text;
}

// The cameras as the keys choose them, and the camera type each leaves in G. "T" moves the
// tower to the craft.
struct CameraKey {
    const char* name;
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
    int type;
};
const CameraKey kCameras[] = {{"pilot", Qt::Key_Space, " ", Qt::NoModifier, 0},
                              {"orbit", Qt::Key_C, "c", Qt::NoModifier, 3},
                              {"orbit-varying", Qt::Key_C, "C", Qt::ShiftModifier, 2},
                              {"trail", Qt::Key_W, "w", Qt::NoModifier, 1},
                              {"tower", Qt::Key_T, "t", Qt::NoModifier, 4},
                              {"tower-at-craft", Qt::Key_T, "T", Qt::ShiftModifier, 4}};

int CameraType()
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    return G.camera_type;
}

bool TowerAtTheCraft()
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    const craft* c = G.view_craft;
    return c && G.tower_x == c->Ipos_X && G.tower_y == c->Ipos_Y && G.tower_z == c->Ipos_Z;
}

// How high an outside camera stands over the ground under it, in feet; none for the pilot's
// view or where the terrain is not known.
std::optional<double> CameraClearance()
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    if (!G.eye.external) return std::nullopt;
    terrain_point ground{};
    if (!zephro_terrain_height_at(static_cast<uint32_t>(G.eye.x), static_cast<uint32_t>(G.eye.y), &ground))
        return std::nullopt;
    return (static_cast<double>(G.eye.z) - ground.ground_height) * 0.037153706;
}

// Where the point the own craft hit the ground lies in a view of w x h pixels as the last frame
// drew it: through the scene's view matrix and its perspective. None when it is behind the eye.
std::optional<QPointF> CrashPointInView(int w, int h)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    const craft* v = G.view_craft;
    const craft* own = G.own_craft;
    if (!v || !own) return std::nullopt;
    const explosion_rec& e = own->explosion;
    const double p[3] = {std::trunc((static_cast<double>(e.x) - v->Ipos_X) * v->coslat),
                         static_cast<double>(e.y) - v->Ipos_Y, static_cast<double>(e.z) - v->Ipos_Z};
    const float* m = G.view_matrix;
    double q[3];
    for (int r = 0; r < 3; ++r) q[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    if (q[2] >= 0.0) return std::nullopt;
    const double f = 1.0 / std::tan(G.field_of_view * std::numbers::pi / 360.0);
    const double x = f / zephro_view_aspect() * q[0] / -q[2], y = f * q[1] / -q[2];
    return QPointF((x + 1.0) / 2.0 * w, (1.0 - y) / 2.0 * h);
}

// Share of nearly black pixels (the fire, smoke and burnt ground of a crash on land are black)
// inside [x0, x1) x [y0, y1), clipped to the image.
double DarkShare(const QImage& image, double x0, double y0, double x1, double y1)
{
    const int left = std::max(0, static_cast<int>(x0)), top = std::max(0, static_cast<int>(y0));
    const int right = std::min(image.width(), static_cast<int>(x1)), bottom = std::min(image.height(), static_cast<int>(y1));
    if (right <= left || bottom <= top) return 0.0;
    const int dark = testsupport::Count(
        image, [](testsupport::Rgb p) { return p.r < 16 && p.g < 16 && p.b < 16; }, left, top, right, bottom);
    return static_cast<double>(dark) / ((right - left) * (bottom - top));
}

void PrintTo(const CrashKind& kind, std::ostream* out) { *out << kind.name; }

class RunwayCrashTest : public ::testing::TestWithParam<CrashKind> {};

// After a crash into the hills every camera, chosen by its key, shows the crash point (the smoke
// over it and the burnt ground around it, black) with the ground and the sky around it: never a
// view of one colour, never one filled by the smoke, the rising blast or the flash. No outside
// camera is ever below the ground under it, in flight or after the crash; the orbit camera moved
// out and up follows the craft down the hills and stays above them.
TEST_P(RunwayCrashTest, EveryCameraShowsTheGroundForHalfAMinute)
{
    const CrashKind& kind = GetParam();
    TOVREK_RERUN_UNDER_XVFB(std::string("Crashes/RunwayCrashTest.EveryCameraShowsTheGroundForHalfAMinute/") + kind.name);
    DemoFlightRun run(false);
    CrashStart(run.demo, kind);
    const std::string shots = testsupport::ShotFolder();
    ASSERT_TRUE(run.Start());
    CMainFrame& frame = *run.frame;
    CSkerrowView* view = run.view;
    if (kind.orbitOutAndUp) {
        // The orbit camera turning with the craft, 405 feet out at 20 degrees up.
        Type(view, Qt::Key_C, "C", Qt::ShiftModifier);
        ASSERT_TRUE(PumpUntil([&] { return CameraType() == 2; }, 10000));
        for (int i = 0; i < 15; ++i) Type(view, Qt::Key_BracketRight, "]");
        for (int i = 0; i < 10; ++i) Type(view, Qt::Key_Plus, "+");
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        ASSERT_NEAR(G.orbit_distance * 0.037153706, 405.0, 1.0);
        ASSERT_NEAR(G.orbit_elevation * 57.29577951, 20.0, 0.1);
    }
    // Hands off into the ground. The banked craft meets it a wing tip first, and at 300 ft/s that
    // is a crash where it touches: it does not tumble on over the ground.
    double rollAtTouch = 0.0, turned = 0.0, lastPitch = 0.0, lastRoll = 0.0, lowestCamera = 1e9;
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
        if (const auto clearance = CameraClearance()) lowestCamera = std::min(lowestCamera, *clearance);
    });
    const OwnState crash = Own();
    ASSERT_TRUE(crash.exploding);
    EXPECT_EQ(1, crash.surface) << "not on land";
    if (kind.wingFirst) {
        EXPECT_GT(std::fabs(rollAtTouch), 45.0);
        EXPECT_LT(turned, 90.0);
    }
    if (kind.orbitOutAndUp) {
        EXPECT_EQ(2, CameraType());
        EXPECT_GT(lowestCamera, 10.0) << "the orbit camera went below the hills in the descent";
    }

    // Each camera while the blast stands high (it rises over the explosion's first 32 frames and
    // is highest from the 12th to the 20th; the shots, three frames apart, begin after the 10th
    // however fast the frames come), then at 1, 10 and 30 seconds after the crash; the status bar
    // says what happened.
    const int32_t at = crash.clock;
    struct Moment {
        const char* shot;  // in the names of the screenshots
        const char* when;
        std::function<bool(const OwnState&)> reached;
    };
    const Moment moments[] = {
        {"blast", "while the blast rises", [](const OwnState& s) { return s.explosionFrame >= 10; }},
        {"1s", "1 s after the crash", [at](const OwnState& s) { return s.clock >= at + 1000; }},
        {"10s", "10 s after the crash", [at](const OwnState& s) { return s.clock >= at + 10000; }},
        {"30s", "30 s after the crash", [at](const OwnState& s) { return s.clock >= at + 30000; }},
    };
    for (const Moment& moment : moments) {
        ASSERT_TRUE(PumpUntil(
            [&] {
                const OwnState s = Own();
                return !s.present || moment.reached(s);
            },
            60000));
        for (const CameraKey& camera : kCameras) {
            SCOPED_TRACE(std::string(camera.name) + " camera " + moment.when);
            Type(view, camera.key, camera.text, camera.modifiers);
            ASSERT_TRUE(PumpUntil([&] { return CameraType() == camera.type && (camera.text[0] != 'T' || TowerAtTheCraft()); }, 10000));
            ASSERT_TRUE(testsupport::PumpFrames(view, 3));
            const QImage image = view->grabFramebuffer();
            const std::string shot = shots + moment.shot + "-" + camera.name + ".png";
            image.save(QString::fromStdString(shot));
            const ViewShares shown = Shares(image);
            EXPECT_LT(shown.dark, 0.4) << shot;
            EXPECT_LT(shown.light, 0.25) << shot;
            EXPECT_GT(shown.ground, 0.25) << shot;
            // More than one colour: no kind of pixel has the view nearly to itself.
            EXPECT_LT(std::max({shown.dark, shown.light, shown.sky, shown.ground}), 0.9) << shot;
            // The smoke does not fill the upper half.
            const int w = image.width(), h = image.height();
            EXPECT_LT(DarkShare(image, 0, 0, w, h / 2.0), 0.5) << shot;
            // The crash point is in view and black shows around it.
            const std::optional<QPointF> point = CrashPointInView(w, h);
            if (!point) {
                ADD_FAILURE() << "the crash point is behind the eye in " << shot;
                continue;
            }
            EXPECT_TRUE(point->x() > 0.05 * w && point->x() < 0.95 * w && point->y() > 0.05 * h && point->y() < 0.95 * h)
                << "crash point at " << point->x() << ", " << point->y() << " in " << shot;
            EXPECT_GT(DarkShare(image, point->x() - w / 10.0, point->y() - h / 10.0, point->x() + w / 10.0, point->y() + h / 10.0), 0.03)
                << "nothing of the crash at " << point->x() << ", " << point->y() << " in " << shot;
            if (const auto clearance = CameraClearance()) {
                EXPECT_GT(*clearance, 10.0) << "camera below the ground in " << shot;
            }
            // The orbit camera level with the wreck shows the sky above it, or the flash in it.
            if (camera.type == 3 && !kind.orbitOutAndUp) {
                EXPECT_GT(shown.sky + shown.light, 0.1) << shot;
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
    const std::string shots = testsupport::ShotFolder();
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
