#include "shell/ChartBarModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

PlaybackWindow ComputePlaybackWindow(double T, double D, int S, int W, int N)
{
    PlaybackWindow w;
    w.span = static_cast<long long>(W) * S;
    w.half = w.span / 2;
    // A time that no sample index can hold counts as the last sample.
    const double index = D > 0.0 ? T / D : 0.0;
    if (std::isnan(index)) w.i = 0;
    else w.i = index >= 9.0e18 ? 9000000000000000000LL : index <= -9.0e18 ? -9000000000000000000LL
                                                                           : static_cast<long long>(index);

    w.f = w.i < w.half ? 0 : w.i - w.half;
    if (w.f + w.span >= N) w.f = N - w.span;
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
    for (int k = 0; k < n; ++k) rects.push_back({6 + (stacked ? 0 : k * w), stacked ? k * h : 0, w, h});
    return rects;
}

int ChartBarSizing::Dock(int orientation)
{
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

void ChartSampleQueue::Push(int slot, int count, const double* values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_size == m_ring.size()) {
        m_head = (m_head + 1) % m_ring.size();
        --m_size;
        m_dropped.fetch_add(1, std::memory_order_relaxed);
    }
    ChartSample& sample = m_ring[(m_head + m_size) % m_ring.size()];
    sample.slot = slot;
    sample.values.assign(values, values + std::max(count, 0));
    ++m_size;
}

size_t ChartSampleQueue::Drain(std::vector<ChartSample>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t n = m_size;
    if (out.size() < n) out.resize(n);
    for (size_t k = 0; k < n; ++k) {
        ChartSample& from = m_ring[(m_head + k) % m_ring.size()];
        out[k].slot = from.slot;
        std::swap(out[k].values, from.values);
    }
    m_head = (m_head + n) % m_ring.size();
    m_size = 0;
    return n;
}

void ChartSampleQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_head = 0;
    m_size = 0;
}
