#pragma once
// Running the real program in a test: the test runs itself again under xvfb-run when there is no
// display, on a private copy of the demo data with the demo plug-ins, and pumps the Qt event loop
// while the program works.
#include <QApplication>
#include <QElapsedTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline void Pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the named test again in a child under xvfb-run; its exit status is the verdict.
inline int RunUnderXvfb(const std::string& filter)
{
    const pid_t child = fork();
    if (child == 0) {
        // Mesa and Xlib keep allocations until the process ends; they are not this program's.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string filterArg = "--gtest_filter=" + filter;
        execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self.c_str(), filterArg.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How the run under Xvfb ended: its exit status, and why it skipped (empty when it did not).
struct XvfbVerdict {
    int result = 0;
    std::string skipped;
};

// For a test body without a display: runs the test under Xvfb, where a skip is passed back
// through a file (SkipUnderXvfb).
inline XvfbVerdict RunTestUnderXvfb(const std::string& filter)
{
    const std::string skipFile = std::string(TOVREK_BINARY_DIR) + "/tovrek-xvfb-skipped.txt";
    std::remove(skipFile.c_str());
    setenv("TOVREK_PROGRAM_TEST_SKIP_FILE", skipFile.c_str(), 1);
    XvfbVerdict verdict;
    verdict.result = RunUnderXvfb(filter);
    verdict.skipped = ReadFile(skipFile);
    return verdict;
}

// Tells the parent why the run under Xvfb skipped.
inline void SkipUnderXvfb(const std::string& why)
{
    if (const char* skipFile = std::getenv("TOVREK_PROGRAM_TEST_SKIP_FILE")) std::ofstream(skipFile) << why;
}

// A copy of the demo data in scratch/data whose plug-in list names the built demo plug-ins.
inline std::filesystem::path CopyDemoData(const std::string& scratch)
{
    const std::filesystem::path data = scratch + "/data";
    std::filesystem::copy(TOVREK_DATA_DIR, data, std::filesystem::copy_options::recursive);
    std::ofstream modelcap(data / "models" / "modelcap.txt");
    modelcap << TOVREK_PLUGIN_DIR << "/basicjet.so\n" << TOVREK_PLUGIN_DIR << "/gainfcs.so\n";
    return data;
}

}  // namespace testsupport
