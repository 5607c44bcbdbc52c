#pragma once
// A reader's complaints about one file, kept to one box per kind: the first report of a topic
// shows its box as usual, the next few are only logged, and the rest are only counted. A file
// with ten thousand bad items thus costs one box and a bounded log, never ten thousand boxes.
#include <map>
#include <string>

#include "engine/MessageReporter.h"

class CRepeatedReports {
public:
    // Reports logged in full per topic after its box; later ones are only counted.
    static constexpr int kLoggedPerTopic = 20;

    // source names the file in the closing count ("Playback data file x.save.txt").
    CRepeatedReports(const CMessageReporter& reporter, std::string source);
    // Logs what was left out (Finish).
    ~CRepeatedReports();
    CRepeatedReports(const CRepeatedReports&) = delete;
    CRepeatedReports& operator=(const CRepeatedReports&) = delete;

    // Reports text + detail with kind the first time topic comes up and returns the answer; later
    // times it logs (kind 7) or counts the report and returns 1, as a report without a box does.
    int Report(const std::string& topic, int kind, const std::string& text, const std::string& detail);

    // Logs, per topic, how many reports were left out ("<source>: 9980 more reports of <topic>
    // were left out"), then starts counting afresh.
    void Finish();

private:
    const CMessageReporter& m_reporter;
    std::string m_source;
    std::map<std::string, long long> m_counts;  // reports per topic
};
