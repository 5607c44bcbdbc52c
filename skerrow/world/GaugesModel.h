#pragma once
// What the "Gauges" block shows, without a widget: the seven gauges' labels and bar ranges, the
// mapping of a signal value to a bar position and a number, and the values with their change
// flags, so the window redraws only what changed.
#include "engine/GaugesWindow.h"

constexpr int kGaugeCount = 7;

// The gauges in the block's input order.
enum GaugeIndex : int {
    kGaugeFuel,
    kGaugeThrottle,
    kGaugeEngine,
    kGaugePitch,
    kGaugeRoll,
    kGaugeYaw,
    kGaugeFlap,
};

struct GaugeReading {
    int position;  // bar position, within 0..GaugeBarMaximum
    int number;    // the number beside the bar
};

// The label beside gauge index ("Fuel" ... "Flaps"); "" outside the seven.
const char* GaugeLabel(int index);
// The top of gauge index's bar (its bottom is 0); 0 outside the seven.
int GaugeBarMaximum(int index);
// How gauge index shows value: hundredths on the fuel, throttle and flap bars, hundredths about
// the middle of the stick bars, and the engine's 0..255 with its percentage beside it. Positions
// beyond the bar are held at its ends; numbers beyond int at int's ends.
GaugeReading MapGaugeValue(int index, double value);

class CGaugesModel {
public:
    // Stores value, marking it changed when it differs from the stored one; ignored outside
    // the seven.
    void SetValue(int index, double value);
    double GetValue(int index) const;
    // A gauge without a signal shows blank; marked changed when that changes.
    void SetMissing(int index, bool missing);
    bool IsMissing(int index) const;
    // Shows the changed gauges in window and clears their flags.
    void UpdateGauges(GaugesWindow& window);
    // Shows every gauge, as a window just made needs, and clears every flag.
    void ShowAll(GaugesWindow& window);

private:
    void Show(GaugesWindow& window, int index);

    double m_values[kGaugeCount] = {};
    bool m_changed[kGaugeCount] = {};
    bool m_missing[kGaugeCount] = {};
};
