/*
 * Checks how repeated reports on one topic are thinned out: the first opens a message box, a
 * limited number after it only reach the message history, and the rest are summed up in one
 * closing line. The fake UI port answers the boxes and records them, and the history text shows
 * what was logged.
 */
#include "engine/RepeatedReports.h"

#include <gtest/gtest.h>

#include "support/FakeUiPort.h"

namespace {

int Count(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    // Moves on by one character after a hit, so overlapping matches count too.
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(RepeatedReports, OneBoxPerTopicAFewLoggedTheRestCounted)
{
    FakeUiPort ui;
    ui.answers = {kIdCancel};
    FakeUiPort::Installed installed(ui);
    CMessageWindowHistory::Instance().Clear();
    CMessageReporter reporter;
    {
        CRepeatedReports repeated(reporter, "Table file t.tab");
        EXPECT_EQ(repeated.Report("bad numbers", 6, "bad number ", "1"), kIdCancel);
        // The 99 later calls open no box, so they return 1 instead of a button.
        for (int i = 2; i <= 100; ++i) EXPECT_EQ(repeated.Report("bad numbers", 6, "bad number ", std::to_string(i)), 1);
        repeated.Report("bad names", 2, "bad name ", "a");
        repeated.Report("bad names", 2, "bad name ", "b");
    }
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "bad number 1");
    EXPECT_EQ(ui.boxes[1].text, "bad name a");
    // Read only after the inner scope has ended, because the closing line with the count comes
    // when the reports object goes away.
    const std::string log = CMessageWindowHistory::Instance().Text();
    EXPECT_EQ(Count(log, "bad number "), 1 + CRepeatedReports::kLoggedPerTopic);
    EXPECT_EQ(Count(log, "bad name "), 2);
    EXPECT_NE(log.find("Table file t.tab: " + std::to_string(99 - CRepeatedReports::kLoggedPerTopic) +
                       " more reports of bad numbers were left out"),
              std::string::npos);
    EXPECT_EQ(log.find("more reports of bad names"), std::string::npos);
}
