#pragma once
// The gauges window as the "Gauges" block sees it: seven bars, each with a number beside it. The
// shell builds it (UiPort::CreateGaugesWindow); every call touches a widget, so callers use it
// on the UI thread only.

class GaugesWindow {
public:
    virtual ~GaugesWindow() = default;

    // Makes the window (modeless, no parent) with every bar empty; false when none can be made.
    virtual bool Create() = 0;
    // Takes the window away; nothing when there is none.
    virtual void Destroy() = 0;
    // True while the window exists: from Create until Destroy or the user's Close or close box.
    virtual bool Exists() const = 0;
    // Shows gauge index with its bar at position and number beside it.
    virtual void ShowGauge(int index, int position, int number) = 0;
    // Shows gauge index blank: no bar and no number.
    virtual void ClearGauge(int index) = 0;
};
