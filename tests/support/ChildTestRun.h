#pragma once
// The verdict of tests of this program run again in a child process (under a virtual X server, in
// a private namespace). A child whose test skipped, or whose filter matched no test, exits 0 as
// one that passed; its XML report tells them apart, so neither passes for the parent.
#include <string>

#include "support/ScratchDir.h"

namespace testsupport {

struct ChildVerdict {
    int status = 0;       // exit status, 128 + the signal that ended it, -1 when it never ran
    bool reported = false;
    int ran = 0;          // tests the report lists as run
    std::string skipped;  // what the first skipped test said

    bool Passed() const { return status == 0 && reported && ran > 0 && skipped.empty(); }
    // Why it did not pass, for the parent's failure message.
    std::string Why() const
    {
        if (status != 0) return "it failed with exit status " + std::to_string(status) + " (its output is above)";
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

}  // namespace testsupport
