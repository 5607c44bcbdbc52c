/*
 * Checks the arithmetic behind a playback time slider, without a window. The model is bound by
 * pointer to a time and an end time in seconds, and ResetRange reads both into hundredths before
 * the other calls are tried.
 */
#include "shell/PlaybackTimeModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PlaybackTimeModel, RangeAndTicksFollowTheEndTime)
{
    // Tick spacing is the power of ten, from 100 up, that leaves at most 100 ticks: 10000 / 100
    // fits, 10001 needs 1000.
    const struct { double end; int range; int ticks; } cases[] = {
        {250.0, 25000, 1000}, {100.0, 10000, 100}, {100.01, 10001, 1000}, {1000.0, 100000, 1000},
        {10000.0, 1000000, 10000}, {10000.5, 1000050, 100000}, {0.0, 0, 100}};
    for (const auto& c : cases) {
        double time = 12.5, end = c.end;
        PlaybackTimeModel model(&time, &end);
        EXPECT_EQ(model.ResetRange(), 1);
        EXPECT_EQ(model.RangeMax(), c.range) << c.end;
        EXPECT_EQ(model.TickFrequency(), c.ticks) << c.end;
        // Position is not cut to the range: with end 0.0 it is still 1250.
        EXPECT_EQ(model.Position(), 1250);
        EXPECT_EQ(model.Readout(), "12.50");
    }
}

TEST(PlaybackTimeModel, SetTimeOnlyWhenItChanges)
{
    double time = 3.0, end = 60.0;
    PlaybackTimeModel model(&time, &end);
    model.ResetRange();
    // ResetRange already took in 3.0, so this is no change.
    EXPECT_FALSE(model.SetTime(3.0));
    EXPECT_TRUE(model.SetTime(7.256));
    EXPECT_EQ(model.Position(), 725);  // truncated
    EXPECT_EQ(model.Readout(), "7.26");
    EXPECT_FALSE(model.SetTime(7.256));
}

TEST(PlaybackTimeModel, SliderWritesThePlaybackTime)
{
    double time = 0.0, end = 60.0;
    PlaybackTimeModel model(&time, &end);
    model.ResetRange();
    model.SetFromSlider(1234);
    EXPECT_DOUBLE_EQ(time, 12.34);
    EXPECT_EQ(model.Readout(), "12.34");
    EXPECT_FALSE(model.SetTime(time));  // the next refresh from the block repaints nothing
}

TEST(PlaybackTimeModel, OutOfRangeTimesStayInsideTheSlider)
{
    // Converting NaN or an oversized double to int is undefined in C++, hence the explicit limits.
    EXPECT_EQ(PlaybackTimeModel::ToPosition(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(PlaybackTimeModel::ToPosition(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(PlaybackTimeModel::ToPosition(-1e300), std::numeric_limits<int>::min());
    double time = 0.0, end = -5.0;
    PlaybackTimeModel model(&time, &end);
    model.ResetRange();
    EXPECT_EQ(model.RangeMax(), 0);
    PlaybackTimeModel unbound;
    EXPECT_EQ(unbound.ResetRange(), 1);
    unbound.SetFromSlider(10);  // nothing to write to, no crash
    EXPECT_EQ(unbound.Position(), 10);
}

TEST(PlaybackTimeModel, Layout)
{
    PlaybackTimeLayout l = LayoutPlaybackTimeBar(600, 40);
    EXPECT_EQ(l.readoutX, 547);
    EXPECT_EQ(l.readoutY, 7);
    EXPECT_EQ(l.sliderW, 530);
    EXPECT_EQ(l.sliderH, 40);
    // The offset is half the height above 25, rounded down (40 gives 7), and stops at 0 for lower
    // bars.
    for (int h : {26, 20, 1}) EXPECT_EQ(LayoutPlaybackTimeBar(600, h).readoutY, 0) << h;
    EXPECT_EQ(LayoutPlaybackTimeBar(600, 27).readoutY, 1);
}
