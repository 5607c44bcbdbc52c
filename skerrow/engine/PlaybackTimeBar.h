#pragma once
// The playback-time bar as the playback block sees it: a slider bound to the block's playback
// time and end time. The shell builds it (UiPort::CreatePlaybackTimeBar); everything but the
// shown flag touches a widget, so callers use it on the UI thread only.

class PlaybackTimeBar {
public:
    virtual ~PlaybackTimeBar() = default;

    // Lays the slider out for the current end time and shows the current playback time. Returns 1.
    virtual int ResetRange() = 0;
    // Shows t; nothing when t is the time shown already.
    virtual void SetTime(double t) = 0;
    // The shown flag the playback block keeps; any thread may read or set it.
    virtual int IsShown() const = 0;
    virtual void SetShown(int shown) = 0;
    // Shows or hides the bar's window in the main frame.
    virtual void Show(int show) = 0;
};
