#include "world/GaugesModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/FakeGaugesWindow.h"

namespace {

TEST(GaugesModel, ValuesMapToBarPositionsAndNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int index;
        double value;
        int position, number;
    } cases[] = {
        // Fuel, throttle and flaps: hundredths on a 0..100 bar.
        {kGaugeFuel, 0.0, 0, 0},
        {kGaugeFuel, 0.5, 50, 50},
        {kGaugeFuel, 1.0, 100, 100},
        {kGaugeFuel, 0.999, 99, 99},
        {kGaugeFuel, 1.5, 100, 150},     // past the top: a full bar, the number as it is
        {kGaugeThrottle, -0.2, 0, -20},  // below the bottom: an empty bar
        {kGaugeFlap, 0.3, 30, 30},
        // Engine: 0..255 on its bar, the number a percentage of 255.
        {kGaugeEngine, 255.0, 255, 100},
        {kGaugeEngine, 128.0, 128, 50},
        {kGaugeEngine, 127.9, 127, 49},
        {kGaugeEngine, 0.0, 0, 0},
        {kGaugeEngine, 300.0, 255, 117},
        {kGaugeEngine, -5.0, 0, -1},
        // Stick commands: centred at 100 on a 0..200 bar.
        {kGaugePitch, -1.0, 0, -100},
        {kGaugePitch, 0.0, 100, 0},
        {kGaugeRoll, 1.0, 200, 100},
        {kGaugeRoll, 0.257, 125, 25},
        {kGaugeYaw, -0.005, 100, 0},  // truncated toward zero, not floored
        {kGaugeYaw, -2.0, 0, -200},
        // Wild values stay on the scale.
        {kGaugeFuel, nan, 0, 0},
        {kGaugePitch, nan, 100, 0},
        {kGaugeFuel, 1e300, 100, INT32_MAX},
        {kGaugeYaw, -1e300, 0, INT32_MIN},
        {kGaugeEngine, std::numeric_limits<double>::infinity(), 255, 842150449},
        // Outside the seven.
        {-1, 1.0, 0, 0},
        {kGaugeCount, 1.0, 0, 0},
    };
    for (const Case& c : cases) {
        const GaugeReading r = MapGaugeValue(c.index, c.value);
        EXPECT_EQ(r.position, c.position) << "gauge " << c.index << " value " << c.value;
        EXPECT_EQ(r.number, c.number) << "gauge " << c.index << " value " << c.value;
    }
}

TEST(GaugesModel, LabelsAndBarRanges)
{
    const char* labels[kGaugeCount] = {"Fuel", "Throttle", "Engine", "Pitch", "Roll", "Yaw", "Flaps"};
    const int maxima[kGaugeCount] = {100, 100, 255, 200, 200, 200, 100};
    for (int i = 0; i < kGaugeCount; ++i) {
        EXPECT_STREQ(GaugeLabel(i), labels[i]);
        EXPECT_EQ(GaugeBarMaximum(i), maxima[i]);
    }
    EXPECT_STREQ(GaugeLabel(7), "");
    EXPECT_EQ(GaugeBarMaximum(-1), 0);
}

TEST(GaugesModel, OnlyChangedGaugesAreRedrawn)
{
    CGaugesModel model;
    FakeGaugesWindow window;
    model.ShowAll(window);
    EXPECT_EQ(window.TotalDraws(), kGaugeCount);
    EXPECT_EQ(window.positions[kGaugeRoll], 100) << "a stick at rest is a centred bar";

    // The same value again draws nothing; a new one draws its gauge once.
    model.SetValue(kGaugeFuel, 0.0);
    model.SetValue(kGaugeRoll, -1.0);
    model.SetValue(99, 5.0);
    model.UpdateGauges(window);
    model.UpdateGauges(window);
    EXPECT_EQ(window.draws[kGaugeFuel], 1);
    EXPECT_EQ(window.draws[kGaugeRoll], 2);
    EXPECT_EQ(window.positions[kGaugeRoll], 0);
    EXPECT_EQ(window.numbers[kGaugeRoll], "-100");

    // NaN stays NaN: drawn when it arrives, not again every frame.
    model.SetValue(kGaugeFlap, std::nan(""));
    model.UpdateGauges(window);
    model.SetValue(kGaugeFlap, std::nan(""));
    model.UpdateGauges(window);
    EXPECT_EQ(window.draws[kGaugeFlap], 2);

    // A gauge without a signal goes blank, and comes back when it has one again.
    model.SetMissing(kGaugeEngine, true);
    model.UpdateGauges(window);
    EXPECT_EQ(window.positions[kGaugeEngine], -1);
    EXPECT_EQ(window.numbers[kGaugeEngine], "");
    model.SetValue(kGaugeEngine, 128.0);
    model.SetMissing(kGaugeEngine, false);
    model.UpdateGauges(window);
    EXPECT_EQ(window.numbers[kGaugeEngine], "50");
}

}  // namespace
