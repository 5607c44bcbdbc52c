#pragma once
// Runs a test inside a private network namespace, so multicast tests never touch the host's
// interfaces. The test re-executes its own program (only that test) under `unshare -n` (as root)
// or `unshare -rn` (otherwise); inside, it brings `lo` up and routes 224.0.0.0/4 over it. When
// no namespace can be made the test fails, saying so: it never reaches the host's network.
//
//   TEST(Suite, Name) {
//       TOVREK_IN_NETWORK_NAMESPACE();   // the outer process returns here; the body runs inside
//       ...
//   }
//
// Inside the namespace, SpawnSelf starts further processes of the test program (each its own
// process, same namespace) to run one named test, with extra environment variables.
#include <gtest/gtest.h>

#include "support/ChildTestRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace support {

constexpr const char* kNetnsChildVariable = "TOVREK_NETNS_CHILD";

inline std::string SelfExecutable()
{
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    path[length] = 0;
    return path;
}

// Starts argv[0] (searched on PATH) with the current environment plus extra "NAME=value" entries;
// quiet, its output goes nowhere, else to output when that is a descriptor. Returns the child's
// pid, or -1.
inline pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                          bool quiet = false, int output = -1)
{
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& extra : extraEnv) envStrings.push_back(extra);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& s : args) argp.push_back(s.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    } else if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, output, 2);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the child; kills it when it outlives the timeout. Returns its exit status (0..255),
// 128 + the signal that ended it (testsupport::StatusText names it), or -1 when it outlived the
// timeout or could not be waited for.
inline int WaitProcess(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline int RunProcess(const std::vector<std::string>& argv, bool quiet = false)
{
    pid_t pid = SpawnProcess(argv, {}, quiet);
    return pid < 0 ? -1 : WaitProcess(pid);
}

inline std::string CurrentTestFilter()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Starts this test program again (same namespace) to run the one test named by filter.
inline pid_t SpawnSelf(const std::string& filter, const std::vector<std::string>& extraEnv)
{
    return SpawnProcess({SelfExecutable(), "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"},
                        extraEnv);
}

inline bool InNetworkNamespaceChild()
{
    const char* value = std::getenv(kNetnsChildVariable);
    return value && std::strcmp(value, "1") == 0;
}

enum class NamespaceOutcome { RunHere, Done };

inline std::vector<std::string> UnshareCommand()
{
    if (::geteuid() == 0) return {"unshare", "-n", "--"};
    return {"unshare", "-rn", "--"};
}

// In the outer process: runs the current test again under `unshare` (ending in "--"), with
// childVariable=1 in its environment, and takes its verdict (what names the namespaces in the
// messages). A test inside that skipped, or did not run, fails here.
inline NamespaceOutcome RunCurrentTestUnder(std::vector<std::string> unshare, const char* childVariable,
                                            const std::string& what)
{
    std::vector<std::string> probe = unshare;
    probe.push_back("true");
    if (RunProcess(probe, true) != 0) {
        ADD_FAILURE() << "no " << what << " can be made here (`" << probe[0] << " " << probe[1]
                      << "` failed); the test runs only inside one";
        return NamespaceOutcome::Done;
    }
    const testsupport::ChildReport report;
    unshare.push_back(SelfExecutable());
    unshare.push_back("--gtest_filter=" + CurrentTestFilter());
    unshare.push_back("--gtest_also_run_disabled_tests");
    unshare.push_back(report.Flag());
    std::fflush(stdout);
    testsupport::OutputRelay output;
    pid_t pid = SpawnProcess(unshare, {std::string(childVariable) + "=1"}, false, output.WriteEnd());
    if (pid < 0) {
        ADD_FAILURE() << "could not start the test inside a " << what;
        return NamespaceOutcome::Done;
    }
    const int status = WaitProcess(pid, std::chrono::seconds(120));
    output.Finish();
    const testsupport::ChildVerdict verdict = report.Verdict(status);
    EXPECT_TRUE(verdict.Passed()) << "inside its " << what << ", " << verdict.Why();
    return NamespaceOutcome::Done;
}

// In the outer process: runs the current test in a new namespace and takes its verdict (Done).
// Inside: sets up lo and returns RunHere.
inline NamespaceOutcome EnterNetworkNamespace()
{
    if (InNetworkNamespaceChild()) {
        if (RunProcess({"ip", "link", "set", "lo", "up"}) != 0 ||
            RunProcess({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"}) != 0) {
            ADD_FAILURE() << "could not bring lo up with a multicast route inside the namespace";
            return NamespaceOutcome::Done;
        }
        return NamespaceOutcome::RunHere;
    }
    return RunCurrentTestUnder(UnshareCommand(), kNetnsChildVariable, "private network namespace");
}

}  // namespace support

#define TOVREK_IN_NETWORK_NAMESPACE()                                                          \
    do {                                                                                       \
        if (::support::EnterNetworkNamespace() == ::support::NamespaceOutcome::Done) return;  \
    } while (0)
