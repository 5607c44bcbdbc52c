// The demo as a new user meets it, through the real program's menus under a virtual X server: the
// demo playback opened from the File menu, the Aircraft State dialog cancelled, a recording of the
// demo flight, File > Exit, and scripts/run.sh leaving the checkout as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "support/DemoProgram.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace fs = std::filesystem;
using testsupport::Pump;
using testsupport::PumpUntil;

namespace {

#define RERUN_UNDER_XVFB(name) TOVREK_RERUN_UNDER_XVFB("DemoProgramTest." name)

using testsupport::BoxWatcher;

// Answers the next modal dialog of type T once it is up.
template <class T>
void AnswerNextDialog(std::function<void(T*)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

void ChooseFileInNextDialog(const std::string& path)
{
    AnswerNextDialog<QFileDialog>([path](QFileDialog* dialog) {
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
}

// The menu item reached through the menu bar by its texts (mnemonics and key hints left out).
QAction* MenuItem(CMainFrame& frame, const std::vector<std::string>& path)
{
    auto plain = [](const QString& text) { return text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).trimmed(); };
    QList<QAction*> actions = frame.menuBar()->actions();
    QAction* found = nullptr;
    for (const std::string& step : path) {
        found = nullptr;
        for (QAction* action : actions)
            if (plain(action->text()) == QString::fromStdString(step)) found = action;
        if (!found) return nullptr;
        if (found->menu()) {
            emit found->menu()->aboutToShow();
            actions = found->menu()->actions();
        }
    }
    return found;
}

void Choose(CMainFrame& frame, const std::vector<std::string>& path)
{
    QAction* item = MenuItem(frame, path);
    ASSERT_NE(item, nullptr) << path.back();
    ASSERT_TRUE(item->isEnabled()) << path.back();
    item->trigger();
}

// The pointer is the stick: resting at the centre of the view it holds the craft's trim.
void RestThePointer(CSkerrowView* view)
{
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    QMouseEvent rest(QEvent::MouseMove, centre, view->mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &rest);
}

// Where a craft is and where it heads: world units and the 16-bit heading.
struct Fix {
    int32_t x, y, z, heading;
    double coslat;
};

Fix FixOf(const craft* c) { return {c->Ipos_X, c->Ipos_Y, c->Ipos_Z, c->ang[2], c->coslat}; }

// Distance in feet between two fixes, and their heading difference in degrees.
double FeetApart(const Fix& a, const Fix& b)
{
    const double east = (double(a.x) - b.x) * a.coslat, north = double(a.y) - b.y, up = double(a.z) - b.z;
    return std::sqrt(east * east + north * north + up * up) / 26.91521512;
}
double DegreesApart(const Fix& a, const Fix& b) { return std::abs(int16_t(uint16_t(a.heading - b.heading))) / 182.0444444; }

// The own craft's fix, when there is an own craft.
std::optional<Fix> OwnFix()
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    return G.own_craft ? std::optional<Fix>(FixOf(G.own_craft)) : std::nullopt;
}

// Runs the program until the own craft has flown the given distance: a busy machine (a sanitizer
// build) steps the simulation slower than the clock. False when a minute was not enough.
bool FlyFor(double feet)
{
    const std::optional<Fix> from = OwnFix();
    return from && PumpUntil(
                       [&] {
                           const std::optional<Fix> now = OwnFix();
                           return now && FeetApart(*from, *now) >= feet;
                       },
                       60000);
}

bool IsHill(QRgb p) { return qBlue(p) + 25 < std::min(qRed(p), qGreen(p)); }

int CountHills(const QImage& image)
{
    int n = 0;
    for (int y = image.height() / 2; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) n += IsHill(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The rows of a recording: its numbers, the two "% LAT" and "% LONG" header lines left out.
std::vector<std::vector<double>> Rows(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '%') continue;
        std::istringstream numbers(line);
        std::vector<double> row;
        for (double v; numbers >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// One start of the program on its own copy of the demo data, its message boxes watched.
struct DemoRun {
    // answerYes: the program's questions are answered yes (otherwise every box gets OK).
    explicit DemoRun(bool answerYes = false) : application(argc, argv), boxes(answerYes)
    {
        platform::UseCNumericLocale();
    }
    testsupport::DemoCopy demo;
    int argc = 1;
    char name[8] = "tovrek";
    char* argv[2] = {name, nullptr};
    QApplication application;
    BoxWatcher boxes;
};

}  // namespace

TEST(DemoProgramTest, PlaybackFromTheFileMenuPlaysOverTerrainAndExitSavesTheSettings)
{
    RERUN_UNDER_XVFB("PlaybackFromTheFileMenuPlaysOverTerrainAndExitSavesTheSettings");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    const std::vector<std::string>& boxes = run.boxes.texts;
    const std::string playback = (demo.Data() / "playback" / "demo.ply.ini").string();
    const std::string shot = std::string(TOVREK_BINARY_DIR) + "/tovrek-demo-playback.png";
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        Pump(300);
        Choose(frame, {"Mode", "Playback"});
        ChooseFileInNextDialog(playback);
        Choose(frame, {"File", "Playback Init", "Open..."});
        Pump(300);
        Choose(frame, {"Mode", "START"});
        ASSERT_TRUE(app.View()->IsRunning());
        Pump(4000);
        const QImage frameImage = app.View()->grabFramebuffer();
        frameImage.save(QString::fromStdString(shot));
        // The demo terrain's hills below the horizon, not the blue of water where no tile loaded.
        EXPECT_GT(CountHills(frameImage), frameImage.width() * frameImage.height() / 40) << "see " << shot;
        Choose(frame, {"Mode", "STOP"});
        Pump(200);
        Choose(frame, {"File", "Exit"});
        Pump(200);
        EXPECT_FALSE(frame.isVisible());
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // The settings of the session reach the file although the program worked in another folder.
    const std::string global = testsupport::ReadText((demo.Data() / "userfiles" / "Tovrek_Global.ini").string());
    EXPECT_NE(global.find("Playback Initializtion File=" + playback), std::string::npos) << global;
    EXPECT_NE(global.find("Start-Up Mode=5"), std::string::npos);
    const std::string log = testsupport::ReadText((demo.Data() / "LogFile.txt").string());
    EXPECT_EQ(log.find("Error obtaining the status"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be saved"), std::string::npos) << log;
}

TEST(DemoProgramTest, CancelledAircraftStateLeavesEveryFileAsItWas)
{
    RERUN_UNDER_XVFB("CancelledAircraftStateLeavesEveryFileAsItWas");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    const std::vector<std::string>& boxes = run.boxes.texts;
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    Pump(300);
    auto files = testsupport::Snapshot(demo.Data());
    files.erase((demo.Data() / "LogFile.txt").string());
    bool answered = false;
    AnswerNextDialog<QDialog>([&answered](QDialog* dialog) {
        answered = true;
        dialog->reject();
    });
    Choose(*app.MainFrame(), {"Initialize", "Aircraft State"});
    Pump(300);
    EXPECT_TRUE(answered);
    auto after = testsupport::Snapshot(demo.Data());
    after.erase((demo.Data() / "LogFile.txt").string());
    EXPECT_EQ(after, files);
    EXPECT_TRUE(boxes.empty());
}

TEST(DemoProgramTest, ARecordingOfTheDemoFlightHoldsMovingPositions)
{
    RERUN_UNDER_XVFB("ARecordingOfTheDemoFlightHoldsMovingPositions");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    const std::vector<std::string>& boxes = run.boxes.texts;
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        Pump(300);
        frame.RunCommand(ID_START);
        ASSERT_TRUE(view->IsRunning());
        RestThePointer(view);
        frame.RunCommand(ID_RECORD);
        EXPECT_TRUE(FlyFor(1500));
        frame.RunCommand(ID_STOP);
        Pump(500);
    }
    const std::string path = (demo.Data() / "userfiles" / "RecordData.save.txt").string();
    const auto rows = Rows(testsupport::ReadText(path));
    ASSERT_GE(rows.size(), 10u) << path;
    // Time, north, east, altitude, then the attitude: at 500 ft/s the craft moves along the runway.
    ASSERT_GE(rows.front().size(), 7u);
    ASSERT_EQ(rows.back().size(), rows.front().size());
    EXPECT_GT(rows.back()[0], rows.front()[0]);
    const double moved = std::hypot(rows.back()[1] - rows.front()[1], rows.back()[2] - rows.front()[2]);
    EXPECT_GT(moved, 500.0);
    ASSERT_EQ(boxes.size(), 1u);
    // The message names the file by its whole path, its folder with it.
    EXPECT_EQ(boxes[0], "Recorded data saved to: " + path);
}

TEST(DemoProgramTest, RunScriptLeavesTheCheckoutCleanAndExitSaves)
{
    RERUN_UNDER_XVFB("RunScriptLeavesTheCheckoutCleanAndExitSaves");
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const std::string source = TOVREK_SOURCE_DIR;
    auto status = [&source] {
        std::string text;
        if (FILE* git = ::popen(("git -C '" + source + "' status --porcelain 2>&1").c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, git)) text += buffer;
            ::pclose(git);
        }
        return text;
    };
    const std::string before = status();
    testsupport::ScratchDir home;
    const std::string demo = home.Path() + "/demo";
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.Path().c_str(), 1);
        setenv("TOVREK_DEMO_DIR", demo.c_str(), 1);
        setenv("TOVREK_BUILD_DIR", TOVREK_BINARY_DIR, 1);
        const std::string script = source + "/scripts/run.sh";
        execlp("bash", "bash", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The main window's title names the global settings file once start-up is done.
    const std::string find = "xdotool search --sync --onlyvisible --name 'Tovrek_Global' 2>/dev/null | head -1";
    std::string window;
    for (int i = 0; i < 120 && window.empty(); ++i) {
        if (FILE* p = ::popen(("timeout 1 " + find).c_str(), "r")) {
            char buffer[64] = "";
            if (std::fgets(buffer, sizeof buffer, p)) window = buffer;
            ::pclose(p);
        }
    }
    ASSERT_FALSE(window.empty()) << "the program's window did not appear";
    while (!window.empty() && (window.back() == '\n')) window.pop_back();
    // File > Exit from the keyboard.
    std::system(("xdotool windowfocus --sync " + window + " key --delay 200 alt+f x").c_str());
    int exitStatus = -1;
    for (int i = 0; i < 300 && exitStatus < 0; ++i) {
        int s = 0;
        if (waitpid(child, &s, WNOHANG) == child) exitStatus = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
        else usleep(100000);
    }
    if (exitStatus < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    EXPECT_EQ(exitStatus, 0) << "File > Exit did not end the program";
    EXPECT_EQ(status(), before) << "the run changed the checkout";
    EXPECT_TRUE(fs::exists(demo + "/LogFile.txt"));
    // Written at exit: the program's own form of the settings file has every section.
    EXPECT_NE(testsupport::ReadText(demo + "/userfiles/Tovrek_Global.ini").find("[HUD Section]"), std::string::npos);
}

TEST(DemoProgramTest, ADeletedTerrainTileIsLoggedOnceAndTheFlightGoesOn)
{
    RERUN_UNDER_XVFB("ADeletedTerrainTileIsLoggedOnceAndTheFlightGoesOn");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    // The tile under the start point: the runway stands on water at sea level.
    for (const char* name : {"067_149_0", "067_149_1"}) ASSERT_TRUE(fs::remove(demo.Data() / "terrain" / name));
    const std::string shot = std::string(TOVREK_BINARY_DIR) + "/tovrek-demo-missing-tile.png";
    int32_t startX = 0;
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        Pump(300);
        frame.RunCommand(ID_START);
        ASSERT_TRUE(view->IsRunning());
        RestThePointer(view);
        {
            std::lock_guard<std::recursive_mutex> lock(WorldLock());
            ASSERT_NE(G.own_craft, nullptr);
            startX = G.own_craft->Ipos_X;
        }
        EXPECT_TRUE(FlyFor(1000));
        view->grabFramebuffer().save(QString::fromStdString(shot));
        {
            std::lock_guard<std::recursive_mutex> lock(WorldLock());
            const craft* flown = G.own_craft;
            ASSERT_NE(flown, nullptr);
            EXPECT_EQ(flown->status & kStatusExploding, 0) << "see " << shot;
            // Eastward along the runway, which lies over the water of the missing tile: the craft
            // stands on the runway's surface (3) or the water (2), never on the missing ground.
            EXPECT_GT(flown->Ipos_X - startX, 10000);
            EXPECT_TRUE(flown->surface == 2 || flown->surface == 3) << int(flown->surface);
        }
        frame.RunCommand(ID_STOP);
        Pump(300);
    }
    EXPECT_TRUE(run.boxes.texts.empty()) << run.boxes.texts.front();
    const std::string log = testsupport::ReadText((demo.Data() / "LogFile.txt").string());
    const std::string line = "Terrain tile " + (demo.Data() / "terrain" / "067_149_1").string() + " is missing";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

TEST(DemoProgramTest, ARecordingMadeThroughTheMenusPlaysBackWhereItWasFlown)
{
    RERUN_UNDER_XVFB("ARecordingMadeThroughTheMenusPlaysBackWhereItWasFlown");
    DemoRun run(true);
    const std::vector<std::string>& boxes = run.boxes.texts;
    const std::string shot = std::string(TOVREK_BINARY_DIR) + "/tovrek-demo-played-recording.png";
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CSkerrowView* view = app.View();
    auto viewed = [] {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        return G.view_craft ? std::optional<Fix>(FixOf(G.view_craft)) : std::nullopt;
    };
    Pump(300);
    Choose(frame, {"Mode", "START"});
    ASSERT_TRUE(view->IsRunning());
    RestThePointer(view);
    Pump(1000);
    frame.RunCommand(ID_RECORD);
    const std::optional<Fix> first = viewed();
    EXPECT_TRUE(FlyFor(1500));
    const std::optional<Fix> last = viewed();
    Choose(frame, {"Mode", "STOP"});
    Pump(300);
    ASSERT_TRUE(first && last);

    // Playback mode has no configuration file of its own yet: the recording is offered.
    Choose(frame, {"Mode", "Playback"});
    Pump(300);
    Choose(frame, {"Mode", "START"});
    Pump(500);
    ASSERT_TRUE(view->IsRunning()) << (boxes.empty() ? "" : boxes.back());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Recorded data saved"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1], "Load last data recorded?");

    // At its first row the played craft is where the recording began, at its last where it ended,
    // within the distance of one sample (25 a second at about 550 ft/s).
    const std::optional<Fix> start = viewed();
    frame.RunCommand(ID_PB_END);
    Pump(500);
    const std::optional<Fix> end = viewed();
    view->grabFramebuffer().save(QString::fromStdString(shot));
    ASSERT_TRUE(start && end);
    EXPECT_GT(FeetApart(*first, *last), 500.0);
    EXPECT_LT(FeetApart(*start, *first), 60.0);
    EXPECT_LT(FeetApart(*end, *last), 60.0);
    EXPECT_LT(DegreesApart(*start, *first), 2.0);
    EXPECT_LT(DegreesApart(*end, *last), 2.0);
    Choose(frame, {"Mode", "STOP"});
    Pump(300);
    // The whole flight stayed on the demo terrain: no tile was missing, here or at the origin.
    const std::string log = testsupport::ReadText((run.demo.Data() / "LogFile.txt").string());
    EXPECT_EQ(log.find(" is missing;"), std::string::npos) << log;
}
