#pragma once
// The chart bar's rules that need no widget: the window of playback samples shown around the
// playback time, the size the bar takes when docked, the charts' places inside it, and the queue
// that carries simulation samples from the tick's thread to the window thread.
#include <atomic>
#include <cstddef>
#include <mutex>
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

// One simulation sample: a point for every series of one chart slot.
struct ChartSample {
    int slot = 0;
    std::vector<double> values;
};

// Samples from the tick's thread to the window thread. Push never waits for drawing (the lock
// only guards copying), never allocates once warm, and drops the oldest sample when the window
// thread falls a whole ring behind.
class ChartSampleQueue {
public:
    static constexpr size_t kCapacity = 4096;

    ChartSampleQueue() : m_ring(kCapacity) {}
    void Push(int slot, int count, const double* values);
    // Moves every waiting sample into out (reusing its storage); returns how many.
    size_t Drain(std::vector<ChartSample>& out);
    void Clear();
    size_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    std::mutex m_mutex;
    std::vector<ChartSample> m_ring;
    size_t m_head = 0;
    size_t m_size = 0;
    std::atomic<size_t> m_dropped{0};
};
