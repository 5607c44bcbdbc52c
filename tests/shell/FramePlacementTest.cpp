#include "shell/FramePlacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FramePlacement, RectTextRoundTrips)
{
    const struct { PlacementRect r; const char* text; } cases[] = {
        {{10, 10, 800, 500}, "0010 0010 0800 0500"},
        {{-8, -8, 1928, 1088}, "-008 -008 1928 1088"},
        {{-1200, 30, 12000, 9000}, "-1200 0030 12000 9000"},  // too wide for four characters: read whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatPlacementRect(c.r), c.text);
        EXPECT_EQ(ParsePlacementRect(c.text), c.r) << c.text;
    }
}

TEST(FramePlacement, MissingOrBrokenRectGivesTheDefault)
{
    for (const char* text : {"", "0010 0010", "abc", "0100 0100 0050 0500", "0010 0010 0010 0010"})
        EXPECT_EQ(ParsePlacementRect(text), kDefaultFrameRect) << "'" << text << "'";
}

TEST(FramePlacement, ShowStates)
{
    EXPECT_EQ(ShowStateToStore(FrameShow::Normal, true).max, 0);
    EXPECT_EQ(ShowStateToStore(FrameShow::Maximized, false).max, 1);
    const StoredShowState minFromMax = ShowStateToStore(FrameShow::Minimized, true);
    EXPECT_EQ(minFromMax.icon, 1);
    EXPECT_EQ(minFromMax.max, 1);
    EXPECT_EQ(ShowStateToStore(FrameShow::Minimized, false).max, 0);

    const RestoredShowState back = ShowStateToRestore(minFromMax.icon, minFromMax.max);
    EXPECT_EQ(back.show, FrameShow::Minimized);
    EXPECT_TRUE(back.restoreToMaximized);
    EXPECT_EQ(ShowStateToRestore(0, 1).show, FrameShow::Maximized);
    EXPECT_EQ(ShowStateToRestore(0, 0).show, FrameShow::Normal);
}

TEST(FramePlacement, WindowOffEveryScreenComesBack)
{
    const std::vector<PlacementRect> one{{0, 0, 1920, 1080}};
    const std::vector<PlacementRect> two{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    const struct { PlacementRect r; std::vector<PlacementRect> screens; PlacementRect expected; } cases[] = {
        // On screen, or partly off with its title bar reachable: left alone.
        {{10, 10, 800, 500}, one, {10, 10, 800, 500}},
        {{-300, 100, 500, 600}, one, {-300, 100, 500, 600}},
        {{2000, 100, 2800, 600}, two, {2000, 100, 2800, 600}},
        // The second monitor was removed: moved back inside the first, size kept.
        {{2000, 100, 2800, 600}, one, {1120, 100, 1920, 600}},
        // Title bar above the screen: pulled down.
        {{100, -700, 900, -20}, one, {100, 0, 900, 680}},
        // Only a sliver at the right edge: not reachable.
        {{1880, 100, 2680, 600}, one, {1120, 100, 1920, 600}},
        // Larger than the screen and far away: shrunk to it.
        {{5000, 5000, 9000, 8000}, one, {0, 0, 1920, 1080}},
        // No screen known: nothing to do.
        {{5000, 5000, 5800, 5500}, {}, {5000, 5000, 5800, 5500}},
    };
    for (const auto& c : cases) {
        const PlacementRect got = PlaceOnScreen(c.r, c.screens);
        EXPECT_EQ(got, c.expected) << FormatPlacementRect(c.r) << " -> " << FormatPlacementRect(got);
    }
}

// The first start's window takes most of the screen, leaving room for the Messages window (560 x
// 320) beside it where it stays at least as wide as high, or else below it, where PlaceBeside puts
// that window.
TEST(FramePlacement, TheFirstWindowTakesMostOfTheScreenAndLeavesRoomForTheMessages)
{
    const struct {
        const char* name;
        PlacementRect screen, expected;
        bool companionClear;
    } cases[] = {
        {"1600 x 1000: Messages beside", {0, 0, 1600, 1000}, {10, 10, 1018, 960}, true},
        {"1280 x 1024: beside it would be upright; Messages below", {0, 0, 1280, 1024}, {10, 10, 1270, 622}, true},
        {"1024 x 1200: Messages below", {0, 0, 1024, 1200}, {10, 10, 1014, 798}, true},
        {"second screen's origin", {1920, 40, 3520, 1040}, {1930, 50, 2938, 1000}, true},
        {"too small for both: nine tenths, centred", {0, 0, 800, 600}, {40, 30, 760, 570}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementRect first = FirstFrameRect({c.screen});
        EXPECT_EQ(first, c.expected) << FormatPlacementRect(first);
        // The whole window with a title bar above the client area lies on the screen.
        EXPECT_GE(first.left, c.screen.left);
        EXPECT_GE(first.top, c.screen.top);
        EXPECT_LE(first.right, c.screen.right);
        EXPECT_LE(first.bottom + 30, c.screen.bottom);
        if (c.companionClear) {
            // The frame with its title and a border of a few pixels: the Messages window beside or
            // below it, clear of it.
            const PlacementRect frame{first.left, first.top, first.right + 4, first.bottom + 30 + 4};
            const PlacementRect messages = PlaceBeside(frame, 560, 320, c.screen);
            const bool apart = messages.left >= frame.right || messages.top >= frame.bottom ||
                               messages.right <= frame.left || messages.bottom <= frame.top;
            EXPECT_TRUE(apart) << FormatPlacementRect(messages);
        }
    }
    EXPECT_EQ(FirstFrameRect({}), kDefaultFrameRect);
}

namespace {

// The window manager: a window placed by its corner gets its frame there and its client area
// inside the frame's margins.
PlacementRect Framed(const PlacementRect& stored, const FrameMargins& m)
{
    return {stored.left + m.left, stored.top + m.top, stored.right + m.left, stored.bottom + m.top};
}

}  // namespace

TEST(FramePlacement, TheTitleBarLandsWhereTheRectSays)
{
    const std::vector<PlacementRect> screen{{0, 0, 1600, 1000}};
    // No frame, openbox's, and a thick one.
    for (const FrameMargins& m : {FrameMargins{}, FrameMargins{1, 20, 1, 5}, FrameMargins{8, 31, 8, 8}}) {
        const std::string frame = "margins " + std::to_string(m.left) + "," + std::to_string(m.top);
        // First start: the title bar's corner at (10, 10), the client area below it.
        const PlacementRect first = Framed(PlaceOnScreen(FirstFrameRect(screen), screen), m);
        EXPECT_EQ(first, (PlacementRect{10 + m.left, 10 + m.top, 1018 + m.left, 960 + m.top})) << frame;

        // Saved and restored start after start: the window stays where it was.
        PlacementRect client = first;
        for (int start = 0; start < 3; ++start) client = Framed(PlaceOnScreen(StoredRectOf(client, m), screen), m);
        EXPECT_EQ(client, first) << frame;

        // Left with its title bar above the screen: it comes back with the title bar at the top.
        const PlacementRect high{100, m.top - 15, 900, m.top + 485};
        const PlacementRect back = Framed(PlaceOnScreen(StoredRectOf(high, m), screen), m);
        EXPECT_EQ(back.top - m.top, 0) << frame;
        EXPECT_EQ(back.Height(), 500) << frame;
    }
}

TEST(FramePlacement, RecentFilesKeepFourNewestFirst)
{
    std::vector<std::string> list;
    for (const char* f : {"a", "b", "c", "d", "e"}) AddRecentFile(list, f);
    EXPECT_EQ(list, (std::vector<std::string>{"e", "d", "c", "b"}));
    AddRecentFile(list, "c");
    EXPECT_EQ(list, (std::vector<std::string>{"c", "e", "d", "b"}));
    AddRecentFile(list, "");
    EXPECT_EQ(list.size(), 4u);
}

TEST(FramePlacement, TheMessagesWindowGoesBesideTheFrame)
{
    const PlacementRect screen{0, 0, 1280, 1024};
    struct Case {
        const char* what;
        PlacementRect frame;
        PlacementRect placed;
    };
    const Case cases[] = {
        {"room on the right", {10, 10, 600, 400}, {612, 10, 1172, 330}},
        {"below when the right is full", kDefaultFrameRect, {10, 542, 570, 862}},
        {"left when right and below are full", {620, 0, 1280, 1000}, {48, 0, 608, 320}},
        {"the corner when no side has room", {0, 0, 1280, 1024}, {720, 704, 1280, 1024}},
    };
    for (const Case& c : cases) {
        const PlacementRect r = PlaceBeside(c.frame, 560, 320, screen);
        EXPECT_EQ(r, c.placed) << c.what << ": " << FormatPlacementRect(r);
        const bool overlaps = r.left < c.frame.right && c.frame.left < r.right && r.top < c.frame.bottom &&
                              c.frame.top < r.bottom;
        if (std::string(c.what) != "the corner when no side has room") {
            EXPECT_FALSE(overlaps) << c.what;
        }
    }
}
