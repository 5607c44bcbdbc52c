#pragma once
// The chart bar's rules that need no widget: the window of playback samples shown around the
// playback time, the size the bar takes when docked, the charts' places inside it, and the queue
// that carries simulation samples from the tick's thread to the window thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The playback window at time T (all integer divisions truncate toward zero): sample i is the
// current one, samples f, f + S, ... f + (W - 1) S are shown as points a to b - 1 (of M points
// in the recording), and the position line stands at point p.
struct PlaybackWindow {
    long long i = 0, span = 0, half = 0, f = 0;
    long long p = 0, a = 0, b = 0, points = 0;
};
// T playback time, D sample interval, S samples between points, W points shown, N samples.
PlaybackWindow ComputePlaybackWindow(double T, double D, int S, int W, int N);

struct ChartRect {
    int x = 0, y = 0, w = 0, h = 0;
};
// n charts in a width x height area: stacked (orientation 1, docked at a side) or side by side
// (2, docked at the top or bottom, or 0 before any docking), the first at (6, 0).
std::vector<ChartRect> LayoutCharts(int orientation, int width, int height, int n);

// How thick the docked bar is: 200 pixels, or what the user last gave the floating bar while
// the bar keeps docking on the same kind of edge.
class ChartBarSizing {
public:
    static constexpr int kDefaultThickness = 200;

    // Docked at an edge, orientation 1 (left or right) or 2 (top or bottom): the bar's width at a
    // side, its height at the top or bottom. A change of orientation forgets the user's size.
    int Dock(int orientation);
    // The user resized the floating bar.
    void UserResized(int width, int height);
    int Orientation() const { return m_nOrientation; }
    bool UserSized() const { return m_bUserSized; }

private:
    int m_nOrientation = 0;
    bool m_bUserSized = false;
    int m_nUserWidth = kDefaultThickness;
    int m_nUserHeight = kDefaultThickness;
};

// A block of 32-bit pixels (as Qt's RGB32 images hold them) that chart lines are drawn into.
struct PixelCanvas {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int stride = 0;  // pixels from one row to the next
};

// Line styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
// Draws the polyline through the n points (x, y) in whole pixels, one pixel wide, clipped to the
// canvas; a dash pattern runs on along the whole line. A chart redraws every series at each
// refresh: this is many times quicker than a general painter's line.
void DrawPolyline(PixelCanvas& canvas, const int* xs, const int* ys, size_t n, uint32_t colour, int lineStyle);

// One simulation sample: a point for every series of one chart slot.
struct ChartSample {
    int slot = 0;
    std::vector<double> values;
};

// Samples from the tick's thread to the window thread, without a lock: one thread at a time
// pushes (the block's step lock sees to that) and the window thread alone drains, so the tick
// never waits for a drawing window thread, whatever the scheduler does. Push never allocates once
// warm; when the window thread falls a whole ring behind, new samples are dropped and counted.
class ChartSampleQueue {
public:
    static constexpr size_t kCapacity = 4096;

    ChartSampleQueue() : m_ring(kCapacity) {}
    void Push(int slot, int count, const double* values);
    // Moves every waiting sample into out (reusing its storage); returns how many. Window thread.
    size_t Drain(std::vector<ChartSample>& out);
    // Forgets what is waiting. Window thread.
    void Clear();
    size_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    std::vector<ChartSample> m_ring;
    // Counts of samples pushed and taken; their difference is what waits.
    std::atomic<size_t> m_pushed{0};
    std::atomic<size_t> m_taken{0};
    std::atomic<size_t> m_dropped{0};
};
