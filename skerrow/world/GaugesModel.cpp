/*
 * Turns signal values into bar positions and numbers, and sends the window the gauges that
 * changed. SetValue and SetMissing store the input and raise a flag; UpdateGauges passes flagged
 * gauges to Show, which draws one and lowers its flag. Flags start clear, so a new window needs
 * ShowAll first.
 */
#include "world/GaugesModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/WorldUnits.h"

namespace {

struct GaugeShape {
    const char* label;
    int maximum;
};

// Rows follow the order of GaugeIndex, because the index picks the row directly.
constexpr GaugeShape kShapes[kGaugeCount] = {
    {"Fuel", 100}, {"Throttle", 100}, {"Engine", 255}, {"Pitch", 200}, {"Roll", 200}, {"Yaw", 200}, {"Flaps", 100},
};

bool Valid(int index) { return index >= 0 && index < kGaugeCount; }

}  // namespace

const char* GaugeLabel(int index) { return Valid(index) ? kShapes[index].label : ""; }

int GaugeBarMaximum(int index) { return Valid(index) ? kShapes[index].maximum : 0; }

GaugeReading MapGaugeValue(int index, double value)
{
    if (!Valid(index)) return {0, 0};
    const int32_t hundredths = platform::ClampToInt32(value * 100.0);
    int64_t position = hundredths;
    int32_t number = hundredths;
    switch (index) {
    case kGaugeEngine: {
        // The raw value drives the 255-step bar, so 51 fills 51 steps and reads about 20 percent.
        const int32_t engine = platform::ClampToInt32(value);
        position = engine;
        number = platform::ClampToInt32(engine / 2.55);
        break;
    }
    case kGaugePitch:
    case kGaugeRoll:
    case kGaugeYaw:
        // Stick signals are signed, so zero sits mid-bar: -0.25 gives position 75 and number -25.
        // The 64-bit sum keeps a value held at the int32 maximum from overflowing.
        position = static_cast<int64_t>(hundredths) + 100;
        break;
    default:
        break;
    }
    // The bar alone is held to its range: a fuel value of 1.5 stops at 100 while the number reads
    // 150.
    return {static_cast<int>(std::clamp<int64_t>(position, 0, GaugeBarMaximum(index))), number};
}

void CGaugesModel::SetValue(int index, double value)
{
    if (!Valid(index)) return;
    // NaN never equals itself: a gauge fed NaN would redraw every frame.
    const bool same = value == m_values[index] || (std::isnan(value) && std::isnan(m_values[index]));
    // The flag is raised but not lowered here, so a value that changes and returns before the next
    // update is still redrawn.
    if (!same) m_changed[index] = true;
    m_values[index] = value;
}

double CGaugesModel::GetValue(int index) const { return Valid(index) ? m_values[index] : 0.0; }

void CGaugesModel::SetMissing(int index, bool missing)
{
    if (!Valid(index) || m_missing[index] == missing) return;
    m_missing[index] = missing;
    m_changed[index] = true;
}

bool CGaugesModel::IsMissing(int index) const { return Valid(index) && m_missing[index]; }

void CGaugesModel::UpdateGauges(GaugesWindow& window)
{
    for (int i = 0; i < kGaugeCount; ++i)
        if (m_changed[i]) Show(window, i);
}

void CGaugesModel::ShowAll(GaugesWindow& window)
{
    for (int i = 0; i < kGaugeCount; ++i) Show(window, i);
}

void CGaugesModel::Show(GaugesWindow& window, int index)
{
    // The stored value survives a missing signal and shows again when the signal returns.
    if (m_missing[index]) {
        window.ClearGauge(index);
    } else {
        const GaugeReading reading = MapGaugeValue(index, m_values[index]);
        window.ShowGauge(index, reading.position, reading.number);
    }
    m_changed[index] = false;
}
