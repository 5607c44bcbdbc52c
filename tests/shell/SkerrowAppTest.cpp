// The command line, the log files and the signals that end the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/MessageReporter.h"
#include "engine/UiPort.h"
#include "shell/SkerrowApp.h"
#include "shell/ShellSeams.h"
#include "support/DefaultSignals.h"
#include "support/ModalAnswer.h"
#include "support/OffscreenQtApp.h"
#include "support/ScratchDir.h"

namespace {

TEST(SkerrowAppTest, CommandLineOptions)
{
    struct Case {
        const char* line;
        int debug;
        int level;
        int noCharts;
    };
    const Case cases[] = {
        {"/opt/tovrek/tovrek", 0, 11, 0},
        {"/opt/tovrek/tovrek -debug_level_05", 1, 5, 0},
        {"tovrek -debug_level_07 -debug_level_03", 1, 3, 0},
        {"tovrek -debug_level_5", 1, 11, 0},
        {"tovrek -no_charts -debug", 1, 11, 1},
        {"-debug", 0, 11, 0},  // position 0 is the program path, never an option
    };
    for (const Case& c : cases) {
        const CommandLineOptions options = ParseCommandLine(c.line);
        EXPECT_EQ(options.debug, c.debug) << c.line;
        EXPECT_EQ(options.debugLevel, c.level) << c.line;
        EXPECT_EQ(options.noCharts, c.noCharts) << c.line;
    }
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Works in a scratch folder, where the application makes its log.
struct InScratchFolder {
    InScratchFolder() { std::filesystem::current_path(dir.Path()); }
    ~InScratchFolder() { std::filesystem::current_path(before); }
    testsupport::ScratchDir dir;
    std::filesystem::path before = std::filesystem::current_path();
};

TEST(SkerrowAppTest, TheLogOfTheSessionBeforeIsKeptBesideTheNewOne)
{
    testsupport::OffscreenQtApp();
    InScratchFolder folder;
    folder.dir.Write("LogFile.txt", "the session that was killed\n");
    folder.dir.Write("LogFile.previous.txt", "two sessions ago\n");
    {
        CSkerrowApp app("tovrek");
        LogLine("this session");
    }
    EXPECT_EQ(ReadText(folder.dir.File("LogFile.previous.txt")), "the session that was killed\n");
    const std::string log = ReadText(folder.dir.File("LogFile.txt"));
    EXPECT_NE(log.find("this session"), std::string::npos) << log;
    EXPECT_EQ(log.find("killed"), std::string::npos) << log;
}

// Where "LogFile.previous.txt" cannot be made (a folder stands there), the last session's log is
// kept under the next free name and the new log says where; a link at the log's name goes aside
// so too, never followed. The trace's name holding a link (symbolic or hard) to another file is
// refused with its reason, and the file linked to stays as it was.
TEST(SkerrowAppTest, TheLastLogIsKeptUnderAFreeNameAndLinksAreRefused)
{
    testsupport::OffscreenQtApp();
    struct Row {
        const char* what;
        bool logIsLink;
        const char* trace;  // "symbolic" or "hard": how Debug.txt links to the other file
        const char* traceRefused;
    } rows[] = {
        {"a log, a symbolic link as the trace", false, "symbolic", "\" is a symbolic link, which is not followed"},
        {"a link as the log, a hard link as the trace", true, "hard",
         "\" is a hard link to another file, which is not emptied"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        InScratchFolder folder;
        const std::string other = folder.dir.Write("other.txt", "someone else's\n");
        ASSERT_EQ(::mkdir(folder.dir.File("LogFile.previous.txt").c_str(), 0700), 0);
        folder.dir.Write("LogFile.previous.txt/kept", "");
        folder.dir.Write("LogFile.previous-2.txt", "taken\n");
        const std::string log = folder.dir.File("LogFile.txt"), trace = folder.dir.File("Debug.txt");
        if (row.logIsLink) ASSERT_EQ(::symlink(other.c_str(), log.c_str()), 0);
        else folder.dir.Write("LogFile.txt", "the session before\n");
        ASSERT_EQ(std::string(row.trace) == "hard" ? ::link(other.c_str(), trace.c_str())
                                                   : ::symlink(other.c_str(), trace.c_str()),
                  0);
        CMessageWindowHistory::Instance().Clear();
        {
            CSkerrowApp app("tovrek -debug");
            LogLine("this session");
        }
        const std::string kept = folder.dir.File("LogFile.previous-3.txt");
        EXPECT_EQ(ReadText(kept), row.logIsLink ? "someone else's\n" : "the session before\n");
        EXPECT_EQ(std::filesystem::is_symlink(kept), row.logIsLink);
        EXPECT_EQ(ReadText(folder.dir.File("LogFile.previous-2.txt")), "taken\n");
        EXPECT_TRUE(std::filesystem::exists(folder.dir.File("LogFile.previous.txt/kept")));
        const std::string newLog = ReadText(log);
        EXPECT_NE(newLog.find("\"LogFile.previous.txt\" could not be made; the last session's log is kept as \"" +
                              kept + "\""),
                  std::string::npos)
            << newLog;
        EXPECT_NE(newLog.find("\"" + trace + row.traceRefused + ": no trace is written"), std::string::npos)
            << newLog;
        EXPECT_NE(newLog.find("this session"), std::string::npos) << newLog;
        EXPECT_EQ(ReadText(other), "someone else's\n");
    }
}

// The signal comes to the window thread from the thread that watches for it: events are served
// until it has, for a generous while.
bool WaitUntilEnding(const CSkerrowApp& app)
{
    QElapsedTimer waited;
    waited.start();
    while (!app.IsEndingOnSignal() && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return app.IsEndingOnSignal();
}

TEST(SkerrowAppTest, ASignalToEndIsTakenOnTheWindowThreadAndBoxesAreOnlyLogged)
{
    testsupport::OffscreenQtApp();
    InScratchFolder folder;
    const testsupport::DefaultSignals defaults({SIGTERM, SIGINT, SIGHUP});
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        ASSERT_EQ(::sigaction(signal, nullptr, &before), 0);
        {
            CSkerrowApp app("tovrek");
            ASSERT_FALSE(app.IsEndingOnSignal());
            ASSERT_EQ(::kill(::getpid(), signal), 0);   // the process lives on: the handler only notes it
            ASSERT_TRUE(WaitUntilEnding(app));
            // Nobody may be there to answer: a box is answered as cancelled, without waiting.
            EXPECT_EQ(app.MessageBox("Recorded data saved to: x", kMbOk | kMbIconInformation), kIdOk);
            EXPECT_EQ(app.MessageBox("Write it to another file first?", kMbYesNo | kMbIconQuestion), kIdNo);
            EXPECT_EQ(app.MessageBox("Save?", kMbYesNoCancel | kMbIconQuestion), kIdCancel);
        }
        EXPECT_NE(ReadText(folder.dir.File("LogFile.txt")).find("Signal " + std::to_string(signal)), std::string::npos);
        // Once the application has gone, the signal has its earlier effect again.
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, before.sa_handler);
    }
    // One ignored by whoever started the program (nohup) stays ignored while it runs.
    ASSERT_NE(std::signal(SIGHUP, SIG_IGN), SIG_ERR);
    {
        CSkerrowApp app("tovrek");
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
}

// Start-up, before the main window exists, raises a box and nobody answers it: a signal cancels
// it (a close alone would not end a box without Cancel), and nothing after waits for a choice.
TEST(SkerrowAppTest, ASignalDuringStartUpCancelsTheBoxThatIsUp)
{
    testsupport::OffscreenQtApp();
    InScratchFolder folder;
    const testsupport::DefaultSignals defaults({SIGTERM});
    struct Case {
        int style;
        int answer;
    };
    const Case cases[] = {
        {kMbOk | kMbIconExclamation, kIdOk},
        {kMbOkCancel | kMbIconQuestion, kIdCancel},
        {kMbYesNo | kMbIconQuestion, kIdNo},
        {kMbYesNoCancel | kMbIconQuestion, kIdCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        CSkerrowApp app("tovrek");
        app.ShowSplash();
        bool sent = false;
        testsupport::AnswerModal<QMessageBox>(
            [&sent](QMessageBox&) {
                if (!sent) ::kill(::getpid(), SIGTERM);   // the box is left up as it stands
                sent = true;
            },
            20000);
        EXPECT_EQ(app.MessageBox("Could not find the craft geometry configuration file: x", c.style), c.answer);
        EXPECT_TRUE(sent) << "no box was shown";
        EXPECT_TRUE(app.IsEndingOnSignal());
        // A file dialog of the rest of start-up would wait for a choice nobody may make.
        int fileDialogs = 0;
        QTimer refuse;
        QObject::connect(&refuse, &QTimer::timeout, [&fileDialogs] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                ++fileDialogs;
                dialog->reject();
            }
        });
        refuse.start(50);
        EXPECT_EQ(app.OpenFileDialog("Open Playback File", folder.dir.Path(), "*.txt"), "");
        EXPECT_EQ(fileDialogs, 0);
    }
}

// A box raised during start-up is not left behind the splash, which stays on top of every window.
TEST(SkerrowAppTest, TheSplashStepsAsideWhileABoxIsUp)
{
    testsupport::OffscreenQtApp();
    InScratchFolder folder;
    CSkerrowApp app("tovrek");
    app.ShowSplash();
    const auto splash = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<CSplashDlg*>(w)) return w;
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_NE(splash(), nullptr);
    ASSERT_TRUE(splash()->isVisible());
    bool hiddenWhileUp = false;
    testsupport::AnswerModal<QMessageBox>([&](QMessageBox& box) {
        hiddenWhileUp = !splash()->isVisible();
        box.accept();
    });
    app.MessageBox("Colud not get status of Playback Data File: x", kMbOk | kMbIconExclamation);
    EXPECT_TRUE(hiddenWhileUp);
    EXPECT_TRUE(splash()->isVisible()) << "the splash comes back until start-up ends";
    app.DestroySplash();
}

}  // namespace
