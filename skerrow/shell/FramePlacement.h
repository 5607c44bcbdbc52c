#pragma once
// The main window's stored placement, without a widget: the "Rect" text, the minimised and
// maximised flags, and the rule that brings a window back onto a screen when the monitor it
// was on is gone.
#include <string>
#include <vector>

struct PlacementRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PlacementRect&) const = default;
};

// Normal position where a stored one cannot be read, or where no screen is known.
constexpr PlacementRect kDefaultFrameRect{10, 10, 800, 500};

// The Messages window's size as it first opens.
constexpr int kMessageWindowWidth = 560, kMessageWindowHeight = 320;

// The first start's window, with nothing stored: as much of the first screen's available area as
// leaves room for a companion window of the given size (the Messages window) beside it where that
// leaves it at least as wide as high, or else below it, so that the view and its head-up display
// are large enough to read and the companion covers none of it. Where neither leaves the window half the screen, nine tenths of the screen
// each way, centred. No screens: the default rectangle.
PlacementRect FirstFrameRect(const std::vector<PlacementRect>& screens, int companionWidth = kMessageWindowWidth,
                             int companionHeight = kMessageWindowHeight);

// What the window manager draws around the client area: the title bar above it, the borders.
struct FrameMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// "Rect" holds the corner of the window manager's frame (where the title bar starts) and the
// client area's size. The window is placed by that corner, so its title bar lands where the
// rectangle says whatever frame the window manager draws, and a window comes back where it was.
PlacementRect StoredRectOf(const PlacementRect& client, const FrameMargins& frame);

// "%04d %04d %04d %04d": left, top, right, bottom.
std::string FormatPlacementRect(const PlacementRect& r);
// Reads the four numbers back; an empty or short text (fewer than four numbers) or an empty
// rectangle gives the default. Numbers wider than four characters read whole.
PlacementRect ParsePlacementRect(const std::string& text);

// Show state of a window when it was closed, and what the next start does with it.
enum class FrameShow { Normal, Minimized, Maximized };
struct StoredShowState { int icon = 0; int max = 0; };
StoredShowState ShowStateToStore(FrameShow show, bool restoresMaximized);
// The show state the first activation uses, and whether a restore leads to maximised.
struct RestoredShowState { FrameShow show = FrameShow::Normal; bool restoreToMaximized = false; };
RestoredShowState ShowStateToRestore(int icon, int max);

// The window counts as reachable while a piece of its top edge (where the title bar is) at least
// this big lies on some screen.
constexpr int kMinVisibleWidth = 100;
constexpr int kMinVisibleHeight = 30;

// Returns r when it is reachable on one of the screens (their available areas); otherwise r
// moved (and shrunk when larger) onto the first screen. No screens: r unchanged.
PlacementRect PlaceOnScreen(const PlacementRect& r, const std::vector<PlacementRect>& screens);

// The four most recent files, newest first; a file already listed moves to the front.
constexpr int kRecentFileCount = 4;
void AddRecentFile(std::vector<std::string>& list, const std::string& path);

// Where a companion window (the Messages window) of the given size goes so that it leaves the
// frame uncovered: right of the frame, else below it, else left, else above, inside the screen's
// available area and a gap away from the frame; when no side has room, the screen's bottom-right
// corner. The window's rectangle (its width and height as asked, cut to the screen's).
PlacementRect PlaceBeside(const PlacementRect& frame, int width, int height, const PlacementRect& screen);
