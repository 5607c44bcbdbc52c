#pragma once
// Tests of this program run again in a child process (under a virtual X server, in a private
// namespace): their verdict and their output. A child whose test skipped, or whose filter matched
// no test, exits 0 as one that passed; its XML report tells them apart, so neither passes for the
// parent.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "support/ScratchDir.h"

namespace testsupport {

// A child's status as WaitProcess and VirtualDisplay::Run give it, in words that name the signal
// that ended it.
inline std::string StatusText(int status)
{
    if (status < 0) return "no exit status (it never ran, or outlived its time and was killed)";
    std::string text = "exit status " + std::to_string(status);
    if (status > 128 && status < 128 + NSIG)
        text += " (ended by signal " + std::to_string(status - 128) + ", " + strsignal(status - 128) + ")";
    return text;
}

struct ChildVerdict {
    int status = 0;       // exit status, 128 + the signal that ended it, -1 when it never ran
    bool reported = false;
    int ran = 0;          // tests the report lists as run
    std::string skipped;  // what the first skipped test said

    bool Passed() const { return status == 0 && reported && ran > 0 && skipped.empty(); }
    // Why it did not pass, for the parent's failure message.
    std::string Why() const
    {
        if (status != 0) return "it failed with " + StatusText(status) + "; its output is above";
        if (!reported) return "it wrote no test report";
        if (ran == 0) return "no test matched its filter";
        if (!skipped.empty()) return "it could not reach what it checks and skipped: " + skipped;
        return {};
    }
};

// Where a child's report goes: a file of its own, so runs side by side never read each other's.
class ChildReport {
public:
    std::string Flag() const { return "--gtest_output=xml:" + Path(); }
    std::string Path() const { return m_scratch.File("report.xml"); }

    ChildVerdict Verdict(int status) const
    {
        ChildVerdict verdict;
        verdict.status = status;
        const std::string xml = ScratchDir::Read(Path());
        verdict.reported = xml.find("<testsuites") != std::string::npos;
        for (size_t at = xml.find("<testcase "); at != std::string::npos; at = xml.find("<testcase ", at + 1)) {
            const std::string tag = xml.substr(at, xml.find('>', at) - at);
            if (tag.find("status=\"run\"") == std::string::npos) continue;
            ++verdict.ran;
            if (tag.find("result=\"skipped\"") == std::string::npos || !verdict.skipped.empty()) continue;
            const size_t end = xml.find("</testcase>", at);
            const size_t from = xml.find("<![CDATA[", at);
            const size_t to = from < end ? xml.find("]]>", from) : std::string::npos;
            verdict.skipped = to < end ? xml.substr(from + 9, to - from - 9) : "(no reason given)";
        }
        return verdict;
    }

private:
    ScratchDir m_scratch;
};

// Copies a child's output (its standard output and error, written to WriteEnd) to this process's
// standard output as it comes. gtest's mark of a skipped test is reworded on the way: ctest takes
// any test whose output holds it for skipped, and the parent of a child that skipped has failed.
class OutputRelay {
public:
    OutputRelay()
    {
        if (::pipe2(m_fds, O_CLOEXEC) == 0) m_thread = std::thread([this] { Copy(); });
    }
    ~OutputRelay() { Finish(); }
    OutputRelay(const OutputRelay&) = delete;
    OutputRelay& operator=(const OutputRelay&) = delete;

    // For the child's descriptors 1 and 2; -1 when no pipe could be made (the child then writes
    // where this process does).
    int WriteEnd() const { return m_fds[1]; }

    // Once the child has ended: copies what it left and stops, even should a process the child
    // started still hold the pipe.
    void Finish()
    {
        if (!m_thread.joinable()) return;
        ::close(m_fds[1]);
        m_fds[1] = -1;
        m_childEnded = true;
        m_thread.join();
        ::close(m_fds[0]);
    }

private:
    void Copy()
    {
        std::string pending;
        for (;;) {
            pollfd p{m_fds[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, m_childEnded ? 0 : 100);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0 && !m_childEnded) continue;
            if (ready <= 0) break;
            char buffer[4096];
            const ssize_t got = ::read(m_fds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            pending.append(buffer, static_cast<size_t>(got));
            const size_t end = pending.rfind('\n');
            if (end == std::string::npos) continue;
            Write(pending.substr(0, end + 1));
            pending.erase(0, end + 1);
        }
        Write(pending);
    }
    static void Write(std::string text)
    {
        static const std::string mark = "[  SKIPPED ]";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), "[ child SKIPPED ]");
        for (size_t done = 0; done < text.size();) {
            const ssize_t put = ::write(1, text.data() + done, text.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            done += static_cast<size_t>(put);
        }
    }

    int m_fds[2] = {-1, -1};
    std::atomic<bool> m_childEnded{false};
    std::thread m_thread;
};

}  // namespace testsupport
