// The demo as a new user meets it, through the real program's menus under a virtual X server: the
// demo playback opened from the File menu, the Aircraft State dialog cancelled, a recording of the
// demo flight, File > Exit, and scripts/run.sh leaving the checkout as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "datablocks/CBPlayBack.h"
#include "manager/CodeBlocks.h"
#include "platform/Locale.h"
#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowApp.h"
#include "shell/SkerrowView.h"
#include "shell/dialogs/AircraftStateDlg.h"
#include "shell/dialogs/VideoOptionsDlg.h"
#include "support/DemoFlight.h"
#include "support/DemoProgram.h"
#include "support/MenuSteps.h"
#include "support/ModalAnswer.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace fs = std::filesystem;
using testsupport::Pump;
using testsupport::PumpUntil;

namespace {

#define RERUN_UNDER_XVFB(name) TOVREK_RERUN_UNDER_XVFB("DemoProgramTest." name)

using testsupport::BoxWatcher;
using testsupport::Choose;
using testsupport::ChooseFileInNextDialog;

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

// The demo's land, the green lowland around the airfield and the hills beyond: blue below both red
// and green, unlike the water, the sky and the haze.
bool IsLand(QRgb p) { return qBlue(p) + 10 < std::min(qRed(p), qGreen(p)); }

int CountLand(const QImage& image)
{
    int n = 0;
    for (int y = image.height() / 2; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) n += IsLand(image.pixel(x, y)) ? 1 : 0;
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
    explicit DemoRun(bool answerYes = false) : boxes(answerYes) {}
    testsupport::DemoCopy demo;
    testsupport::ProgramApplication application;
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
    const std::string shot = testsupport::ShotFolder() + "playback.png";
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        ASSERT_TRUE(testsupport::WaitUntilUp(frame));
        Choose(frame, {"Mode", "Playback"});
        ChooseFileInNextDialog(playback);
        Choose(frame, {"File", "Playback Init", "Open..."});
        Pump(300);
        Choose(frame, {"Mode", "START"});
        ASSERT_TRUE(app.View()->IsRunning());
        ASSERT_TRUE(testsupport::PumpFrames(app.View(), 60)) << "the view stopped drawing";
        const QImage frameImage = app.View()->grabFramebuffer();
        frameImage.save(QString::fromStdString(shot));
        // The demo terrain's land below the horizon, not the blue of water where no tile loaded.
        EXPECT_GT(CountLand(frameImage), frameImage.width() * frameImage.height() / 40) << "see " << shot;
        Choose(frame, {"Mode", "STOP"});
        ASSERT_TRUE(PumpUntil([&] { return !app.View()->IsRunning(); }, 60000)) << "STOP did not end the run";
        Choose(frame, {"File", "Exit"});
        EXPECT_TRUE(PumpUntil([&] { return !frame.isVisible(); }, 60000)) << "File > Exit left the window open";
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

TEST(DemoProgramTest, AStartRemovesWhatAProgramKilledWhileSavingLeft)
{
    RERUN_UNDER_XVFB("AStartRemovesWhatAProgramKilledWhileSavingLeft");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(::getppid());
    const std::filesystem::path userfiles = demo.Data() / "userfiles";
    // The folders of the settings file, the configurations, the program file and the airport tiles.
    const std::vector<std::filesystem::path> gone = {
        userfiles / (".Tovrek_Global.ini.saving-" + dead + "-0"),
        userfiles / ("..Tovrek_Global.ini.saving-" + dead + "-0.tmp" + dead + ".1"),
        userfiles / (".Demo.sim.ini.tmp" + dead + ".4"),
        demo.Data() / (".Tovrek.ini.saving-" + dead + "-2"),
        demo.Data() / "ports" / (".067_149.p.tmp" + dead + ".0"),
    };
    const std::vector<std::filesystem::path> kept = {
        userfiles / (".Tovrek_Global.ini.saving-" + live + "-0"),
        userfiles / ("Tovrek_Global.ini.saving-" + dead + "-0"),
    };
    for (const auto& path : gone) std::ofstream(path) << "[Half";
    for (const auto& path : kept) std::ofstream(path) << "[Half";
    {
        // The start-up sweeps before the window shows.
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
    }
    for (const auto& path : gone) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    const std::string log = testsupport::ReadText((demo.Data() / "LogFile.txt").string());
    EXPECT_NE(log.find("Removed " + gone.front().string() + ", left by a save"), std::string::npos) << log;
}

// The geometry archive's old temporary name holding a FIFO, then a link to a file elsewhere: each
// start comes up with its window, writes the archive and leaves the FIFO and the file linked to as
// they were. The FIFO has a reader, so that a write into it shows instead of holding start-up.
TEST(DemoProgramTest, StartUpNeverWritesTheArchiveThroughItsOldTemporaryName)
{
    RERUN_UNDER_XVFB("StartUpNeverWritesTheArchiveThroughItsOldTemporaryName");
    DemoRun run;
    const std::string ser = (run.demo.Data() / "craft" / "demo_jet.txt.ser").string();
    const std::string beside = ser + ".tmp";
    const std::string other = run.demo.Scratch() + "/elsewhere.txt";
    std::ofstream(other) << "someone else's\n";
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a FIFO" : "a link");
        std::filesystem::current_path(run.demo.Data());  // where the program is started
        std::filesystem::remove(ser);
        std::filesystem::remove(beside);
        int reader = -1;
        if (pipe) {
            ASSERT_EQ(::mkfifo(beside.c_str(), 0600), 0);
            reader = ::open(beside.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
        } else {
            ASSERT_EQ(::symlink(other.c_str(), beside.c_str()), 0);
        }
        {
            CSkerrowApp app("tovrek");
            ASSERT_TRUE(app.InitInstance());
            EXPECT_TRUE(PumpUntil([&] { return app.MainFrame()->isVisible(); }, 60000)) << "no window";
        }
        struct stat st {};
        ASSERT_EQ(::lstat(ser.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_GT(st.st_size, 0);
        ASSERT_EQ(::lstat(beside.c_str(), &st), 0);
        EXPECT_EQ(pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode), true);
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the archive was written into the FIFO";
            ::close(reader);
        }
        EXPECT_EQ(testsupport::ReadText(other), "someone else's\n");
    }
    EXPECT_TRUE(run.boxes.texts.empty()) << run.boxes.texts.front();
}

TEST(DemoProgramTest, CancelledAircraftStateLeavesEveryFileAsItWas)
{
    RERUN_UNDER_XVFB("CancelledAircraftStateLeavesEveryFileAsItWas");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    const std::vector<std::string>& boxes = run.boxes.texts;
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(testsupport::WaitUntilUp(*app.MainFrame()));
    auto files = testsupport::Snapshot(demo.Data());
    files.erase((demo.Data() / "LogFile.txt").string());
    bool answered = false;
    testsupport::AnswerModal<CAircraftStateDlg>([&answered](CAircraftStateDlg& dialog) {
        answered = true;
        dialog.reject();
    });
    Choose(*app.MainFrame(), {"Initialize", "Aircraft State"});
    EXPECT_TRUE(PumpUntil([&answered] { return answered; }, 10000));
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
        ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
        frame.RunCommand(ID_RECORD);
        EXPECT_TRUE(FlyFor(1500));
        EXPECT_TRUE(testsupport::StopTheRun(frame));
    }
    const std::string path = (demo.Data() / "userfiles" / "RecordData.save.txt").string();
    const auto rows = Rows(testsupport::ReadText(path));
    ASSERT_GE(rows.size(), 10u) << path;
    // Time, north, east, altitude, then the attitude: at 675 ft/s the craft moves along the runway.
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
    ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0) << "xdotool is not installed";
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
    // The main window's title names the global settings file once start-up is done (the script
    // ends in the program itself, so the window is the child's).
    const std::string window = testsupport::ProgramWindow(child, "Tovrek_Global");
    if (window.empty()) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the program's window did not appear";
    }
    // File > Exit from the keyboard.
    std::system(("xdotool windowfocus --sync " + window + " key --delay 200 alt+f x").c_str());
    // Saving and, in the sanitizer build, the leak check at exit take their time on a loaded machine.
    int exitStatus = -1;
    for (int i = 0; i < testsupport::kProgramPatienceMs / 100 && exitStatus < 0; ++i) {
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
    // Saved at exit, but nothing was changed: the settings file is as the demo has it.
    EXPECT_EQ(testsupport::ReadText(demo + "/userfiles/Tovrek_Global.ini"),
              testsupport::ReadText(std::string(TOVREK_DATA_DIR) + "/userfiles/Tovrek_Global.ini"));
}

TEST(DemoProgramTest, ATermSignalDuringARecordedRunWritesTheRecordingAndSavesTheSettings)
{
    RERUN_UNDER_XVFB("ATermSignalDuringARecordedRunWritesTheRecordingAndSavesTheSettings");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    const std::string recording = (demo.Data() / "userfiles" / "RecordData.save.txt").string();
    const std::string global = (demo.Data() / "userfiles" / "Tovrek_Global.ini").string();
    ASSERT_EQ(testsupport::ReadText(global).find("\nType=1"), std::string::npos) << "the demo's own camera";
    // The recording of an earlier session: replaced only once the new one is whole.
    const std::string earlier = "% LAT 1\n% LONG 2\n0\t1\t2\t\n";
    std::ofstream(recording) << earlier;
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
        frame.RunCommand(ID_RECORD);
        frame.RunCommand(ID_TRAILVIEW);   // a setting changed in the session, for the exit to save
        ASSERT_TRUE(FlyFor(500));
        EXPECT_EQ(testsupport::ReadText(recording), earlier) << "switching recording on kept the earlier one";
        // As a logout or `kill` sends it, while the program waits in its event loop as main's does.
        QTimer::singleShot(0, &frame, [] { ::kill(::getpid(), SIGTERM); });
        QTimer::singleShot(120000, &frame, [] { QCoreApplication::exit(1); });   // should the signal be lost
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(frame.isVisible());
        EXPECT_FALSE(view->IsRunning());
    }
    const auto rows = Rows(testsupport::ReadText(recording));
    ASSERT_GE(rows.size(), 10u);
    for (const auto& row : rows) ASSERT_EQ(row.size(), rows.front().size());
    EXPECT_TRUE(run.boxes.texts.empty()) << "nobody may be there to answer: " << run.boxes.texts.front();
    EXPECT_NE(testsupport::ReadText(global).find("[Camera Section]\nType=1\n"), std::string::npos)
        << "the settings were not saved";
    const std::string log = testsupport::ReadText((demo.Data() / "LogFile.txt").string());
    EXPECT_NE(log.find("Signal 15 (Terminated)"), std::string::npos) << log;
    EXPECT_NE(log.find("Recorded data saved to: "), std::string::npos) << log;
}

// The recording's own name taken by a folder: its write at STOP fails, as on a full disk.
void BlockTheRecording(const std::string& recording)
{
    fs::create_directories(recording);
    std::ofstream(recording + "/keep") << "x";
}

// The files of a folder whose names start so.
std::vector<std::string> FilesStartingWith(const fs::path& folder, const std::string& start)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(start, 0) == 0) found.push_back(entry.path().string());
    return found;
}

TEST(DemoProgramTest, ATermSignalAfterAFailedRecordingWritesItUnderANewNameAndEnds)
{
    RERUN_UNDER_XVFB("ATermSignalAfterAFailedRecordingWritesItUnderANewNameAndEnds");
    DemoRun run;
    const fs::path userfiles = run.demo.Data() / "userfiles";
    const std::string recording = (userfiles / "RecordData.save.txt").string();
    BlockTheRecording(recording);
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
        frame.RunCommand(ID_RECORD);
        ASSERT_TRUE(FlyFor(500));
        frame.RunCommand(ID_STOP);
        PumpUntil([&] { return !run.boxes.texts.empty(); }, 10000);
        ASSERT_EQ(run.boxes.texts.size(), 1u);
        EXPECT_EQ(run.boxes.texts[0].rfind("Could not open file for Recording: ", 0), 0u) << run.boxes.texts[0];
        QTimer::singleShot(0, &frame, [] { ::kill(::getpid(), SIGTERM); });
        QTimer::singleShot(120000, &frame, [] { QCoreApplication::exit(1); });   // should the exit wait for an answer
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(frame.isVisible());
    }
    EXPECT_EQ(run.boxes.texts.size(), 1u) << "nobody may be there to answer: " << run.boxes.texts.back();
    const std::string log = testsupport::ReadText((run.demo.Data() / "LogFile.txt").string());
    const std::vector<std::string> rescued = FilesStartingWith(userfiles, "RecordData.unsaved-");
    ASSERT_EQ(rescued.size(), 1u) << log;
    const auto rows = Rows(testsupport::ReadText(rescued[0]));
    ASSERT_GE(rows.size(), 5u);
    EXPECT_NE(log.find("could not be written were saved to: " + rescued[0]), std::string::npos) << log;
}

// The offer's Save Recording As opens in the configuration's folder though the playback opened
// since has made its own folder the current one, and a name typed without an extension is saved
// as a recording that the playback dialogs show.
TEST(DemoProgramTest, ExitAfterAFailedRecordingOffersToWriteItElsewhere)
{
    RERUN_UNDER_XVFB("ExitAfterAFailedRecordingOffersToWriteItElsewhere");
    DemoRun run(true);
    const std::vector<std::string>& boxes = run.boxes.texts;
    const fs::path userfiles = run.demo.Data() / "userfiles";
    BlockTheRecording((userfiles / "RecordData.save.txt").string());
    const std::string elsewhere = (userfiles / "kept.save.txt").string();
    std::string dialogFolder;
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
        frame.RunCommand(ID_RECORD);
        ASSERT_TRUE(FlyFor(500));
        frame.RunCommand(ID_STOP);
        PumpUntil([&] { return boxes.size() == 1; }, 10000);
        ASSERT_EQ(boxes.size(), 1u);
        Choose(frame, {"Mode", "Playback"});
        ChooseFileInNextDialog((run.demo.Data() / "playback" / "demo.ply.ini").string());
        Choose(frame, {"File", "Playback Init", "Open..."});
        ASSERT_TRUE(fs::equivalent(fs::current_path(), run.demo.Data() / "playback"));
        testsupport::AnswerModal<QFileDialog>([&dialogFolder](QFileDialog& dialog) {
            dialogFolder = dialog.directory().absolutePath().toStdString();
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText("kept");
            static_cast<QDialog&>(dialog).accept();
        });
        QTimer::singleShot(120000, &frame, [] { QCoreApplication::exit(1); });
        QTimer::singleShot(0, &frame, [&frame] { Choose(frame, {"File", "Exit"}); });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(frame.isVisible());
    }
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(dialogFolder, userfiles, ec)) << "the dialog opened in " << dialogFolder;
    ASSERT_EQ(boxes.size(), 3u);   // the failure, the question, the file written
    EXPECT_NE(boxes[1].find("Exiting drops it."), std::string::npos) << boxes[1];
    EXPECT_EQ(boxes[2], "Recorded data saved to: " + elsewhere);
    EXPECT_GE(Rows(testsupport::ReadText(elsewhere)).size(), 5u);
}

TEST(DemoProgramTest, ATermSignalWhileADialogIsOpenCancelsItAndEndsTheProgram)
{
    RERUN_UNDER_XVFB("ATermSignalWhileADialogIsOpenCancelsItAndEndsTheProgram");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    const std::string global = (demo.Data() / "userfiles" / "Tovrek_Global.ini").string();
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        ASSERT_TRUE(testsupport::WaitUntilUp(frame));
        frame.RunCommand(ID_TRAILVIEW);   // a setting changed in the session, for the exit to save
        bool open = false;
        testsupport::AnswerModal<CAircraftStateDlg>([&open](CAircraftStateDlg&) {
            if (open) return;
            open = true;
            ::kill(::getpid(), SIGTERM);   // the user is away: the dialog is left as it stands
        });
        QTimer::singleShot(120000, &frame, [] { QCoreApplication::exit(1); });   // should the dialog stay
        Choose(frame, {"Initialize", "Aircraft State"});
        EXPECT_TRUE(open);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(frame.isVisible());
    }
    EXPECT_NE(testsupport::ReadText(global).find("[Camera Section]\nType=1\n"), std::string::npos)
        << "the settings were not saved";
}

TEST(DemoProgramTest, TheProgramEndsOnATermSignalAsOnExitAndKeepsTheLogOfTheSessionBefore)
{
    RERUN_UNDER_XVFB("TheProgramEndsOnATermSignalAsOnExitAndKeepsTheLogOfTheSessionBefore");
    ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0) << "xdotool is not installed";
    testsupport::DemoCopy demo;
    const std::string data = demo.Data().string();
    testsupport::ScratchDir home;
    std::ofstream(data + "/LogFile.txt") << "the session that was killed\n";
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.Path().c_str(), 1);
        execl(TOVREK_PROGRAM, "tovrek", static_cast<char*>(nullptr));
        _exit(127);
    }
    int exitStatus = -1;
    auto ended = [&] {
        int s = 0;
        if (exitStatus < 0 && waitpid(child, &s, WNOHANG) == child)
            exitStatus = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return exitStatus >= 0;
    };
    // The main window's title names the global settings file once start-up is done.
    const bool shown = !testsupport::ProgramWindow(child, "Tovrek_Global", ended).empty();
    if (!shown) {
        if (!ended()) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        FAIL() << "the program's window did not appear (exit status " << exitStatus << ")";
    }
    ::kill(child, SIGTERM);
    for (int i = 0; i < 300 && !ended(); ++i) usleep(100000);
    if (exitStatus < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    EXPECT_EQ(exitStatus, 0) << "SIGTERM did not end the program as File > Exit does";
    // Nothing was changed in the session: the exit's save leaves the settings file as it was.
    EXPECT_EQ(testsupport::ReadText(data + "/userfiles/Tovrek_Global.ini"),
              testsupport::ReadText(std::string(TOVREK_DATA_DIR) + "/userfiles/Tovrek_Global.ini"));
    EXPECT_EQ(testsupport::ReadText(data + "/LogFile.previous.txt"), "the session that was killed\n");
    EXPECT_NE(testsupport::ReadText(data + "/LogFile.txt").find("Signal 15"), std::string::npos);
}

TEST(DemoProgramTest, ADeletedTerrainTileIsLoggedOnceAndTheFlightGoesOn)
{
    RERUN_UNDER_XVFB("ADeletedTerrainTileIsLoggedOnceAndTheFlightGoesOn");
    DemoRun run;
    const testsupport::DemoCopy& demo = run.demo;
    // The tile under the start point: the runway stands on water at sea level.
    for (const char* name : {"067_149_0", "067_149_1"}) ASSERT_TRUE(fs::remove(demo.Data() / "terrain" / name));
    const std::string shot = testsupport::ShotFolder() + "missing-tile.png";
    int32_t startX = 0;
    {
        CSkerrowApp app("tovrek");
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.MainFrame();
        CSkerrowView* view = app.View();
        ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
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
            // Eastward along the runway, which lies over the water of the missing tile: the surface
            // under the craft is the runway's (3) or the water (2), never the missing ground.
            EXPECT_GT(flown->Ipos_X - startX, 10000);
            EXPECT_TRUE(flown->surface == 2 || flown->surface == 3) << int(flown->surface);
        }
        EXPECT_TRUE(testsupport::StopTheRun(frame));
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
    const std::string shot = testsupport::ShotFolder() + "played-recording.png";
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CSkerrowView* view = app.View();
    auto viewed = [] {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        return G.view_craft ? std::optional<Fix>(FixOf(G.view_craft)) : std::nullopt;
    };
    ASSERT_TRUE(testsupport::WaitUntilUp(frame));
    Choose(frame, {"Mode", "START"});
    ASSERT_TRUE(view->IsRunning());
    testsupport::HoldThePointer(view);   // the stick neutral
    EXPECT_TRUE(FlyFor(500));            // under way when the recording begins
    frame.RunCommand(ID_RECORD);
    const std::optional<Fix> first = viewed();
    EXPECT_TRUE(FlyFor(1500));
    const std::optional<Fix> last = viewed();
    Choose(frame, {"Mode", "STOP"});
    ASSERT_TRUE(PumpUntil([view] { return !view->IsRunning(); }, 60000));
    ASSERT_TRUE(first && last);

    // Playback mode has no configuration file of its own yet: the recording is offered.
    Choose(frame, {"Mode", "Playback"});
    Pump(300);
    Choose(frame, {"Mode", "START"});
    ASSERT_TRUE(PumpUntil([view] { return view->IsRunning(); }, 60000)) << (boxes.empty() ? "" : boxes.back());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Recorded data saved"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1], "Load last data recorded?");

    // At its first row the played craft is where the recording began, at its last where it ended,
    // within the distance of one sample (25 a second at about 550 ft/s).
    const std::optional<Fix> start = viewed();
    auto* playback = dynamic_cast<CBPlayBack*>(view->GetCodeBlocks()->GetPlaybackBlock());
    ASSERT_NE(playback, nullptr);
    frame.RunCommand(ID_PB_END);
    // A step takes the playback to its end time, a frame after it places the craft there.
    ASSERT_TRUE(PumpUntil([&] { return G.play_time == playback->EndTime(); }, 60000))
        << "the playback time " << G.play_time << " did not reach the end, " << playback->EndTime();
    ASSERT_TRUE(testsupport::PumpFrames(view, 2)) << "the view stopped drawing";
    const std::optional<Fix> end = viewed();
    view->grabFramebuffer().save(QString::fromStdString(shot));
    ASSERT_TRUE(start && end);
    EXPECT_GT(FeetApart(*first, *last), 500.0);
    EXPECT_LT(FeetApart(*start, *first), 60.0);
    EXPECT_LT(FeetApart(*end, *last), 60.0);
    EXPECT_LT(DegreesApart(*start, *first), 2.0);
    EXPECT_LT(DegreesApart(*end, *last), 2.0);
    Choose(frame, {"Mode", "STOP"});
    ASSERT_TRUE(PumpUntil([view] { return !view->IsRunning(); }, 60000));
    // The whole flight stayed on the demo terrain: no tile was missing, here or at the origin.
    const std::string log = testsupport::ReadText((run.demo.Data() / "LogFile.txt").string());
    EXPECT_EQ(log.find(" is missing;"), std::string::npos) << log;
}

// A recording accepted at START in Playback, the demo's playback file open and the charts shown,
// plays on after OK in the video options, and the playback file stays as it was (its charts of
// the demo's second jet, which the recording lacks, and their titles among it). Save As with a
// bare name writes a playback file the Open dialog lists.
TEST(DemoProgramTest, AnAcceptedRecordingStaysLoadedAndThePlaybackFileKeepsItsCharts)
{
    RERUN_UNDER_XVFB("AnAcceptedRecordingStaysLoadedAndThePlaybackFileKeepsItsCharts");
    DemoRun run(true);
    const std::vector<std::string>& boxes = run.boxes.texts;
    const fs::path folder = run.demo.Data() / "playback";
    const std::string file = (folder / "demo.ply.ini").string();
    const std::string before = testsupport::ReadText(file);
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CSkerrowView* view = app.View();
    ASSERT_TRUE(testsupport::StartTheDemoFlight(frame, view));
    frame.RunCommand(ID_RECORD);
    ASSERT_TRUE(FlyFor(500));
    Choose(frame, {"Mode", "STOP"});
    ASSERT_TRUE(PumpUntil([view] { return !view->IsRunning(); }, 60000));
    Choose(frame, {"Mode", "Playback"});
    ChooseFileInNextDialog(file);
    Choose(frame, {"File", "Playback Init", "Open..."});
    Choose(frame, {"Indicators", "Charts"});
    CCodeBlocks* blocks = view->GetCodeBlocks();
    ASSERT_EQ(blocks->GetDisplayChartsBlock()->IsWindowVisible(), 1);
    auto* playback = dynamic_cast<CBPlayBack*>(blocks->GetPlaybackBlock());
    ASSERT_NE(playback, nullptr);
    auto playsTheRecording = [playback] {
        const std::string recording = "RecordData.save.txt";
        const std::string& path = playback->m_entities.empty() ? recording : playback->m_entities[0].Path;
        return playback->m_entities.size() == 1 && path.size() > recording.size() &&
               path.compare(path.size() - recording.size(), recording.size(), recording) == 0;
    };

    for (const char* step : {"accepted at START", "after OK in Configure > Video Capture"}) {
        SCOPED_TRACE(step);
        Choose(frame, {"Mode", "START"});
        ASSERT_TRUE(PumpUntil([view] { return view->IsRunning(); }, 60000)) << (boxes.empty() ? "" : boxes.back());
        EXPECT_TRUE(playsTheRecording()) << playback->m_entities.size() << " entities, the first "
                                         << (playback->m_entities.empty() ? "" : playback->m_entities[0].Path);
        Choose(frame, {"Mode", "STOP"});
        ASSERT_TRUE(PumpUntil([view] { return !view->IsRunning(); }, 60000));
        EXPECT_EQ(testsupport::ReadText(file), before);
        testsupport::AnswerModal<CVideoOptionsDlg>([](CVideoOptionsDlg& d) { d.QDialog::accept(); });
        Choose(frame, {"Configure", "Video Capture"});
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Load last data recorded?");

    testsupport::AnswerModal<QFileDialog>([](QFileDialog& dialog) {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText("mine");
        static_cast<QDialog&>(dialog).accept();
    });
    Choose(frame, {"File", "Playback Init", "Save As..."});
    EXPECT_TRUE(fs::exists(folder / "mine.ply.ini"));
    EXPECT_FALSE(fs::exists(folder / "mine"));
    EXPECT_EQ(testsupport::ReadText(file), before);
}

// A new user's first flight: START pressed with the mouse on its button, the view resized, the
// canopy lost.
TEST(DemoProgramTest, StartFromItsButtonHoldsTheStickAndTheHudStaysWholeAndSaysWhenItHides)
{
    RERUN_UNDER_XVFB("StartFromItsButtonHoldsTheStickAndTheHudStaysWholeAndSaysWhenItHides");
    DemoRun run;
    const std::string shots = testsupport::ShotFolder() + "hud-";
    CSkerrowApp app("tovrek");
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CSkerrowView* view = app.View();
    ASSERT_TRUE(testsupport::WaitUntilUp(frame));

    // The pointer is on the START button, never in the view: the stick stays neutral.
    QToolButton* start = nullptr;
    for (QObject* o : frame.CommandAction(ID_START)->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(o)) start = button;
    ASSERT_NE(start, nullptr);
    start->click();
    ASSERT_TRUE(view->IsRunning());
    ASSERT_TRUE(PumpUntil([] { return G.frame_count > 20; }, 20000));
    EXPECT_EQ(G.stick_roll, 0.0f);
    EXPECT_EQ(G.stick_pitch, 0.0f);
    // The first move inside the view takes the stick.
    testsupport::HoldThePointer(view, 0.75, 0.5);
    ASSERT_TRUE(PumpUntil([] { return G.stick_roll > 0.2f; }, 60000));
    testsupport::HoldThePointer(view);   // the stick neutral

    // The orbit camera's HUD at the default window and a smaller one, for a look.
    ASSERT_TRUE(G.eye.external);
    view->grabFramebuffer().save(QString::fromStdString(shots + "default.png"));
    frame.resize(526, 326);
    ASSERT_TRUE(PumpUntil([&] { return G.view_width == view->width() && G.view_width < 500; }, 60000));
    const int32_t frames = G.frame_count;
    ASSERT_TRUE(PumpUntil([&] { return G.frame_count > frames + 5; }, 60000));
    view->grabFramebuffer().save(QString::fromStdString(shots + "small.png"));

    // The canopy goes: the HUD hides, and the status bar and the log say why; "h" does not
    // bring it back.
    {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        ASSERT_NE(G.own_craft, nullptr);
        G.own_craft->release |= 1;
    }
    ASSERT_TRUE(PumpUntil([&] { return frame.PaneText(0) == "Canopy lost: HUD hidden"; }, 60000)) << frame.PaneText(0).toStdString();
    for (int i = 0; i < 2; ++i) {
        const int mode = G.hud_mode;
        QKeyEvent h(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, QStringLiteral("h"));
        QApplication::sendEvent(view, &h);
        // The key toggles the HUD mode; the frames drawn after it still leave the symbology out.
        ASSERT_TRUE(PumpUntil([&] { return G.hud_mode != mode; }, 60000)) << "the HUD key was not taken";
        ASSERT_TRUE(testsupport::PumpFrames(view, 2)) << "the view stopped drawing";
        EXPECT_EQ(G.hud_parts & 1, 0);
    }
    EXPECT_EQ(frame.PaneText(0), "Canopy lost: HUD hidden");
    // Ground service repairs it.
    {
        std::lock_guard<std::recursive_mutex> lock(WorldLock());
        ASSERT_NE(G.own_craft, nullptr);
        G.own_craft->damage &= ~1u;
    }
    ASSERT_TRUE(PumpUntil([&] { return frame.PaneText(0) == "Ready"; }, 60000)) << frame.PaneText(0).toStdString();
    ASSERT_TRUE(testsupport::StopTheRun(frame));

    const std::string log = testsupport::ReadText((run.demo.Data() / "LogFile.txt").string());
    const std::string lost = "The canopy of the viewed craft is lost";
    ASSERT_NE(log.find(lost), std::string::npos) << log;
    EXPECT_EQ(log.find(lost), log.rfind(lost)) << log;
    EXPECT_NE(log.find("The canopy of the viewed craft is repaired"), std::string::npos) << log;
}
