// The chart bar's rules without a widget: the playback window's worked cases, the charts' places,
// the docked thickness and the sample queue.
#include "shell/ChartBarModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

TEST(ChartBarModelTest, PlaybackWindowWorkedCases)
{
    struct Case {
        const char* name;
        double t, d;
        int s, w, n;
        long long i, f, p, a, b;
    };
    // Mid-recording, 30 s at 0.01 s is sample 3000, and with a step of 5 that is point 600. The
    // window of 50 reaches 25 to each side, 575 to 625, and starts at sample 575 * 5 = 2875. Near
    // the end it stops at 6000 / 5 = 1200 and so starts at 1150; near the start it stays at 0 to
    // 50.
    const Case cases[] = {
        {"1.23 s into a minute", 1.23, 0.01, 5, 50, 6000, 123, 0, 24, 0, 50},
        {"the last sample of a minute", 59.99, 0.01, 5, 50, 6000, 5999, 5750, 1199, 1150, 1200},
        {"mid-recording", 30.0, 0.01, 5, 50, 6000, 3000, 2875, 600, 575, 625},
        {"a recording shorter than a window", 0.5, 0.01, 5, 50, 100, 50, 0, 10, 0, 50},
        {"a time past the end", 100.0, 0.01, 5, 50, 6000, 10000, 5750, 1199, 1150, 1200},
        {"no sample interval", 3.0, 0.0, 5, 50, 6000, 0, 0, 0, 0, 50},
        {"no step", 1.0, 0.01, 0, 50, 6000, 100, 100, 0, 0, 50},
    };
    for (const Case& c : cases) {
        const PlaybackWindow w = ComputePlaybackWindow(c.t, c.d, c.s, c.w, c.n);
        EXPECT_EQ(w.i, c.i) << c.name;
        EXPECT_EQ(w.f, c.f) << c.name;
        EXPECT_EQ(w.p, c.p) << c.name;
        EXPECT_EQ(w.a, c.a) << c.name;
        EXPECT_EQ(w.b, c.b) << c.name;
    }
    // 100 samples at a step of 5 make 20 points, although the window stays 50 wide.
    EXPECT_EQ(ComputePlaybackWindow(0.5, 0.01, 5, 50, 100).points, 20);
    // A time no index can hold ends, bounded.
    EXPECT_EQ(ComputePlaybackWindow(1e300, 0.01, 5, 50, 100).b, 50);
    // Converting NaN to an integer is undefined in C++, so it has to be caught first; it counts as
    // index 0.
    EXPECT_EQ(ComputePlaybackWindow(std::nan(""), 0.01, 5, 50, 100).i, 0);
}

TEST(ChartBarModelTest, ChartsSideBySideOrStacked)
{
    // Docked at the top of a frame 1,000 pixels wide (less the borders), three charts.
    const std::vector<ChartRect> top = LayoutCharts(2, 988, 196, 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].x, 6);
    EXPECT_EQ(top[0].y, 0);
    // Whole-number division: three charts of 329 pixels use 987 of the 988, and the third starts
    // at 6 + 658 = 664.
    EXPECT_EQ(top[0].w, 988 / 3);
    EXPECT_EQ(top[0].h, 196);
    EXPECT_EQ(top[2].x, 6 + 2 * (988 / 3));
    // Docked at a side: stacked, each a share of the height.
    const std::vector<ChartRect> side = LayoutCharts(1, 188, 700, 4);
    EXPECT_EQ(side[3].y, 3 * 175);
    EXPECT_EQ(side[3].h, 175);
    EXPECT_EQ(side[3].w, 188);
    // No charts gives an empty list and must not divide by zero.
    EXPECT_TRUE(LayoutCharts(2, 500, 200, 0).empty());
}

TEST(ChartBarModelTest, DockedThicknessRemembersTheUsersSizeOnTheSameKindOfEdge)
{
    ChartBarSizing sizing;
    EXPECT_EQ(sizing.Dock(1), 200);
    sizing.UserResized(350, 260);
    // Docked at a side, the width of 350 is what counts; the height of 260 is not used.
    EXPECT_EQ(sizing.Dock(1), 350) << "docked at a side again: the width the user gave it";
    EXPECT_EQ(sizing.Dock(2), 200) << "the top: a change of orientation";
    EXPECT_EQ(sizing.Dock(1), 200) << "and the side again";
    sizing.UserResized(300, 240);
    EXPECT_EQ(sizing.Dock(1), 300);
}

TEST(ChartBarModelTest, QueueKeepsOrderAndDropsWhatDoesNotFit)
{
    ChartSampleQueue queue;
    std::vector<ChartSample> out;
    EXPECT_EQ(queue.Drain(out), 0u);
    const double a[2] = {1.0, 2.0}, b[1] = {3.0};
    queue.Push(0, 2, a);
    queue.Push(4, 1, b);
    ASSERT_EQ(queue.Drain(out), 2u);
    EXPECT_EQ(out[0].slot, 0);
    EXPECT_EQ(out[0].values, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(out[1].slot, 4);
    EXPECT_EQ(queue.Drain(out), 0u);

    for (size_t k = 0; k < ChartSampleQueue::kCapacity + 3; ++k) {
        // The value goes out of scope before the queue is drained, so Push has to copy it.
        const double v = static_cast<double>(k);
        queue.Push(1, 1, &v);
    }
    // When the queue is full the newest samples are dropped: the first kCapacity stay in order and
    // the last three are counted as dropped.
    ASSERT_EQ(queue.Drain(out), ChartSampleQueue::kCapacity);
    EXPECT_EQ(out[0].values[0], 0.0);
    EXPECT_EQ(out[ChartSampleQueue::kCapacity - 1].values[0], ChartSampleQueue::kCapacity - 1.0);
    EXPECT_EQ(queue.Dropped(), 3u);
    queue.Push(1, 1, out[0].values.data());
    queue.Clear();
    EXPECT_EQ(queue.Drain(out), 0u);

    // One pushing thread, one draining thread: every sample arrives once, in order.
    std::vector<double> seen;
    std::thread producer([&queue] {
        for (int k = 0; k < 20000; ++k) {
            const double v = k;
            queue.Push(2, 1, &v);
            // Gives the draining thread regular chances to run between bursts.
            if (k % 1000 == 0) std::this_thread::yield();
        }
    });
    while (seen.size() + queue.Dropped() < 20000) {
        const size_t n = queue.Drain(out);
        for (size_t k = 0; k < n; ++k) seen.push_back(out[k].values[0]);
    }
    producer.join();
    // Strictly rising values rule out both repeats and reordering, while still allowing gaps where
    // samples were dropped.
    for (size_t k = 1; k < seen.size(); ++k) ASSERT_LT(seen[k - 1], seen[k]);
}

}  // namespace
