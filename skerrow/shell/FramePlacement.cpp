/*
 * Pure arithmetic on rectangles, show flags and the recent-file list, with no widget and no state
 * kept between calls. On the way out a client rectangle and its frame margins become a stored
 * rectangle and then text; on the way in the text is parsed and the result moved onto a screen if
 * too little of its top edge can be reached. Separate rules choose the first start's rectangle and
 * a place for the companion window, sharing the same gaps so that the two fit together.
 */
#include "shell/FramePlacement.h"

#include <algorithm>
#include <cstdio>

std::string FormatPlacementRect(const PlacementRect& r)
{
    char text[64];
    // The 04 is a least width, not a limit: 10 is written 0010, -8 is written -008 and 12345 keeps
    // its five digits.
    std::snprintf(text, sizeof text, "%04d %04d %04d %04d", r.left, r.top, r.right, r.bottom);
    return text;
}

PlacementRect ParsePlacementRect(const std::string& text)
{
    PlacementRect r;
    // %d reads decimal whatever the leading zeros, so 0010 comes back as 10 and not as an octal 8.
    if (std::sscanf(text.c_str(), "%d %d %d %d", &r.left, &r.top, &r.right, &r.bottom) != 4) return kDefaultFrameRect;
    if (r.Width() <= 0 || r.Height() <= 0) return kDefaultFrameRect;
    return r;
}

PlacementRect StoredRectOf(const PlacementRect& client, const FrameMargins& frame)
{
    // A client at 110,140 of 800 by 600 with a left margin of 5 and a top margin of 30 is stored
    // as 105 110 905 710. The right and bottom margins play no part.
    const int left = client.left - frame.left, top = client.top - frame.top;
    return {left, top, left + client.Width(), top + client.Height()};
}

namespace {
// Room for the window manager's border and title around the windows.
constexpr int kMargin = 10, kGap = 12, kTitle = 30;
}  // namespace

PlacementRect FirstFrameRect(const std::vector<PlacementRect>& screens, int companionWidth, int companionHeight)
{
    if (screens.empty()) return kDefaultFrameRect;
    const PlacementRect& s = screens.front();
    const int left = s.left + kMargin, top = s.top + kMargin;
    // Beside the companion: the screen's height less the title bar.
    const int fullHeight = s.Height() - 2 * kMargin - kTitle;
    // On a 1920 by 1080 screen with a companion 560 wide this is 1328 and fullHeight is 1030, so
    // the window goes beside it at 10 10 1338 1040.
    const int besideWidth = s.Width() - 2 * kMargin - kGap - companionWidth;
    // Only as a landscape (or square) window: an upright one would give the scene an upright view.
    if (besideWidth >= s.Width() / 2 && besideWidth >= fullHeight && fullHeight > 0)
        return {left, top, left + besideWidth, top + fullHeight};
    // Above it: the screen's width.
    const int fullWidth = s.Width() - 2 * kMargin;
    // On 1280 by 1024 the width beside is 688, less than the height of 974, so this case is tried:
    // 612 is over half the screen and gives 10 10 1270 622.
    const int aboveHeight = fullHeight - kGap - kTitle - companionHeight;
    if (aboveHeight >= s.Height() / 2 && fullWidth > 0) return {left, top, left + fullWidth, top + aboveHeight};
    const int w = s.Width() * 9 / 10, h = s.Height() * 9 / 10;
    if (w <= 0 || h <= 0) return kDefaultFrameRect;
    const int x = s.left + (s.Width() - w) / 2, y = s.top + (s.Height() - h) / 2;
    return {x, y, x + w, y + h};
}

StoredShowState ShowStateToStore(FrameShow show, bool restoresMaximized)
{
    switch (show) {
    case FrameShow::Maximized: return {0, 1};
    case FrameShow::Minimized: return {1, restoresMaximized ? 1 : 0};
    case FrameShow::Normal: default: return {0, 0};
    }
}

RestoredShowState ShowStateToRestore(int icon, int max)
{
    // The minimised flag is looked at first, so 1 and 1 start minimised and go to maximised on a
    // restore.
    if (icon) return {FrameShow::Minimized, max != 0};
    if (max) return {FrameShow::Maximized, true};
    return {FrameShow::Normal, false};
}

namespace {

bool Reachable(const PlacementRect& r, const PlacementRect& s)
{
    // The strip along the window's top edge, clipped to the screen.
    const int left = std::max(r.left, s.left), right = std::min(r.right, s.right);
    const int top = std::max(r.top, s.top), bottom = std::min(r.top + kMinVisibleHeight, s.bottom);
    // A window smaller than the least size must show its whole width or height. Each screen is
    // judged alone, so parts on two screens do not add up.
    return right - left >= std::min(kMinVisibleWidth, r.Width()) &&
           bottom - top >= std::min(kMinVisibleHeight, r.Height());
}

}  // namespace

PlacementRect PlaceOnScreen(const PlacementRect& r, const std::vector<PlacementRect>& screens)
{
    if (screens.empty()) return r;
    for (const PlacementRect& s : screens)
        if (Reachable(r, s)) return r;
    const PlacementRect& s = screens.front();
    // The size is cut before the clamps below: with a window larger than the screen their upper
    // bound would fall under the lower one, which std::clamp does not allow.
    const int w = std::min(r.Width(), s.Width()), h = std::min(r.Height(), s.Height());
    PlacementRect moved;
    moved.left = std::clamp(r.left, s.left, s.right - w);
    moved.top = std::clamp(r.top, s.top, s.bottom - h);
    moved.right = moved.left + w;
    moved.bottom = moved.top + h;
    return moved;
}

void AddRecentFile(std::vector<std::string>& list, const std::string& path)
{
    if (path.empty()) return;
    // Paths are compared as text, so two spellings of one file are two entries.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > static_cast<size_t>(kRecentFileCount)) list.resize(kRecentFileCount);
}

PlacementRect PlaceBeside(const PlacementRect& frame, int width, int height, const PlacementRect& screen)
{
    width = std::min(width, screen.Width());
    height = std::min(height, screen.Height());
    const int top = std::clamp(frame.top, screen.top, screen.bottom - height);
    const int left = std::clamp(frame.left, screen.left, screen.right - width);
    // The order is the preference. The places below and above also leave room for a title bar,
    // since the rectangles do not include one.
    const PlacementRect candidates[] = {
        {frame.right + kGap, top, frame.right + kGap + width, top + height},
        {left, frame.bottom + kGap + kTitle, left + width, frame.bottom + kGap + kTitle + height},
        {frame.left - kGap - width, top, frame.left - kGap, top + height},
        {left, frame.top - kGap - kTitle - height, left + width, frame.top - kGap - kTitle},
    };
    for (const PlacementRect& r : candidates)
        if (r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom)
            return r;
    return {screen.right - width, screen.bottom - height, screen.right, screen.bottom};
}
