/*
 * Turns the bound times into slider units and text. ResetRange takes a fresh copy of both times,
 * while SetTime and SetFromSlider update the shown time and position together. Readout formats
 * that stored copy, not the shared value.
 */
#include "shell/PlaybackTimeModel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>

static_assert(std::atomic_ref<double>::is_always_lock_free, "the playback time is shared lock-free");

double PlaybackTimeModel::PlaybackTime() const
{
    return m_pTime ? std::atomic_ref<double>(*m_pTime).load(std::memory_order_relaxed) : 0.0;
}

double PlaybackTimeModel::EndTime() const
{
    return m_pEndTime ? std::atomic_ref<double>(*m_pEndTime).load(std::memory_order_relaxed) : 0.0;
}

int PlaybackTimeModel::ToPosition(double seconds)
{
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined; 12.349 s gives 1234.
    const double hundredths = seconds * 100.0;
    if (std::isnan(hundredths)) return 0;
    if (hundredths >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (hundredths <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(hundredths);
}

int PlaybackTimeModel::TickFrequencyFor(double endTime)
{
    // Seconds in, hundredths out: an end of 250 s gives a range of 25000 with ticks every 1000, so
    // 25 intervals.
    if (endTime <= 100.0) return 100;
    if (endTime <= 1000.0) return 1000;
    if (endTime <= 10000.0) return 10000;
    return 100000;
}

int PlaybackTimeModel::ResetRange()
{
    const double end = EndTime();
    m_nRangeMax = std::max(0, ToPosition(end));
    m_nTickFrequency = TickFrequencyFor(end);
    m_dShownTime = PlaybackTime();
    m_nPosition = ToPosition(m_dShownTime);
    return 1;
}

bool PlaybackTimeModel::SetTime(double t)
{
    // Compares seconds, not slider positions, so a change below one hundredth still counts.
    if (t == m_dShownTime) return false;
    m_dShownTime = t;
    m_nPosition = ToPosition(t);
    return true;
}

void PlaybackTimeModel::SetFromSlider(int position)
{
    const double t = position / 100.0;
    if (m_pTime) std::atomic_ref<double>(*m_pTime).store(t, std::memory_order_relaxed);
    // Storing the shown time here makes a later SetTime with the same value return false.
    m_dShownTime = t;
    m_nPosition = position;
}

std::string PlaybackTimeModel::Readout() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", m_dShownTime);
    return text;
}

PlaybackTimeLayout LayoutPlaybackTimeBar(int width, int height)
{
    PlaybackTimeLayout l{};
    // At width 300 the slider spans 10 to 240 and the read-out 247 to 297.
    l.readoutX = width - 53;
    l.readoutY = std::max(height - 25, 1) / 2;
    l.readoutW = 50;
    l.readoutH = 25;
    l.sliderX = 10;
    l.sliderY = 0;
    l.sliderW = width - 70;
    l.sliderH = height;
    return l;
}
