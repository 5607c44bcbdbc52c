#pragma once
// Tests of the real program need an X display. Without one, the test runs its own binary again,
// filtered to itself, under xvfb-run, and takes the child's exit status as its verdict; a child
// that skips leaves its reason in a file the parent reads back.
//
//   if (!std::getenv("DISPLAY")) {
//       const testsupport::XvfbVerdict v = testsupport::RerunUnderXvfb("Suite.Test");
//       if (!v.skipped.empty()) GTEST_SKIP() << v.skipped;
//       EXPECT_EQ(v.exitCode, 0) << "the run under Xvfb failed (see its output above)";
//       return;
//   }
//   ... in the child: testsupport::NoteXvfbSkip(why); GTEST_SKIP() << why;
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct XvfbVerdict {
    int exitCode = 0;
    std::string skipped;  // why the child (or the parent, without xvfb-run) skipped
};

inline XvfbVerdict RerunUnderXvfb(const std::string& filter)
{
    XvfbVerdict verdict;
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        verdict.skipped = "no xvfb-run";
        return verdict;
    }
    const std::string skipFile = std::filesystem::temp_directory_path().string() + "/tovrek-xvfb-skip-" +
                                 std::to_string(::getpid()) + ".txt";
    std::remove(skipFile.c_str());
    const pid_t child = fork();
    if (child == 0) {
        setenv("TOVREK_XVFB_SKIP_FILE", skipFile.c_str(), 1);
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
    verdict.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::ifstream in(skipFile);
    std::stringstream text;
    text << in.rdbuf();
    if (verdict.exitCode == 0) verdict.skipped = text.str();
    std::remove(skipFile.c_str());
    return verdict;
}

// In the child: tells the parent why this test skipped.
inline void NoteXvfbSkip(const std::string& why)
{
    if (const char* file = std::getenv("TOVREK_XVFB_SKIP_FILE")) std::ofstream(file) << why;
}

}  // namespace testsupport
