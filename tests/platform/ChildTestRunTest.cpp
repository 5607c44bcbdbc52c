// How a test's child process ended, as the parent reports it: a crash names its signal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/ChildTestRun.h"
#include "support/NetworkNamespace.h"

TEST(ChildTestRun, AChildEndedByASignalIsReportedWithThatSignal)
{
    const pid_t child = support::SpawnProcess({"sh", "-c", "ulimit -c 0; kill -SEGV $$"}, {}, true);
    ASSERT_GT(child, 0);
    const int status = support::WaitProcess(child);
    EXPECT_EQ(status, 128 + SIGSEGV);
    testsupport::ChildVerdict verdict;
    verdict.status = status;
    const std::string why = verdict.Why();
    EXPECT_NE(why.find("signal " + std::to_string(SIGSEGV) + ", " + strsignal(SIGSEGV)), std::string::npos) << why;

    const pid_t fine = support::SpawnProcess({"sh", "-c", "exit 3"}, {}, true);
    ASSERT_GT(fine, 0);
    EXPECT_EQ(support::WaitProcess(fine), 3);
}
