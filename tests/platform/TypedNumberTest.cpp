// Numbers typed into dialog edits: a decimal comma is a decimal mark; text that is not wholly a
// number is refused, never cut to its leading number.
#include "platform/TypedNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

TEST(TypedNumber, DecimalPointOrCommaAndNothingCut)
{
    struct Case {
        const char* text;
        std::optional<double> number;
        std::optional<int> whole;
    };
    const Case cases[] = {
        {"2.25", 2.25, std::nullopt},
        {"2,25", 2.25, std::nullopt},
        {" -0,5\t", -0.5, std::nullopt},
        {",5", 0.5, std::nullopt},
        {"12", 12.0, 12},
        {"12,0", 12.0, 12},
        {"1e3", 1000.0, 1000},
        {"-2147483648", -2147483648.0, -2147483647 - 1},
        {"2147483648", 2147483648.0, std::nullopt},
        {"1,000.5", std::nullopt, std::nullopt},  // two marks: ambiguous
        {"1,000,000", std::nullopt, std::nullopt},
        {"2x", std::nullopt, std::nullopt},
        {"2 5", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::ParseTypedNumber(c.text), c.number);
        EXPECT_EQ(platform::ParseTypedWholeNumber(c.text), c.whole);
    }
    EXPECT_EQ(platform::RefusedEntryText("Scale", "2x", "1.5"), "Scale: \"2x\" is not a number; it stays 1.5");
}
