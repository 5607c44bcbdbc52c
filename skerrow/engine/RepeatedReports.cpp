/*
 * Per-topic counters decide whether a report keeps its own kind, drops to kind 7 or is merely
 * counted; Finish, which the destructor also runs, logs the remainder.
 */
#include "engine/RepeatedReports.h"

CRepeatedReports::CRepeatedReports(const CMessageReporter& reporter, std::string source)
    : m_reporter(reporter), m_source(std::move(source))
{
}

CRepeatedReports::~CRepeatedReports() { Finish(); }

int CRepeatedReports::Report(const std::string& topic, int kind, const std::string& text,
                             const std::string& detail)
{
    const long long seen = ++m_counts[topic];
    if (seen == 1) return m_reporter.Report(kind, 3, 0, text, detail);
    if (seen <= 1 + kLoggedPerTopic) m_reporter.Report(7, 3, 0, text, detail);
    return 1;
}

void CRepeatedReports::Finish()
{
    for (const auto& [topic, count] : m_counts) {
        // 25 reports of a topic leave 25 - 1 - 20 = 4.
        const long long left = count - 1 - kLoggedPerTopic;
        if (left > 0)
            LogLine(m_source + ": " + std::to_string(left) + " more reports of " + topic + " were left out");
    }
    // Emptied so that the destructor logs nothing twice after an explicit Finish.
    m_counts.clear();
}
