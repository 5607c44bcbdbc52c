#include "engine/MessageReporter.h"

#include <gtest/gtest.h>

TEST(MessageReporter, LogPrefixFormat)
{
    std::tm when{};
    when.tm_year = 2007 - 1900;
    when.tm_mon = 10;
    when.tm_mday = 4;
    when.tm_hour = 21;
    when.tm_min = 4;
    when.tm_sec = 58;
    EXPECT_EQ(FormatLogPrefix(when), "2007/11/04:2104:58 :: ");
}
