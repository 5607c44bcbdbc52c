#pragma once
// The real program on a private copy of the demo data under a virtual X server. A test that needs
// a display runs itself again in a child on a virtual X server of its own (RunUnderXvfb), whatever
// DISPLAY says, then works in its own copy of data/ (DemoCopy), with the window placement kept in
// the scratch folder. It finds the windows of a program it started by that program's process, and
// keeps its screenshots in a folder named for it under the build (ShotFolder).
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "shell/FrameSettings.h"
#include "support/ChildTestRun.h"
#include "support/OffscreenQtApp.h"
#include "support/ScratchDir.h"
#include "support/VirtualDisplay.h"

namespace testsupport {

inline void Pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The bound of a program test's wait for what the program does or shows. A sanitizer build on a
// loaded two-core machine takes seconds for a repaint that takes milliseconds alone, and one pass
// of the event loop can take several of them.
constexpr int kProgramPatienceMs = 120000;

// Pumps until the view has drawn `frames` more frames: a sanitizer build on a busy machine draws a
// few frames a second, so waits are counted in frames, with a generous bound in time.
template <class View>
bool PumpFrames(View* view, int frames, int boundMs = kProgramPatienceMs)
{
    const int target = view->Loop().FramesDrawn() + frames;
    return PumpUntil([&] { return view->Loop().FramesDrawn() >= target; }, boundMs);
}

// The pointer is the stick: held at a fraction of the view's size. At the centre (the default) the
// stick is neutral.
inline void HoldThePointer(QWidget* view, double fx = 0.5, double fy = 0.5)
{
    const QPointF at(view->width() * fx, view->height() * fy);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

// How a run under Xvfb ended: its exit status (not 0 too when the test skipped there or no test
// matched the filter), and why the test skipped (empty when it did not).
struct XvfbVerdict {
    int result = 0;
    std::string skipped;
};

// For a test body not yet on a display of its own: runs the tests matching filter again in a child
// on a virtual X server of their own, with a screen of the given size. A child's skip fails its
// parent: a program test that cannot reach what it checks must not pass.
inline XvfbVerdict RunTestUnderXvfb(const std::string& filter, const std::string& screen = VirtualDisplay::kDefaultScreen)
{
    XvfbVerdict verdict;
    VirtualDisplay display(screen);
    if (!display.Ok()) {
        std::fprintf(stderr, "no virtual X server for %s: %s\n", filter.c_str(), display.Why().c_str());
        verdict.result = 127;
        return verdict;
    }
    const ChildReport report;
    const ScratchDir skip;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::fflush(stdout);
    OutputRelay output;
    const int status = display.Run({self, "--gtest_filter=" + filter, report.Flag()},
                                   {"TOVREK_PROGRAM_TEST_SKIP_FILE=" + skip.File("why")}, output.WriteEnd());
    output.Finish();
    const ChildVerdict child = report.Verdict(status);
    verdict.result = child.Passed() ? 0 : status != 0 ? status : 1;
    if (!child.skipped.empty()) {
        const std::string why = ScratchDir::Read(skip.File("why"));
        verdict.skipped = why.empty() ? child.skipped : why;
    }
    if (!child.Passed()) std::fprintf(stderr, "%s under Xvfb: %s\n", filter.c_str(), child.Why().c_str());
    return verdict;
}

// What the parent says when the run under Xvfb did not pass.
inline std::string XvfbFailure(const XvfbVerdict& verdict)
{
    return verdict.skipped.empty() ? "the run under Xvfb failed (see its output above)"
                                   : "the test could not run under Xvfb: " + verdict.skipped;
}

// Runs the tests matching filter again in a child on a virtual X server; 0 when they ran and passed.
inline int RunUnderXvfb(const std::string& filter) { return RunTestUnderXvfb(filter).result; }

// Under Xvfb: says why the test is about to skip, for the parent's failure message.
inline void SkipUnderXvfb(const std::string& why)
{
    if (const char* skipFile = std::getenv("TOVREK_PROGRAM_TEST_SKIP_FILE")) std::ofstream(skipFile) << why;
}

// Whether a test can have a display of its own: it runs on one, or Xvfb can start one.
inline bool HaveDisplayOrXvfb()
{
    return OnOwnDisplay() || std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

// The first visible window of the process pid whose title matches title (a regular expression),
// looked for until it shows, gaveUp() says there is no use waiting (the program ended), or boundMs
// have passed; its id as xdotool gives it, empty when none showed. The window is known by the
// process that owns it (_NET_WM_PID), so no other program's window of that title can stand in.
template <class GaveUp>
std::string ProgramWindow(pid_t pid, const std::string& title, GaveUp gaveUp, int boundMs = kProgramPatienceMs)
{
    const std::string search = "timeout 1 xdotool search --sync --onlyvisible --all --pid " + std::to_string(pid) +
                               " --name '" + title + "' 2>/dev/null";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (std::chrono::steady_clock::now() < deadline && !gaveUp()) {
        std::string window;
        if (FILE* p = ::popen(search.c_str(), "r")) {
            char buffer[64] = "";
            if (std::fgets(buffer, sizeof buffer, p)) window = buffer;
            ::pclose(p);
        }
        while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
        if (!window.empty()) return window;
    }
    return {};
}

inline std::string ProgramWindow(pid_t pid, const std::string& title, int boundMs = kProgramPatienceMs)
{
    return ProgramWindow(pid, title, [] { return false; }, boundMs);
}

// The folder, under the build, that keeps the running test's screenshots and the files it leaves
// to be looked at, named for the test and made when first asked for; with a closing slash, for a
// name to follow.
inline std::string ShotFolder()
{
    std::string name = "outside-a-test";
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
        if (c == '/') c = '.';
    const std::filesystem::path folder = std::filesystem::path(TOVREK_BINARY_DIR) / "test-shots" / name;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder.string() + "/";
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below a folder and its bytes.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = ReadText(entry.path().string());
    return files;
}

// The Qt application of a program test, made as the program's main() makes its own: the files Qt
// opens by name checked before it starts, numbers in files in the C form, whatever the locale
// QApplication took from the environment.
class ProgramApplication {
public:
    ProgramApplication() { platform::UseCNumericLocale(); }
    ProgramApplication(const ProgramApplication&) = delete;
    ProgramApplication& operator=(const ProgramApplication&) = delete;

private:
    bool m_checked = (CheckFilesOpenedByName(), true);
    int m_argc = 1;
    char m_name[8] = "tovrek";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_application{m_argc, m_argv};
};

// A private copy of data/ that the program runs in, with the plug-in list naming this build's
// plug-ins; the current folder is the copy's until the object goes.
class DemoCopy {
public:
    DemoCopy() : m_data(std::filesystem::path(m_scratch.Path()) / "data")
    {
        std::filesystem::copy(TOVREK_DATA_DIR, m_data, std::filesystem::copy_options::recursive);
        std::ofstream modelcap(m_data / "models" / "modelcap.txt");
        modelcap << TOVREK_PLUGIN_DIR << "/basicjet.so\n" << TOVREK_PLUGIN_DIR << "/gainfcs.so\n";
        modelcap.close();
        std::filesystem::current_path(m_data);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_scratch.Path()));
    }
    ~DemoCopy() { std::filesystem::current_path(m_before); }
    DemoCopy(const DemoCopy&) = delete;
    DemoCopy& operator=(const DemoCopy&) = delete;

    const std::filesystem::path& Data() const { return m_data; }
    const std::string& Scratch() const { return m_scratch.Path(); }

private:
    ScratchDir m_scratch;
    std::filesystem::path m_before = std::filesystem::current_path();
    std::filesystem::path m_data;
};

// Message boxes the program shows, answered and closed so that nothing waits for a user; their
// texts are kept.
class BoxWatcher {
public:
    // answerYes: a question is answered yes; otherwise every box is closed with OK.
    explicit BoxWatcher(bool answerYes = false)
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answerYes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts.push_back(box->text().toStdString());
            box->done(answerYes && box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
        });
        m_timer.start();
    }
    std::vector<std::string> texts;

private:
    QTimer m_timer;
};

}  // namespace testsupport

// The start of a test body that needs a display: unless it runs on a virtual display of its own,
// the test runs again on one under Xvfb and takes that run's verdict (a skip there is a failure
// here). DISPLAY is never used as it stands: it may be a user's desktop, or shared by other tests.
#define TOVREK_RERUN_UNDER_XVFB(filter)                                                  \
    if (!testsupport::OnOwnDisplay()) {                                                  \
        const testsupport::XvfbVerdict verdict = testsupport::RunTestUnderXvfb(filter); \
        EXPECT_EQ(verdict.result, 0) << testsupport::XvfbFailure(verdict);              \
        return;                                                                          \
    }
