#include "platform/Paths.h"

#include <gtest/gtest.h>

TEST(Paths, SplitsAtEitherSeparator)
{
    struct Case { const char* path; const char* folder; const char* name; };
    const Case cases[] = {
        {"a\\b\\c.txt", "a\\b\\", "c.txt"},
        {"c.txt", "", "c.txt"},
        {"a/b/c.txt", "a/b/", "c.txt"},
        {"a\\b/c.txt", "a\\b/", "c.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::PathFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::PathFileName(c.path), c.name) << c.path;
    }
}
