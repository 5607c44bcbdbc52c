/*
 * Checks that numbers are printed and read with a point once the numeric locale is set to C, while
 * the character type category keeps its locale.
 */
#include "platform/Locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

TEST(Locale, NumbersUseAPointWhateverTheUserLocale)
{
    // A comma locale shows the effect when the machine has one; the categories' names show it
    // everywhere.
    const char* commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8"};
    bool comma = false;
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name)) {
            comma = true;
            break;
        }
    if (!comma) {
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    // Copied into a string at once, because later setlocale calls may overwrite the text returned.
    const std::string ctype = std::setlocale(LC_CTYPE, nullptr);

    ASSERT_TRUE(platform::UseCNumericLocale());
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), ctype) << "other categories must stay";
    char text[32];
    std::snprintf(text, sizeof text, "%f", 1.5);
    EXPECT_STREQ(text, "1.500000");
    EXPECT_EQ(std::atof("2.25"), 2.25);
    // The locale belongs to the whole process, so it is put back to the startup default for later
    // tests.
    std::setlocale(LC_ALL, "C");
}
