/*
 * Computes the playback window, chart rectangles and docked thickness, draws patterned lines into
 * a pixel buffer, and passes samples between two threads. The layout and window functions depend
 * only on their arguments, while the sizing object remembers the last orientation and user size.
 * In the queue, Push advances one counter and Drain or Clear the other, and these counters decide
 * who may touch a ring entry.
 */
#include "shell/ChartBarModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

// With T = 100, D = 0.5, S = 2, W = 50 and N = 1000, i is 200, span 100 and f 150; the line stands
// at point 100 among points 75 to 124.
PlaybackWindow ComputePlaybackWindow(double T, double D, int S, int W, int N)
{
    PlaybackWindow w;
    w.span = static_cast<long long>(W) * S;
    w.half = w.span / 2;
    // A time that no sample index can hold counts as the last sample.
    const double index = D > 0.0 ? T / D : 0.0;
    // Converting NaN or a value beyond the range of long long is undefined, so both are caught
    // before the cast.
    if (std::isnan(index)) w.i = 0;
    else w.i = index >= 9.0e18 ? 9000000000000000000LL : index <= -9.0e18 ? -9000000000000000000LL
                                                                           : static_cast<long long>(index);

    w.f = w.i < w.half ? 0 : w.i - w.half;
    if (w.f + w.span >= N) w.f = N - w.span;
    // Comes after the end limit: with 60 samples and a span of 100, f would be -40 and becomes 0.
    if (w.f < 0) w.f = 0;

    w.p = S > 0 ? w.i / S : 0;
    w.a = w.p < W / 2 ? 0 : w.p - W / 2;
    w.points = S > 0 ? N / S : 0;
    if (w.a + W >= w.points) w.a = w.points - W;
    if (w.a < 0) w.a = 0;
    w.b = w.a + W;
    if (w.p >= w.b) w.p = w.b - 1;
    return w;
}

std::vector<ChartRect> LayoutCharts(int orientation, int width, int height, int n)
{
    std::vector<ChartRect> rects;
    if (n <= 0) return rects;
    const bool stacked = orientation == 1;
    const int w = stacked ? width : width / n;
    const int h = stacked ? height / n : height;
    // Division drops the remainder: three charts side by side in 1000 pixels are 333 wide, at x =
    // 6, 339 and 672.
    for (int k = 0; k < n; ++k) rects.push_back({6 + (stacked ? 0 : k * w), stacked ? k * h : 0, w, h});
    return rects;
}

int ChartBarSizing::Dock(int orientation)
{
    // Orientation starts at 0, so the first docking also discards a size set before it.
    if (orientation != m_nOrientation) m_bUserSized = false;
    m_nOrientation = orientation;
    if (!m_bUserSized) return kDefaultThickness;
    return orientation == 1 ? m_nUserWidth : m_nUserHeight;
}

void ChartBarSizing::UserResized(int width, int height)
{
    m_bUserSized = true;
    m_nUserWidth = width;
    m_nUserHeight = height;
}

namespace {

// On-off patterns, one bit a pixel from the lowest, repeating every 16 pixels.
uint16_t DashPattern(int lineStyle)
{
    switch (lineStyle) {
    case 1: return 0x0FFF;   // 12 on, 4 off
    case 2: return 0x3333;   // 2 on, 2 off
    case 3: return 0x33FF;   // 8 on, 2 off, 2 on, 2 off... a dash and a dot
    // 6 on, 2 off, 2 on, 2 off, 2 on, 2 off.
    case 4: return 0x333F;   // a dash and two dots
    default: return 0xFFFF;
    }
}

}  // namespace

namespace {

// Cuts the segment to [0, w - 1] x [0, h - 1] (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, int w, int h)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, w - 1 - x0, y0, h - 1 - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        // Negative p means the line enters across this edge and raises t0; positive p means it
        // leaves and lowers t1. From (-10, 5) to (10, 5), the left edge gives -10 / -20 = 0.5, so
        // the start moves to x = 0.
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // The new start waits in ax and ay because the new end is still computed from the old start.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

}  // namespace

void DrawPolyline(PixelCanvas& canvas, const int* xs, const int* ys, size_t n, uint32_t colour, int lineStyle)
{
    if (n == 0 || !canvas.pixels || canvas.width <= 0 || canvas.height <= 0) return;
    const uint16_t pattern = DashPattern(lineStyle);
    // Shared by all segments and advanced on gaps too, so the pattern continues across corners.
    unsigned phase = 0;
    auto plot = [&](int x, int y) {
        if ((pattern >> (phase++ & 15u)) & 1u)
            canvas.pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.stride) + static_cast<size_t>(x)] = colour;
    };
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height; };
    // A single point is treated as a segment onto itself and plots one pixel.
    for (size_t k = n == 1 ? 0 : 1; k < n; ++k) {
        const size_t from = n == 1 ? 0 : k - 1;
        int x = xs[from], y = ys[from], xe = xs[k], ye = ys[k];
        if (!inside(x, y) || !inside(xe, ye)) {
            // Only what lies on the canvas is walked: a point far off it costs nothing.
            double x0 = x, y0 = y, x1 = xe, y1 = ye;
            if (!ClipSegment(x0, y0, x1, y1, canvas.width, canvas.height)) continue;
            // Clipped ends lie between 0 and the last column or row, so rounding keeps them on the
            // canvas and plot needs no bounds check.
            x = static_cast<int>(std::lround(x0));
            y = static_cast<int>(std::lround(y0));
            xe = static_cast<int>(std::lround(x1));
            ye = static_cast<int>(std::lround(y1));
        }
        const int dx = std::abs(xe - x), sx = xe > x ? 1 : -1;
        const int dy = -std::abs(ye - y), sy = ye > y ? 1 : -1;
        // Bresenham's walk, with dy held negative so one error term serves all directions: (0, 0)
        // to (4, 2) plots (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
        int error = dx + dy;
        for (;;) {
            plot(x, y);
            if (x == xe && y == ye) break;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y += sy;
            }
        }
    }
}

void ChartSampleQueue::Push(int slot, int count, const double* values)
{
    const size_t pushed = m_pushed.load(std::memory_order_relaxed);
    // The acquire pairs with the release in Drain, so a ring entry is refilled only after its old
    // values were taken.
    if (pushed - m_taken.load(std::memory_order_acquire) >= m_ring.size()) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ChartSample& sample = m_ring[pushed % m_ring.size()];
    sample.slot = slot;
    sample.values.assign(values, values + std::max(count, 0));
    // Stored last, so the reader never sees a sample that is still being filled.
    m_pushed.store(pushed + 1, std::memory_order_release);
}

size_t ChartSampleQueue::Drain(std::vector<ChartSample>& out)
{
    const size_t taken = m_taken.load(std::memory_order_relaxed);
    const size_t n = m_pushed.load(std::memory_order_acquire) - taken;
    // The vector only grows, so entries beyond the returned count are leftovers.
    if (out.size() < n) out.resize(n);
    for (size_t k = 0; k < n; ++k) {
        ChartSample& from = m_ring[(taken + k) % m_ring.size()];
        out[k].slot = from.slot;
        // Swapping hands the caller's old storage back to the ring, where Push reuses it.
        std::swap(out[k].values, from.values);
    }
    m_taken.store(taken + n, std::memory_order_release);
    return n;
}

// Only the counter moves; the ring entries keep their storage.
void ChartSampleQueue::Clear() { m_taken.store(m_pushed.load(std::memory_order_acquire), std::memory_order_release); }
