// The signals that end the program: a second one ends it at once while the window thread is stuck
// in the orderly exit of the first (a repeated hang-up never does), and one that comes while a box
// of the real program's start-up is up ends it as File > Exit does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/MessageReporter.h"
#include "shell/ExitSignals.h"
#include "support/DefaultSignals.h"
#include "support/DemoProgram.h"
#include "support/OffscreenQtApp.h"
#include "support/ScratchDir.h"

namespace {

std::string Named(int signal) { return "Signal " + std::to_string(signal) + " (" + strsignal(signal) + ")"; }

// Waits until the file holds text, for a generous while.
bool WaitForText(const std::string& path, const std::string& text)
{
    QElapsedTimer waited;
    waited.start();
    while (testsupport::ReadText(path).find(text) == std::string::npos && waited.elapsed() < 30000)
        QThread::msleep(5);
    return testsupport::ReadText(path).find(text) != std::string::npos;
}

// The process of a death test: the first signal asks for the orderly exit, which sticks on the
// window thread; from there the others are sent, each once the watcher has logged the one before.
// Returns only when the process outlived them all.
void StickInTheExitOf(const std::string& log, const std::vector<int>& sent)
{
    testsupport::OffscreenQtApp();
    OpenLogFile(log);
    bool taken = false;
    CExitSignals exitSignals([&](int) {
        if (taken) return;   // once: the exit sticks in its first call
        taken = true;
        for (size_t i = 1; i < sent.size(); ++i) {
            ::kill(::getpid(), sent[i]);
            if (!WaitForText(log, Named(sent[i]) + " while the program was ending on " + Named(sent[0]))) return;
        }
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
    ::kill(::getpid(), sent[0]);
    QElapsedTimer waited;
    waited.start();
    while (!taken && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

struct StuckExit {
    const char* name;
    std::vector<int> sent;   // the first asks for the orderly exit
    int endsOf;
    std::vector<std::string> logged;   // in this order
};

void PrintTo(const StuckExit& c, std::ostream* out) { *out << c.name; }

// Each case in a test of its own: a death test's process runs its test's body again up to it.
class ExitSignalsStuckTest : public ::testing::TestWithParam<StuckExit> {};

TEST_P(ExitSignalsStuckTest, ASecondSignalEndsTheProgramAtOnceWhileTheExitIsStuck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const StuckExit& c = GetParam();
    // In the test's process and in the death test's: the program keeps a signal ignored that its
    // starter ignored, and that is not what is checked here.
    const testsupport::DefaultSignals defaults({SIGTERM, SIGINT, SIGHUP});
    const std::string log = testsupport::ShotFolder() + "exit-signals-" + c.name + ".log";
    std::remove(log.c_str());
    EXPECT_EXIT(StickInTheExitOf(log, c.sent), ::testing::KilledBySignal(c.endsOf), "");
    const std::string text = testsupport::ReadText(log);
    size_t at = 0;
    for (const std::string& line : c.logged) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "not logged in order: " << line << "\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ExitSignalsStuckTest,
    ::testing::Values(
        StuckExit{"TermThenInt", {SIGTERM, SIGINT}, SIGINT,
                  {Named(SIGINT) + " while the program was ending on " + Named(SIGTERM) +
                   ": it ends now, without waiting for the run to stop or the settings to be saved."}},
        // A hung-up terminal's shell passes its hang-up on: a second one is only noted.
        StuckExit{"HupTwiceThenTerm", {SIGHUP, SIGHUP, SIGTERM}, SIGTERM,
                  {Named(SIGHUP) + " while the program was ending on " + Named(SIGHUP) + ": the orderly exit goes on.",
                   Named(SIGTERM) + " while the program was ending on " + Named(SIGHUP) + ": it ends now"}}),
    [](const ::testing::TestParamInfo<StuckExit>& info) { return std::string(info.param.name); });

// Waits for the child's exit, at most boundMs; -1 when it is still running.
int WaitForExit(pid_t child, int boundMs)
{
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (exited >= 0) {
        pollfd ready{exited, POLLIN, 0};
        ::poll(&ready, 1, boundMs);
        ::close(exited);
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Started in an empty folder, the program finds no craft geometry list and says so in a box while
// its splash is up: a SIGTERM then ends it as File > Exit would, with nobody there to answer.
TEST(ExitSignalsTest, ATermSignalWhileAStartUpBoxIsUpEndsTheProgram)
{
    TOVREK_RERUN_UNDER_XVFB("ExitSignalsTest.ATermSignalWhileAStartUpBoxIsUpEndsTheProgram");
    ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0) << "xdotool is needed to see the box";
    const testsupport::DefaultSignals defaults({SIGTERM});   // for the program started below
    testsupport::ScratchDir scratch;
    const std::string empty = scratch.Path() + "/empty", home = scratch.Path() + "/home";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(home);
    const pid_t child = fork();
    if (child == 0) {
        if (::chdir(empty.c_str()) != 0) _exit(126);
        setenv("HOME", home.c_str(), 1);
        execl(TOVREK_PROGRAM, "tovrek", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The box is the program's one window titled just so while it is up (the splash steps aside
    // for it).
    const bool shown = !testsupport::ProgramWindow(child, "^Tovrek$").empty();
    if (!shown) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "the start-up box did not appear";
    }
    ::kill(child, SIGTERM);
    const int exitStatus = WaitForExit(child, 10000);
    if (exitStatus < 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    EXPECT_EQ(exitStatus, 0) << "-1: still running 10 s after SIGTERM";
    // The box was answered by the signal: its text reaches the log after the signal's line.
    const std::string log = testsupport::ReadText(empty + "/LogFile.txt");
    const size_t signal = log.find("Signal 15 (Terminated)");
    ASSERT_NE(signal, std::string::npos) << log;
    EXPECT_NE(log.find("Could not find the craft geometry configuration file", signal), std::string::npos) << log;
}

}  // namespace
