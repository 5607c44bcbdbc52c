/*
 * Checks how messages travel through the reporter: Report, LogLine and ShowProgressText each put a
 * line in the log file, and message texts also go to a shared window history and to whichever UI
 * port is installed. On the UI thread the port is reached directly, while calls from other threads
 * leave their UI work in a queue that the test runs by hand. The log file, time source, history
 * and port are global state, so the fixture sets up the first three and each test chooses its port
 * before it logs. The last tables cover the plain string helpers that split paths and name lists.
 */
#include "engine/MessageReporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "engine/UiPort.h"
#include "support/FakeUiPort.h"

namespace {

// tm_year counts from 1900 and tm_mon from zero, so 107 and 10 give 2007/11. Hour 21 and minute 4
// print run together as 2104, which is the prefix the expected log texts below spell out.
std::tm FixedTime()
{
    std::tm when{};
    when.tm_year = 2007 - 1900;
    when.tm_mon = 10;
    when.tm_mday = 4;
    when.tm_hour = 21;
    when.tm_min = 4;
    when.tm_sec = 58;
    return when;
}

// Binary mode keeps the bytes as they are on disk, since the tests compare line ends too. A file
// that can't be opened reads as an empty string, not as an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A log file of its own in the build tree, with the fixed time, closed afterwards.
class LogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of each other's log. Tests
        // within one process reuse the same name, one after the other.
        path = std::string(TOVREK_BINARY_DIR) + "/reporter_log_" + std::to_string(::getpid()) + ".txt";
        ASSERT_TRUE(OpenLogFile(path));
        SetLogTimeSource(FixedTime);
        // The history is one instance for the whole process, so lines from an earlier test would
        // otherwise show up in the exact comparisons.
        CMessageWindowHistory::Instance().Clear();
    }
    void TearDown() override
    {
        CloseLogFile();
        // Dropping the fixed clock here keeps it from leaking into tests that don't use this
        // fixture.
        SetLogTimeSource(nullptr);
        std::remove(path.c_str());
    }
    std::string path;
};

}  // namespace

TEST(MessageReporter, LogPrefixFormat)
{
    EXPECT_EQ(FormatLogPrefix(FixedTime()), "2007/11/04:2104:58 :: ");
}

using MessageReporterKinds = LogFixture;

TEST_F(MessageReporterKinds, EachKindShowsItsBoxAndReturnsTheAnswer)
{
    // A style of -1 marks a kind that shows no box; answer is what the fake port is told to reply,
    // expected is what Report must return.
    struct Case { int kind; int style; int answer; int expected; };
    // Kinds outside the known range, here 8 and -3, fall back to the same exclamation box as kinds
    // 0 and 1.
    const Case cases[] = {
        {0, kMbOk | kMbIconExclamation, kIdOk, kIdOk},
        {1, kMbOk | kMbIconExclamation, kIdOk, kIdOk},
        {2, kMbOk | kMbIconInformation, kIdOk, kIdOk},
        {3, kMbOk | kMbIconInformation, kIdOk, kIdOk},
        {4, kMbYesNoCancel | kMbIconQuestion, kIdCancel, kIdCancel},
        {5, kMbYesNo | kMbIconQuestion, kIdNo, kIdNo},
        {6, kMbOkCancel | kMbIconQuestion, kIdCancel, kIdCancel},
        {7, -1, kIdNo, 1},  // no box: the queued answer stays unused
        {8, kMbOk | kMbIconExclamation, kIdOk, kIdOk},
        {-3, kMbOk | kMbIconExclamation, kIdOk, kIdOk},
    };
    for (const Case& c : cases) {
        FakeUiPort port;
        FakeUiPort::Installed installed(port);
        port.answers.push_back(c.answer);
        CMessageReporter reporter;
        EXPECT_EQ(reporter.Report(c.kind, 3, 0, "text ", "detail"), c.expected) << "kind " << c.kind;
        if (c.style < 0) {
            EXPECT_TRUE(port.boxes.empty()) << "kind " << c.kind;
        } else {
            // This must be a fatal check, because the next lines index the first box.
            ASSERT_EQ(port.boxes.size(), 1u) << "kind " << c.kind;
            EXPECT_EQ(port.boxes[0].style, c.style) << "kind " << c.kind;
            EXPECT_EQ(port.boxes[0].text, "text detail");
        }
        // The window text doesn't depend on the kind: even kind 7, which shows no box, leaves its
        // message there.
        EXPECT_EQ(port.window, "\nMESSAGE>> text detail\n") << "kind " << c.kind;
    }
}

TEST_F(MessageReporterKinds, EmptyTextOrDetailShowsTheOtherAlone)
{
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    CMessageReporter reporter;
    reporter.Report(1, 3, 0, "only text", "");
    reporter.Report(1, 3, 0, "", "only detail");
    ASSERT_EQ(port.boxes.size(), 2u);
    EXPECT_EQ(port.boxes[0].text, "only text");
    EXPECT_EQ(port.boxes[1].text, "only detail");
    EXPECT_EQ(ReadFile(path), "2007/11/04:2104:58 :: only text\n2007/11/04:2104:58 :: only detail\n");
}

TEST(MessageReporter, NoPortAnswersOkAndStillLogs)
{
    SetUiPort(nullptr);
    CMessageWindowHistory::Instance().Clear();
    CMessageReporter reporter;
    // Kind 4 would offer yes, no and cancel, yet with nobody to ask the result is OK. The text
    // "ab" below also shows that Report joins its two parts without adding a blank.
    EXPECT_EQ(reporter.Report(4, 3, 0, "a", "b"), kIdOk);
    EXPECT_EQ(CMessageWindowHistory::Instance().Text(), "\nMESSAGE>> ab\n");
}

using MessageReporterLog = LogFixture;

TEST_F(MessageReporterLog, LineIsWrittenByteForByteAndFlushedAtOnce)
{
    LogLine("first line");
    // Read while the file is still open: every line must be on disk when LogLine returns.
    EXPECT_EQ(ReadFile(path), "2007/11/04:2104:58 :: first line\n");
    LogLine(std::string("second"));
    // An empty message still makes a line: the prefix with its trailing blank, then the newline.
    LogLine("");
    EXPECT_EQ(ReadFile(path),
              "2007/11/04:2104:58 :: first line\n2007/11/04:2104:58 :: second\n2007/11/04:2104:58 :: \n");
}

TEST_F(MessageReporterLog, OpeningTheLogStartsTheFileAfresh)
{
    LogLine("old run");
    // Opening the same path again while it is open drops what was written, so only the second run
    // remains.
    ASSERT_TRUE(OpenLogFile(path));
    LogLine("new run");
    EXPECT_EQ(ReadFile(path), "2007/11/04:2104:58 :: new run\n");
}

TEST_F(MessageReporterLog, LinesLoggedBeforeTheWindowAreInItsHistory)
{
    SetUiPort(nullptr);
    LogLine("early one");
    LogLine("early two");
    // The window opened later shows everything logged so far, then what follows.
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    // Installing a port replays nothing by itself; the history is handed over here. That is why
    // the splash text below holds only "late", while the window holds all three messages.
    port.MessageWindowAppend(CMessageWindowHistory::Instance().Text());
    LogLine("late");
    EXPECT_EQ(port.window, "\nMESSAGE>> early one\n\nMESSAGE>> early two\n\nMESSAGE>> late\n");
    EXPECT_EQ(CMessageWindowHistory::Instance().Text(), port.window);
    EXPECT_EQ(port.splash, std::vector<std::string>{"late"});
}

TEST_F(MessageReporterLog, HistoryKeepsTheNewestMessagesWithinItsBound)
{
    SetUiPort(nullptr);
    const std::string line(1000, 'x');
    // Ten thousand messages of over 1000 characters come to about 10 MB, enough to push the oldest
    // ones out. The x right after the number makes the searches below exact: "0x" after the
    // message mark matches message 0 but not message 10.
    for (int i = 0; i < 10000; ++i) LogLine(std::to_string(i) + line);
    const std::string history = CMessageWindowHistory::Instance().Text();
    EXPECT_LE(history.size(), CMessageWindowHistory::kMaxBytes);
    EXPECT_NE(history.find("\nMESSAGE>> 9999x"), std::string::npos);
    EXPECT_EQ(history.find("\nMESSAGE>> 0x"), std::string::npos);
    // rfind with position 0 looks only at the very start, so this holds only if trimming removes
    // whole messages and never cuts one in half.
    EXPECT_EQ(history.rfind("\nMESSAGE>> ", 0), 0u) << "the history starts at a message";
    // The log file keeps every line.
    EXPECT_NE(ReadFile(path).find(":: 0x"), std::string::npos);
}

// The log line holds the title, then its detail (a file's path), a blank between, never glued.
TEST_F(MessageReporterLog, ProgressLogsTextThenDetailApartAndShowsBothLines)
{
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    // The title already ends in a blank and the log shows just one before the path. With no
    // detail, the second call's trailing blank is gone from the log line.
    ShowProgressText("Loading ... ", "/data/playback/lead.save.txt");
    ShowProgressText("Configuring chart data ... ", "");
    ShowProgressText("", "Reallocating memory ...");
    EXPECT_EQ(ReadFile(path), "2007/11/04:2104:58 :: Loading ... /data/playback/lead.save.txt\n"
                              "2007/11/04:2104:58 :: Configuring chart data ...\n"
                              "2007/11/04:2104:58 :: Reallocating memory ...\n");
    ASSERT_EQ(port.progress.size(), 3u);
    // The port gets the title with its trailing blank intact, unlike the log line.
    EXPECT_EQ(port.progress[0], "Loading ... |/data/playback/lead.save.txt");
    EXPECT_TRUE(port.progressVisible);
    HideProgressText();
    EXPECT_FALSE(port.progressVisible);
}

TEST_F(MessageReporterLog, ReportFromAnotherThreadLogsAtOnceWithoutWaitingForTheUi)
{
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    port.answers.push_back(kIdNo);
    std::recursive_mutex worldLock;

    // The UI thread holds the world lock and waits for the worker: a Report that waited for
    // the UI thread would never return.
    std::lock_guard<std::recursive_mutex> hold(worldLock);
    // The async policy forces a real second thread; the default policy may defer the call, and
    // wait_for would then never report ready.
    auto result = std::async(std::launch::async, [] {
        CMessageReporter reporter;
        return reporter.Report(5, 3, 0, "from the tick", "");
    });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The queued answer is No, but the worker gets 1, because the box hasn't been shown when
    // Report returns.
    EXPECT_EQ(result.get(), 1);
    EXPECT_EQ(ReadFile(path), "2007/11/04:2104:58 :: from the tick\n");
    EXPECT_TRUE(port.Boxes().empty());

    // The box, the window text and the splash text arrive when the UI thread runs its queue.
    EXPECT_EQ(port.RunPosted(), 2);
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].style, kMbYesNo | kMbIconQuestion);
    EXPECT_EQ(port.window, "\nMESSAGE>> from the tick\n");
}

TEST_F(MessageReporterLog, LinesFromManyThreadsNeverInterleave)
{
    SetUiPort(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) LogLine("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    std::istringstream lines(ReadFile(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // A line torn by another thread would lack the prefix at its start or upset the total of 4
        // times 200 lines checked below.
        EXPECT_EQ(line.rfind("2007/11/04:2104:58 :: thread ", 0), 0u) << line;
    }
    EXPECT_EQ(count, 800);
}

TEST(MessageReporter, PathSplitting)
{
    struct Case { const char* path; const char* folder; const char* name; };
    // The cut falls after the last slash of either sort, and the folder keeps that slash, so
    // folder plus name gives back the path in each row. "dir/sub/c.txt" splits into "dir/sub/" and
    // "c.txt".
    const Case cases[] = {
        {"a\\b\\c.txt", "a\\b\\", "c.txt"},
        {"c.txt", "", "c.txt"},
        {"", "", ""},
        {"a\\b\\", "a\\b\\", ""},
        {"\\c.txt", "\\", "c.txt"},
        {"dir/sub/c.txt", "dir/sub/", "c.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMessageReporter::GetFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(CMessageReporter::GetFileName(c.path), c.name) << c.path;
    }
}

TEST(MessageReporter, SplitProfileList)
{
    struct Case {
        // Built with an explicit size, since a plain literal would end at its first NUL. The
        // length passed along may be shorter than the buffer: with 4 of 7 bytes, A and B are found
        // and C is not.
        std::string buffer;
        int length;
        int count;
        std::vector<std::string> list;
    };
    // A result of 0 must leave the caller's list alone, so "keep" survives; any names found
    // replace it. The not-found text counts only as an exact match, and one more letter makes it
    // an ordinary name.
    const std::vector<std::string> untouched{"keep"};
    const Case cases[] = {
        {std::string("A\0B\0\0", 5), 5, 2, {"A", "B"}},
        {std::string("KEY NOT FOUND\0", 14), 14, 0, untouched},
        {std::string("KEY NOT FOUND", 13), 13, 0, untouched},  // no NUL inside the length
        {std::string("KEY NOT FOUNDX\0", 15), 15, 1, {"KEY NOT FOUNDX"}},
        {std::string("\0A\0", 3), 3, 0, untouched},
        {std::string("A\0B\0C\0\0", 7), 4, 2, {"A", "B"}},  // stops at length
        {std::string("AB", 2), 2, 1, {"AB"}},              // unterminated last name
        {std::string("A\0\0B\0\0", 6), 6, 1, {"A"}},         // stops at the empty name
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = untouched;
        EXPECT_EQ(CMessageReporter::SplitProfileList(c.buffer.data(), c.length, list), c.count);
        EXPECT_EQ(list, c.list);
    }
}

namespace {

// A splash screen that processes pending events while it shows its text, and so runs a queued
// LogLine on the UI thread in the middle of another.
class EventPumpingPort : public FakeUiPort {
public:
    void SplashText(const std::string& text) override
    {
        // The base call comes first so that "outer" is recorded ahead of "inner". Only "outer"
        // triggers another LogLine, which ends the nesting after one level.
        FakeUiPort::SplashText(text);
        if (text == "outer") LogLine("inner");
    }
};

}  // namespace

TEST_F(MessageReporterLog, LogLineMayRunAgainFromInsideTheWindowUpdate)
{
    EventPumpingPort port;
    FakeUiPort::Installed installed(port);
    // The thread holds its own share of the promise, so the promise outlives this scope if the
    // wait below times out.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    // The worker plays the UI thread, so a deadlock shows as a timeout rather than a hung test.
    std::thread([done, &port] {
        // Must come before LogLine, so that the port takes this thread for the UI thread and the
        // splash update runs inside the call instead of being queued.
        port.SetUiThread();
        LogLine("outer");
        done->set_value();
    }).detach();
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The outer line comes first because it is already in the file when the window update starts
    // the inner call.
    EXPECT_EQ(ReadFile(path), "2007/11/04:2104:58 :: outer\n2007/11/04:2104:58 :: inner\n");
    EXPECT_EQ(port.splash, (std::vector<std::string>{"outer", "inner"}));
}
